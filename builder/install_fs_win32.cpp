#include "builder/install_fs.h"

#include <windows.h>

namespace vk::builder {

std::error_code rename_entry(const std::filesystem::path& from, const std::filesystem::path& to) {
    if (!MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_COPY_ALLOWED | MOVEFILE_REPLACE_EXISTING)) {
        return std::error_code(static_cast<int>(GetLastError()), std::system_category());
    }
    return {};
}

// The hold for the end-to-end kill tests exists on the host only.
void before_install_call(const char*) {}

} // namespace vk::builder
