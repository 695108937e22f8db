#include "video/film_step.h"

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace vk::builder::video {

// rename replaces the target in one step; the data are flushed first so a crash never
// leaves a catalogue or film that names bytes not yet on disk.
bool replace_file(const std::filesystem::path& from, const std::filesystem::path& to) {
    const int fd = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        fsync(fd);
        ::close(fd);
    }
    return std::rename(from.c_str(), to.c_str()) == 0;
}

} // namespace vk::builder::video
