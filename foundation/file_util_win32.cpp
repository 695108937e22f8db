#include "foundation/file_util.h"

#include <ctime>

#include <windows.h>

#include <memory>
#include <string>

namespace vk {

std::string local_time_text(const char* format) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_s(&local, &now);
    char text[128];
    const size_t n = std::strftime(text, sizeof text, format, &local);
    return std::string(text, n);
}

namespace {

constexpr DWORD kCopyChunk = 1 << 20;

class ScopedFile {
  public:
    explicit ScopedFile(HANDLE h) : h_(h) {}
    ~ScopedFile() { close(); }
    ScopedFile(const ScopedFile&) = delete;
    ScopedFile& operator=(const ScopedFile&) = delete;
    HANDLE get() const { return h_; }
    bool valid() const { return h_ != INVALID_HANDLE_VALUE; }
    bool close() {
        const bool closed = !valid() || CloseHandle(h_);
        h_ = INVALID_HANDLE_VALUE;
        return closed;
    }

  private:
    HANDLE h_;
};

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
    ScopedFile out(CreateFileW(to.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                               FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!out.valid()) {
        return failure(to);
    }
    const std::unique_ptr<char[]> buffer = std::make_unique_for_overwrite<char[]>(kCopyChunk);
    std::error_code result;
    for (;;) {
        DWORD got = 0;
        if (!ReadFile(in.get(), buffer.get(), kCopyChunk, &got, nullptr)) {
            result = failure(from);
            break;
        }
        if (got == 0) {
            break;
        }
        if (!write_all(out.get(), buffer.get(), got)) {
            result = failure(to);
            break;
        }
    }
    if (!out.close() && !result) {
        result = failure(to);
    }
    if (result) {
        DeleteFileW(to.c_str());
    }
    return result;
}

std::filesystem::path exe_dir() {
    std::wstring name(32768, L'\0');
    const DWORD n = GetModuleFileNameW(nullptr, name.data(), static_cast<DWORD>(name.size()));
    name.resize(n);
    return std::filesystem::path(name).parent_path();
}

} // namespace vk
