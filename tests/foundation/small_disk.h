// A small file system for tests of a full disk: a tmpfs of a chosen size mounted on a
// new temporary folder. On the host it is mounted inside a mount namespace private to
// the test process, so nothing stays mounted when the process ends, however it ends.
// Mounting needs root (CI runs as root) and a process that runs no other thread yet;
// where it is refused, or under Wine, `path()` is empty and `why()` says why, for the
// test's skip message.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <system_error>

namespace vk::test {

class SmallDisk {
  public:
    explicit SmallDisk(std::uint64_t bytes);
    // Mounted over the existing folder `at`, whose own contents are hidden until the
    // disk goes.
    SmallDisk(std::uint64_t bytes, const std::filesystem::path& at);
    ~SmallDisk();
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    const std::filesystem::path& path() const { return path_; }
    const std::string& why() const { return why_; }
    std::filesystem::path operator/(const std::filesystem::path& child) const {
        return path_ / child;
    }

  private:
    std::filesystem::path path_;
    std::string why_;
    bool ownFolder_ = true;
};

// Writes zeros into `file` until the disk is full; returns the bytes written.
std::uint64_t fill_disk(const std::filesystem::path& file);

// Whether `ec` is what the system says when a disk is full.
bool is_disk_full(const std::error_code& ec);

} // namespace vk::test
