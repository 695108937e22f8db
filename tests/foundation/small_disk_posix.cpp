/*
 * Implements SmallDisk on POSIX by mounting a size-limited tmpfs, either on a new folder made with
 * mkdtemp or over a given one. Before the first mount, the process moves into a private mount
 * namespace. Any refusal is kept as the why text and leaves the path empty. The destructor
 * detaches the mount and removes the folder only if the object made it. fill_disk appends zeros
 * until no write makes progress.
 */
#include "tests/foundation/small_disk.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>
#include <vector>

namespace vk::test {

namespace {

// Enters a mount namespace of our own once; empty on success, else the reason.
const std::string& private_mounts() {
    // The function-local static runs the lambda once per process, so later SmallDisks reuse the
    // first outcome instead of calling unshare again.
    static const std::string why = []() -> std::string {
        if (::geteuid() != 0) {
            return "mounting a small file system needs root";
        }
        if (::unshare(CLONE_NEWNS) != 0) {
            return std::string("no mount namespace of our own: ") + std::strerror(errno);
        }
        // Mounts made from now on stay in this process's namespace.
        if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
            return std::string("mounts cannot be made private: ") + std::strerror(errno);
        }
        return {};
    }();
    return why;
}

} // namespace

namespace {

std::string mount_tmpfs(const std::string& folder, std::uint64_t bytes) {
    const std::string options = "size=" + std::to_string(bytes);
    if (::mount("tmpfs", folder.c_str(), "tmpfs", 0, options.c_str()) != 0) {
        return std::string("tmpfs not mounted: ") + std::strerror(errno);
    }
    return {};
}

} // namespace

SmallDisk::SmallDisk(std::uint64_t bytes) {
    why_ = private_mounts();
    if (!why_.empty()) {
        return;
    }
    std::string folder = (std::filesystem::temp_directory_path() / "vk-disk-XXXXXX").string();
    // mkdtemp rewrites the XXXXXX in place, which is why folder is a modifiable string passed by
    // data().
    if (::mkdtemp(folder.data()) == nullptr) {
        why_ = std::string("no temporary folder: ") + std::strerror(errno);
        return;
    }
    why_ = mount_tmpfs(folder, bytes);
    // On a failed mount the folder just made is removed, so nothing is left behind.
    if (!why_.empty()) {
        ::rmdir(folder.c_str());
        return;
    }
    path_ = folder;
}

SmallDisk::SmallDisk(std::uint64_t bytes, const std::filesystem::path& at) : ownFolder_(false) {
    why_ = private_mounts();
    if (why_.empty()) {
        why_ = mount_tmpfs(at.string(), bytes);
    }
    if (why_.empty()) {
        path_ = at;
    }
}

SmallDisk::~SmallDisk() {
    // An empty path means construction failed and nothing is mounted. MNT_DETACH lets the unmount
    // proceed even if files on the disk are still open.
    if (!path_.empty()) {
        ::umount2(path_.c_str(), MNT_DETACH);
        if (ownFolder_) {
            ::rmdir(path_.c_str());
        }
    }
}

bool is_disk_full(const std::error_code& ec) {
    return ec == std::errc::no_space_on_device;
}

std::uint64_t fill_disk(const std::filesystem::path& file) {
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) {
        return 0;
    }
    const std::vector<char> zeros(64 * 1024);
    std::uint64_t total = 0;
    // Each write that makes no progress halves the chunk: 65536, 32768, … down to 1, then 0. The
    // loop ends only after a 1-byte write fails, so the disk is full to the last byte.
    for (std::size_t chunk = zeros.size(); chunk > 0;) {
        const ssize_t done = ::write(fd, zeros.data(), chunk);
        if (done > 0) {
            total += static_cast<std::uint64_t>(done);
        } else {
            chunk /= 2; // the last bytes go in smaller pieces
        }
    }
    ::close(fd);
    return total;
}

} // namespace vk::test
