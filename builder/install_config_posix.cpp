// Host port: rename(2) replaces an existing file in one step, as MoveFileExW with
// MOVEFILE_REPLACE_EXISTING does on Windows.
#include "builder/install_config.h"

#include <cerrno>
#include <cstdio>

namespace vk::builder {

std::error_code replace_settings_file(const std::filesystem::path& from,
                                      const std::filesystem::path& to) {
    if (std::rename(from.c_str(), to.c_str()) != 0) {
        return std::error_code(errno, std::system_category());
    }
    return {};
}

} // namespace vk::builder
