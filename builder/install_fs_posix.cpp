#include "builder/install_fs.h"

#include <cerrno>
#include <cstdio>

namespace vk::builder {

std::error_code rename_entry(const std::filesystem::path& from, const std::filesystem::path& to) {
    if (std::rename(from.c_str(), to.c_str()) != 0) {
        return std::error_code(errno, std::system_category());
    }
    return {};
}

} // namespace vk::builder
