/*
 * POSIX form of the file_write_platform calls, carrying a file descriptor in the intptr_t handle.
 * Each failure becomes a system-category code from errno, and a zero errno becomes EIO.
 */
#include "foundation/file_write.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vk::file_write_platform {

namespace {

std::error_code last_error() {
    return std::error_code(errno != 0 ? errno : EIO, std::system_category());
}

} // namespace

std::error_code open_for_writing(const std::filesystem::path& file, std::intptr_t& handle) {
    // The 0666 mode is reduced by the process umask. O_CLOEXEC keeps the descriptor out of child
    // processes.
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) {
        return last_error();
    }
    handle = fd;
    return {};
}

std::error_code write_all(std::intptr_t handle, const char* bytes, std::size_t count) {
    while (count > 0) {
        const ssize_t done = ::write(static_cast<int>(handle), bytes, count);
        // A write interrupted by a signal before writing anything is retried.
        if (done < 0 && errno == EINTR) {
            continue;
        }
        if (done < 0) {
            return last_error();
        }
        // A write that reports zero bytes is taken as a full disk, which also keeps the loop from
        // spinning.
        if (done == 0) {
            return std::error_code(ENOSPC, std::system_category());
        }
        bytes += done;
        count -= static_cast<std::size_t>(done);
    }
    return {};
}

std::error_code sync(std::intptr_t handle) {
    // A device such as a terminal cannot be synced; only a failure of a real file counts.
    if (::fsync(static_cast<int>(handle)) != 0 && errno != EINVAL && errno != EROFS) {
        return last_error();
    }
    return {};
}

std::error_code close(std::intptr_t handle) {
    // EINTR from close is not counted as a failure, and the close is not retried.
    if (::close(static_cast<int>(handle)) != 0 && errno != EINTR) {
        return last_error();
    }
    return {};
}

std::error_code replace(const std::filesystem::path& from, const std::filesystem::path& to) {
    // rename replaces an existing target in one step.
    if (std::rename(from.c_str(), to.c_str()) != 0) {
        return last_error();
    }
    return {};
}

} // namespace vk::file_write_platform
