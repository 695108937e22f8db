#include "foundation/file_util.h"

namespace vk {

std::filesystem::path exe_dir() {
    return std::filesystem::read_symlink("/proc/self/exe").parent_path();
}

} // namespace vk
