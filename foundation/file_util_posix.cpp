/*
 * Holds the POSIX halves of the file helpers: the local time text, the program folder from
 * /proc/self/exe, the link test and link copy, a single removal, and copy_new_file. The copy goes
 * through raw descriptors and a 1 MiB buffer so that every failure keeps its own errno. It also
 * gives the copy the source's mode and times, and deletes a partial target.
 */
#include "foundation/file_util.h"

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace vk {

std::string local_time_text(const char* format) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[128];
    // strftime returns 0 when the text would not fit in 127 characters, which gives an empty
    // string.
    const size_t n = std::strftime(text, sizeof text, format, &local);
    return std::string(text, n);
}

namespace {

constexpr std::size_t kCopyChunk = 1 << 20;

// Writes all of it, across short writes.
bool write_all(int fd, const char* bytes, std::size_t count) {
    while (count > 0) {
        const ssize_t done = ::write(fd, bytes, count);
        // An interrupted write is retried; a write of 0 bytes counts as a failure.
        if (done < 0 && errno == EINTR) {
            continue;
        }
        if (done <= 0) {
            return false;
        }
        bytes += done;
        count -= static_cast<std::size_t>(done);
    }
    return true;
}

} // namespace

std::error_code copy_new_file(const std::filesystem::path& from, const std::filesystem::path& to,
                              std::filesystem::path& failedFile) {
    const auto failure = [&](const std::filesystem::path& file, int error) {
        failedFile = file;
        // A zero errno, as after a write of 0 bytes, becomes EIO, so a failure never returns an
        // empty error code that callers would read as success.
        return std::error_code(error != 0 ? error : EIO, std::generic_category());
    };
    const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) {
        return failure(from, errno);
    }
    struct stat status {};
    const int statusError = ::fstat(in, &status) != 0 ? errno : 0;
    if (statusError != 0 || !S_ISREG(status.st_mode)) {
        ::close(in);
        // A source that is not a regular file is reported against `from` as EINVAL.
        return failure(from, statusError != 0 ? statusError : EINVAL);
    }
    // O_EXCL makes the open fail when `to` already exists; the owner-only mode holds until fchmod
    // copies the source's mode.
    const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (out < 0) {
        const int error = errno;
        ::close(in);
        return failure(to, error);
    }
    const std::unique_ptr<char[]> buffer = std::make_unique_for_overwrite<char[]>(kCopyChunk);
    std::error_code result;
    for (;;) {
        const ssize_t got = ::read(in, buffer.get(), kCopyChunk);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            result = failure(from, errno);
            break;
        }
        if (got == 0) {
            break;
        }
        if (!write_all(out, buffer.get(), static_cast<std::size_t>(got))) {
            result = failure(to, errno);
            break;
        }
    }
    // The mask 07777 keeps the permission bits along with setuid, setgid and sticky.
    if (!result && ::fchmod(out, status.st_mode & 07777) != 0) {
        result = failure(to, errno);
    }
    // The copy keeps the source's modification time: the newer-than test of a later
    // copy then compares the source with what the copy was made from.
    const timespec times[2] = {status.st_atim, status.st_mtim};
    if (!result && ::futimens(out, times) != 0) {
        result = failure(to, errno);
    }
    ::close(in);
    // Some file systems report a full disk only when the file is closed.
    if (::close(out) != 0 && errno != EINTR && !result) {
        result = failure(to, errno);
    }
    // Any failure unlinks the partly written target.
    if (result) {
        ::unlink(to.c_str());
    }
    return result;
}

std::filesystem::path exe_dir() {
    return std::filesystem::read_symlink("/proc/self/exe").parent_path();
}

bool is_link(const std::filesystem::path& entry) {
    struct stat info {};
    // lstat examines the link itself, where stat would follow it.
    return ::lstat(entry.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}

std::error_code copy_link(const std::filesystem::path& from, const std::filesystem::path& to) {
    std::error_code ec;
    std::filesystem::copy_symlink(from, to, ec);
    return ec;
}

namespace detail {

std::error_code remove_one(const std::filesystem::path& path) {
    // remove(3) takes a link itself, never what it points to.
    if (std::remove(path.c_str()) != 0 && errno != ENOENT) {
        // errno is read right after remove, before any other call can change it.
        return std::error_code(errno, std::system_category());
    }
    return {};
}

} // namespace detail

} // namespace vk
