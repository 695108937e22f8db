#include "video/film_step.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace vk::builder::video {

// rename replaces the target in one step; the data are flushed first so a crash never
// leaves a catalogue or film that names bytes not yet on disk.
std::error_code replace_file(const std::filesystem::path& from, const std::filesystem::path& to) {
    const int fd = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        fsync(fd);
        ::close(fd);
    }
    if (std::rename(from.c_str(), to.c_str()) != 0) {
        return std::error_code(errno, std::system_category());
    }
    return {};
}

} // namespace vk::builder::video
