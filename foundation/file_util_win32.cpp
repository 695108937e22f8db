/*
 * Windows file helpers: a local-time stamp, a file copy that creates its target new and says which
 * side failed, the running program's folder, and the detection, copying and removal of links.
 * Handles are held in ScopedFile, so they are closed on every return path. Links are read as raw
 * reparse data through FSCTL_GET_REPARSE_POINT. copy_link trims that data to its stated length and
 * hands a mount point to copy_junction and a symbolic link to copy_symlink, which reads names
 * through name_at. Errors are system-category codes, and a zero system error becomes
 * ERROR_GEN_FAILURE so that a failure never reads as success.
 */
#include "foundation/file_util.h"

#include <ctime>

#include <windows.h>

#include <winioctl.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace vk {

// Formats the current local time into a 128-byte buffer. strftime returns 0 when the result does
// not fit, so an overlong format gives an empty string, not a cut one.
std::string local_time_text(const char* format) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_s(&local, &now);
    char text[128];
    const size_t n = std::strftime(text, sizeof text, format, &local);
    return std::string(text, n);
}

namespace {

// One read buffer of 1 MiB, allocated once per copy and refilled by each ReadFile call.
constexpr DWORD kCopyChunk = 1 << 20;

// Owns one HANDLE and closes it when destroyed. Copying is deleted so that a handle is never
// closed twice.
class ScopedFile {
  public:
    explicit ScopedFile(HANDLE h) : h_(h) {}
    ~ScopedFile() { close(); }
    ScopedFile(const ScopedFile&) = delete;
    ScopedFile& operator=(const ScopedFile&) = delete;
    HANDLE get() const { return h_; }
    bool valid() const { return h_ != INVALID_HANDLE_VALUE; }
    bool close() {
        // An invalid handle counts as already closed. Resetting h_ afterwards makes a second
        // close(), or the destructor, a no-op that returns true.
        const bool closed = !valid() || CloseHandle(h_);
        h_ = INVALID_HANDLE_VALUE;
        return closed;
    }

  private:
    HANDLE h_;
};

// Loops because WriteFile may write fewer bytes than asked. A call that succeeds but writes
// nothing counts as failure, so the loop cannot spin forever.
bool write_all(HANDLE file, const char* bytes, DWORD count) {
    while (count > 0) {
        DWORD done = 0;
        if (!WriteFile(file, bytes, count, &done, nullptr) || done == 0) {
            return false;
        }
        bytes += done;
        count -= done;
    }
    return true;
}

} // namespace

// By hand rather than through CopyFileW, so that a failure is known to be the
// source's or the target's: a full disk (ERROR_DISK_FULL, ERROR_HANDLE_DISK_FULL)
// names the target.
std::error_code copy_new_file(const std::filesystem::path& from, const std::filesystem::path& to,
                              std::filesystem::path& failedFile) {
    // Records which path failed and turns the thread's last error into a code. It must run
    // straight after the failing call, before another call can overwrite GetLastError.
    const auto failure = [&](const std::filesystem::path& file) {
        failedFile = file;
        const DWORD error = GetLastError();
        return std::error_code(static_cast<int>(error != 0 ? error : ERROR_GEN_FAILURE),
                               std::system_category());
    };
    ScopedFile in(CreateFileW(from.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!in.valid()) {
        return failure(from);
    }
    // CREATE_NEW fails when the target already exists, so no existing file is overwritten. The
    // target is opened without sharing while it is written.
    ScopedFile out(CreateFileW(to.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                               FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!out.valid()) {
        return failure(to);
    }
    // The buffer is left uninitialised; only the `got` bytes each read fills are ever written out.
    const std::unique_ptr<char[]> buffer = std::make_unique_for_overwrite<char[]>(kCopyChunk);
    std::error_code result;
    for (;;) {
        DWORD got = 0;
        if (!ReadFile(in.get(), buffer.get(), kCopyChunk, &got, nullptr)) {
            result = failure(from);
            break;
        }
        // A successful synchronous ReadFile that returns zero bytes marks the end of the source.
        if (got == 0) {
            break;
        }
        if (!write_all(out.get(), buffer.get(), got)) {
            result = failure(to);
            break;
        }
    }
    // The copy keeps the source's modification time: the newer-than test of a later
    // copy then compares the source with what the copy was made from.
    FILETIME written{};
    // Runs only after a clean copy; a failure to read or set the time is charged to the target.
    if (!result && (!GetFileTime(in.get(), nullptr, nullptr, &written) ||
                    !SetFileTime(out.get(), nullptr, nullptr, &written))) {
        result = failure(to);
    }
    // The target is closed here, not in the destructor, for two reasons: a failing final close
    // then counts as a target failure, and the handle is released before DeleteFileW runs.
    if (!out.close() && !result) {
        result = failure(to);
    }
    // Any failure deletes the partly written target, so a failed copy leaves no file behind. The
    // delete's own result is not checked.
    if (result) {
        DeleteFileW(to.c_str());
    }
    return result;
}

// Reads the executable's full path into a buffer of 32768 wide characters, trims it to the length
// the call returns, and takes the parent folder.
std::filesystem::path exe_dir() {
    std::wstring name(32768, L'\0');
    const DWORD n = GetModuleFileNameW(nullptr, name.data(), static_cast<DWORD>(name.size()));
    name.resize(n);
    return std::filesystem::path(name).parent_path();
}

namespace {

#ifndef SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE
// Defined here for SDK headers that lack it. copy_symlink passes it on its first attempt only.
constexpr DWORD SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE = 0x2;
#endif

// The reparse data of a symbolic link or junction, as FSCTL_GET_REPARSE_POINT gives it:
// a header, then the offsets and lengths (in bytes) of two names in one path buffer; a
// symbolic link has a flags word before the buffer.
struct ReparseHeader {
    // Field order mirrors the start of the system's reparse buffer: 8 header bytes, then four
    // WORDs. That makes the struct 16 bytes.
    DWORD tag;
    WORD dataLength;
    WORD reserved;
    WORD substituteOffset;
    WORD substituteLength;
    WORD printOffset;
    WORD printLength;
};
// The 8 bytes that dataLength does not count. The whole reparse data is therefore kHeaderBytes +
// dataLength bytes.
constexpr DWORD kHeaderBytes = 8; // tag, data length, reserved
// Bit in a symbolic link's flags word that marks its target as relative to the link's own folder.
constexpr DWORD kSymlinkRelative = 1;

// Must be called straight after the failing call. A zero error is mapped to ERROR_GEN_FAILURE.
std::error_code last_error() {
    const DWORD error = GetLastError();
    return std::error_code(static_cast<int>(error != 0 ? error : ERROR_GEN_FAILURE),
                           std::system_category());
}

// FindFirstFileW on the path itself reports the entry's own data; for a reparse point, dwReserved0
// holds the tag. Returns 0 when the entry is missing or is not a reparse point.
DWORD reparse_tag(const std::filesystem::path& entry) {
    WIN32_FIND_DATAW found{};
    const HANDLE search = FindFirstFileW(entry.c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) {
        return 0;
    }
    FindClose(search);
    return (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) ? found.dwReserved0 : 0;
}

// Opens the link itself rather than what it points to. FILE_FLAG_BACKUP_SEMANTICS is set so
// folders and junctions can be opened too.
bool read_reparse_data(const std::filesystem::path& link, std::vector<char>& data) {
    ScopedFile file(
        CreateFileW(link.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                    FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    // Sized for the largest reparse data the system allows, then shrunk to the bytes returned.
    // Fewer bytes than a ReparseHeader count as failure, so callers may read every header field.
    data.assign(MAXIMUM_REPARSE_DATA_BUFFER_SIZE, '\0');
    DWORD got = 0;
    if (!file.valid() ||
        !DeviceIoControl(file.get(), FSCTL_GET_REPARSE_POINT, nullptr, 0, data.data(),
                         static_cast<DWORD>(data.size()), &got, nullptr)) {
        return false;
    }
    data.resize(got);
    return got >= sizeof(ReparseHeader);
}

// Copies `length` bytes at bufferStart + offset into a wide string. A span that reaches past the
// data gives an empty string. Example: bufferStart 20, offset 0, length 10, in 40 bytes of data,
// gives 5 characters.
std::wstring name_at(const std::vector<char>& data, std::size_t bufferStart, WORD offset,
                     WORD length) {
    if (bufferStart + offset + length > data.size()) {
        return {};
    }
    std::wstring name(length / sizeof(wchar_t), L'\0');
    std::memcpy(name.data(), data.data() + bufferStart + offset, name.size() * sizeof(wchar_t));
    return name;
}

// A junction: a new empty folder given the same mount-point data (no privilege needed).
std::error_code copy_junction(const std::vector<char>& data, const std::filesystem::path& to) {
    // Fails when `to` already exists, so nothing existing is turned into a junction.
    if (!CreateDirectoryW(to.c_str(), nullptr)) {
        return last_error();
    }
    // Reopens the new folder itself with write access so the reparse data can be set on it.
    ScopedFile dir(CreateFileW(to.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                               FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    DWORD none = 0;
    if (dir.valid() &&
        DeviceIoControl(dir.get(), FSCTL_SET_REPARSE_POINT, const_cast<char*>(data.data()),
                        static_cast<DWORD>(data.size()), nullptr, 0, &none, nullptr)) {
        return {};
    }
    // The error is taken before close and RemoveDirectoryW can overwrite it. The empty folder is
    // removed so a failed copy leaves nothing behind.
    const std::error_code error = last_error();
    dir.close();
    RemoveDirectoryW(to.c_str());
    return error;
}

// A symbolic link: made anew to the same target (developer mode or the privilege).
std::error_code copy_symlink(const std::vector<char>& data, const std::filesystem::path& from,
                             const std::filesystem::path& to) {
    const auto* header = reinterpret_cast<const ReparseHeader*>(data.data());
    const std::size_t flagsAt = sizeof(ReparseHeader);
    // The flags word follows the 16-byte header. Data too short to hold it is rejected before it
    // is read.
    if (data.size() < flagsAt + sizeof(DWORD)) {
        return std::error_code(ERROR_INVALID_DATA, std::system_category());
    }
    DWORD flags = 0;
    std::memcpy(&flags, data.data() + flagsAt, sizeof flags);
    const std::size_t buffer = flagsAt + sizeof(DWORD);
    std::wstring target = name_at(data, buffer, header->printOffset, header->printLength);
    if ((flags & kSymlinkRelative) || target.empty()) {
        target = name_at(data, buffer, header->substituteOffset, header->substituteLength);
        if (target.rfind(L"\\??\\", 0) == 0) {
            target.erase(0, 4);
        }
    }
    // The new link is a folder link when the source's attributes include FILE_ATTRIBUTE_DIRECTORY.
    // Otherwise, including when the attributes cannot be read, it is a file link.
    const DWORD attributes = GetFileAttributesW(from.c_str());
    const DWORD kind =
        (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
            ? SYMBOLIC_LINK_FLAG_DIRECTORY
            : 0;
    // Tries with the unprivileged-create flag first. If that fails, a second call without it is
    // made, and its error is the one reported.
    if (CreateSymbolicLinkW(to.c_str(), target.c_str(),
                            kind | SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE) ||
        CreateSymbolicLinkW(to.c_str(), target.c_str(), kind)) {
        return {};
    }
    return last_error();
}

} // namespace

bool is_link(const std::filesystem::path& entry) {
    const DWORD attributes = GetFileAttributesW(entry.c_str());
    // A missing entry or a plain file or folder is not a link.
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
        return false;
    }
    // Only reparse points that name another path are links; a cloud file's placeholder
    // or a deduplicated file is the file itself.
    return IsReparseTagNameSurrogate(reparse_tag(entry));
}

std::error_code copy_link(const std::filesystem::path& from, const std::filesystem::path& to) {
    std::vector<char> data;
    if (!read_reparse_data(from, data)) {
        return last_error();
    }
    const auto* header = reinterpret_cast<const ReparseHeader*>(data.data());
    // Drops bytes past the stated length so FSCTL_SET_REPARSE_POINT gets exactly the reparse
    // buffer. std::min keeps a larger stated length from growing the vector.
    data.resize(std::min<std::size_t>(data.size(), kHeaderBytes + header->dataLength));
    if (header->tag == IO_REPARSE_TAG_MOUNT_POINT) {
        return copy_junction(data, to);
    }
    if (header->tag == IO_REPARSE_TAG_SYMLINK) {
        return copy_symlink(data, from, to);
    }
    // Any other reparse kind is refused rather than copied as something else.
    return std::error_code(ERROR_NOT_SUPPORTED, std::system_category());
}

namespace detail {

std::error_code remove_one(const std::filesystem::path& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    // A missing path, or a missing parent folder, counts as already removed and gives success.
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = GetLastError();
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND
                   ? std::error_code()
                   : std::error_code(static_cast<int>(error), std::system_category());
    }
    // A folder, a junction or a folder link goes with RemoveDirectoryW, which takes the
    // link itself; a file or a file link with DeleteFileW.
    if (attributes & FILE_ATTRIBUTE_READONLY) {
        // Clears the read-only attribute first; otherwise the removal would be refused. A failure
        // here surfaces as the removal's own error.
        SetFileAttributesW(path.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY);
    }
    const BOOL removed = (attributes & FILE_ATTRIBUTE_DIRECTORY) ? RemoveDirectoryW(path.c_str())
                                                                 : DeleteFileW(path.c_str());
    return removed ? std::error_code() : last_error();
}

} // namespace detail

} // namespace vk
