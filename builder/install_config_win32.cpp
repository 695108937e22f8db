/*
 * Windows half of the settings-file swap: MoveFileExW replaces an existing target, and a failure
 * is returned as GetLastError in the system category.
 */
#include "builder/install_config.h"

#include <windows.h>

namespace vk::builder {

std::error_code replace_settings_file(const std::filesystem::path& from,
                                      const std::filesystem::path& to) {
    if (!MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING)) {
        return std::error_code(static_cast<int>(GetLastError()), std::system_category());
    }
    return {};
}

} // namespace vk::builder
