#include "foundation/file_util.h"

#include <ctime>

namespace vk {

std::string local_time_text(const char* format) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[128];
    const size_t n = std::strftime(text, sizeof text, format, &local);
    return std::string(text, n);
}

std::filesystem::path exe_dir() {
    return std::filesystem::read_symlink("/proc/self/exe").parent_path();
}

} // namespace vk
