// The few file-system effects of a build job that differ by platform: the lock that
// keeps two jobs out of one output folder, the write probe, and the letter case of the
// key that names the compile cache folder.
#pragma once

#include "builder/toolchain.h"

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace vk::builder {

// An open lock file; the file disappears when the lock is released. Windows: a
// delete-on-close file opened without sharing. Host port: flock on a file that is
// unlinked before it is closed.
class JobLock {
  public:
    JobLock() = default;
    JobLock(const JobLock&) = delete;
    JobLock& operator=(const JobLock&) = delete;
    ~JobLock() { release(); }

    // False when another job holds the lock (or the file cannot be opened).
    bool acquire(const std::filesystem::path& file);
    void release();

  private:
    std::filesystem::path file_;
    long long handle_ = -1;
};

// Creates and deletes `<folder>/<name>`, a new file; the error of the creation (the
// system's own error number) when it fails, else an empty code.
std::error_code probe_new_file(const std::filesystem::path& file);

// A path in the letter case that comparisons of folders use: lower-cased on Windows,
// where letter case does not tell two folders apart; unchanged on the host, where it
// does.
std::filesystem::path fold_path_case(const std::filesystem::path& path);

// Whether the folder belongs to the user running the job (on Windows also: to the
// owner the user's token gives new objects, the Administrators group when elevated).
// False when the owner cannot be read.
bool owned_by_current_user(const std::filesystem::path& folder);

// The cache bases of the system between VK_BUILDER_CACHE and the work folder: the local
// application data and program data folders on Windows, the user's cache folder on the
// host.
std::vector<std::filesystem::path> system_cache_bases();

// A path as CMake wants it on its command line: forward slashes on Windows; unchanged on
// the host, where a backslash is a legal character of a file name.
std::wstring cmake_path(const std::filesystem::path& path);

// The compiler part of the configure line: cl on Windows, the host's C and C++
// compilers (CC and CXX of the toolchain's environment) on the host.
std::wstring compiler_arguments(const Toolchain& toolchain);

// The lines of VERSAO.txt that name the compiler really used, each ended by LF.
std::string compiler_description(const Toolchain& toolchain);

} // namespace vk::builder
