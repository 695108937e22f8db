/*
 * Host versions of the job's platform-specific file effects. The job lock is an flock on a file
 * that the holder unlinks before closing. The write probe creates a new file exclusively and
 * deletes it at once. Path case is kept as given, ownership is compared with the effective user
 * id, the cache base comes from XDG_CACHE_HOME or HOME, and the compilers come from the
 * toolchain's CC and CXX.
 */
#include "builder/job_files.h"

#include "foundation/process.h"
#include "foundation/text.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vk::builder {

bool JobLock::acquire(const std::filesystem::path& file) {
    release();
    // The holder unlinks the file before closing it, so a lock taken on a name that was
    // unlinked meanwhile guards nothing: check the descriptor still names the file.
    for (int attempt = 0; attempt < 16; ++attempt) {
        // Without O_EXCL an existing file is simply opened; holding the lock, not the file's
        // existence, is what decides.
        const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        if (fd < 0) {
            return false;
        }
        // LOCK_NB makes a lock held by another job fail at once instead of waiting.
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            ::close(fd);
            return false;
        }
        struct stat held {};
        struct stat named {};
        // A mismatch means the holder unlinked the name after this open. The loop retries with a
        // fresh file, giving up after 16 attempts.
        if (::fstat(fd, &held) == 0 && ::stat(file.c_str(), &named) == 0 &&
            held.st_dev == named.st_dev && held.st_ino == named.st_ino) {
            file_ = file;
            handle_ = fd;
            return true;
        }
        ::close(fd);
    }
    return false;
}

void JobLock::release() {
    if (handle_ >= 0) {
        ::unlink(file_.c_str());
        ::close(static_cast<int>(handle_));
        handle_ = -1;
    }
}

std::error_code probe_new_file(const std::filesystem::path& file) {
    // O_EXCL fails with EEXIST when the name exists, so the probe never touches an existing file.
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) {
        return std::error_code(errno, std::system_category());
    }
    ::unlink(file.c_str());
    ::close(fd);
    return {};
}

std::filesystem::path fold_path_case(const std::filesystem::path& path) {
    return path;
}

bool owned_by_current_user(const std::filesystem::path& folder) {
    struct stat info {};
    // A failed stat gives false, as the header states.
    return ::stat(folder.c_str(), &info) == 0 && info.st_uid == ::geteuid();
}

} // namespace vk::builder

namespace vk::builder {

std::vector<std::filesystem::path> system_cache_bases() {
    const std::wstring xdg = vk::get_env(L"XDG_CACHE_HOME");
    if (!xdg.empty()) {
        // XDG_CACHE_HOME wins over HOME, and at most one base is returned; with neither variable
        // set the list is empty.
        return {vk::path_from_utf8(vk::to_utf8(xdg)) / "VarnokRecomp"};
    }
    const std::wstring home = vk::get_env(L"HOME");
    if (!home.empty()) {
        return {vk::path_from_utf8(vk::to_utf8(home)) / ".cache" / "VarnokRecomp"};
    }
    return {};
}

std::wstring cmake_path(const std::filesystem::path& path) {
    return vk::from_utf8(vk::to_utf8(path));
}

std::wstring compiler_arguments(const Toolchain& toolchain) {
    std::wstring cc = find_env(toolchain.env, L"CC");
    std::wstring cxx = find_env(toolchain.env, L"CXX");
    // Falls back to cc and c++ when the toolchain's environment does not set CC or CXX.
    if (cc.empty()) {
        cc = L"cc";
    }
    if (cxx.empty()) {
        cxx = L"c++";
    }
    return L" " + vk::quote_arg(L"-DCMAKE_C_COMPILER=" + cc) + L" " +
           vk::quote_arg(L"-DCMAKE_CXX_COMPILER=" + cxx);
}

std::string compiler_description(const Toolchain& toolchain) {
    return "Compilador: " + toolchain.msvcVersion + "\n";
}

} // namespace vk::builder
