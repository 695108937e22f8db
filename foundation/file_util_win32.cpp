#include "foundation/file_util.h"

#include <ctime>

#include <windows.h>

#include <string>

namespace vk {

std::string local_time_text(const char* format) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_s(&local, &now);
    char text[128];
    const size_t n = std::strftime(text, sizeof text, format, &local);
    return std::string(text, n);
}

std::filesystem::path exe_dir() {
    std::wstring name(32768, L'\0');
    const DWORD n = GetModuleFileNameW(nullptr, name.data(), static_cast<DWORD>(name.size()));
    name.resize(n);
    return std::filesystem::path(name).parent_path();
}

} // namespace vk
