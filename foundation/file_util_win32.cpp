#include "foundation/file_util.h"

#include <windows.h>

#include <string>

namespace vk {

std::filesystem::path exe_dir() {
    std::wstring name(32768, L'\0');
    const DWORD n = GetModuleFileNameW(nullptr, name.data(), static_cast<DWORD>(name.size()));
    name.resize(n);
    return std::filesystem::path(name).parent_path();
}

} // namespace vk
