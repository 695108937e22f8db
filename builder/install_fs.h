// Every change the installation makes to the disk goes through this small interface:
// the real implementation below and, in the tests, one that fails or halts at a
// chosen call, so that each point where a swap can be interrupted is tested without
// needing a disk that fails on demand.
//
// Each method reports through its result and never throws.
#pragma once

#include <filesystem>
#include <string>
#include <system_error>

namespace vk::builder {

class InstallFileSystem {
  public:
    virtual ~InstallFileSystem() = default;

    // One rename of a whole file or folder. Fails when something already exists at
    // `to`: Windows refuses to move a folder onto another one, and the host keeps
    // that rule rather than letting rename(2) replace an empty folder silently.
    virtual std::error_code rename(const std::filesystem::path& from,
                                   const std::filesystem::path& to) = 0;
    virtual std::error_code create_directories(const std::filesystem::path& dir) = 0;
    // Copies a regular file, or a link (a junction on Windows) as a link; fails when `to`
    // exists.
    virtual std::error_code copy(const std::filesystem::path& from,
                                 const std::filesystem::path& to) = 0;
    // Creates or truncates the file, writes the bytes and closes it; a failure of any
    // of the three is reported.
    virtual std::error_code write(const std::filesystem::path& file, const std::string& bytes) = 0;
    virtual std::error_code remove(const std::filesystem::path& file) = 0;
    // Removes a folder with everything in it; a link inside is removed, never followed.
    virtual std::error_code remove_tree(const std::filesystem::path& dir) = 0;
    // Whether the entry is a link (a junction on Windows): never entered, carried as a
    // link. A question, not a change, but asked here so that tests can show links
    // where the system cannot make them.
    virtual bool is_link(const std::filesystem::path& entry) = 0;
};

// The disk itself.
InstallFileSystem& real_install_file_system();

// Platform half of the real rename: MoveFileExW on Windows, rename(2) on the host.
std::error_code rename_entry(const std::filesystem::path& from, const std::filesystem::path& to);

// The real file system's calls, by kind ("rename", "copy", "write", "remove",
// "remove_tree", "create_directories"), before each is made. On the host, VK_INSTALL_HOLD
// set to KIND:N:MARKER holds the N-th call of that kind of the process: MARKER is
// created and the call waits until it is removed, so that an end-to-end test can kill
// the program at a chosen point of an installation. Nothing on Windows.
void before_install_call(const char* kind);

} // namespace vk::builder
