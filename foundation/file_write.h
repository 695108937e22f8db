// Writing the files the system makes itself (manifests, catalogues, stamps, reports) so
// that a failed write is never taken for a good one. The standard streams buffer the
// bytes and let a full disk show only when the buffer is flushed or the file closed,
// and they keep no system error; here every step (create, write, flush, close) is
// checked and its failure carries the system's own error code, so a full disk can be
// told as a full disk and an access refused as an access refused.
//
// A file that replaces an earlier one goes through a temporary file beside it
// (`<name>.tmp`): the bytes are written, flushed to the disk and the file closed, and
// only then does one rename put it in place. Until that rename the earlier file stays
// whole; a failure removes the temporary file and leaves the earlier one as it was.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string_view>
#include <system_error>
#include <vector>

namespace vk {

// A file opened for writing through the system's own calls, with a buffer of its own.
// The first failure is kept and every later write is dropped; close() reports it.
class OutputFile {
  public:
    OutputFile() = default;
    // Creates or truncates `file`.
    explicit OutputFile(const std::filesystem::path& file);
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    // Closes a file still open; its failures are lost then, so callers close().
    ~OutputFile();

    // Creates or truncates `file`; a file open before is closed first.
    std::error_code open(const std::filesystem::path& file);
    void write(const void* bytes, std::size_t count);
    void write(std::string_view bytes) { write(bytes.data(), bytes.size()); }
    // Writes what is buffered and asks the system to put it on the disk.
    std::error_code sync();
    // Writes what is buffered and closes the file: the first failure since open, if any.
    std::error_code close();
    // The first failure so far.
    const std::error_code& error() const { return error_; }
    bool isOpen() const { return handle_ != kClosed; }

  private:
    static constexpr std::intptr_t kClosed = -1;
    void flushBuffer();

    std::intptr_t handle_ = kClosed;
    std::vector<char> buffer_;
    std::error_code error_;
};

// Creates or truncates `file` and writes `bytes` into it.
std::error_code write_file(const std::filesystem::path& file, std::string_view bytes);

// Writes `bytes` into `file` + ".tmp", flushes and closes it, and renames it over `file`
// (an existing `file` is replaced in that one step). On failure `file` is unchanged and
// the temporary file is gone.
std::error_code replace_file_contents(const std::filesystem::path& file, std::string_view bytes);

// The temporary file's name for `file`: `file` + ".tmp".
std::filesystem::path temporary_beside(const std::filesystem::path& file);

namespace file_write_platform {
// The system's calls behind OutputFile; errors are the system's own codes.
std::error_code open_for_writing(const std::filesystem::path& file, std::intptr_t& handle);
std::error_code write_all(std::intptr_t handle, const char* bytes, std::size_t count);
std::error_code sync(std::intptr_t handle);
std::error_code close(std::intptr_t handle);
// One rename that replaces an existing file.
std::error_code replace(const std::filesystem::path& from, const std::filesystem::path& to);
} // namespace file_write_platform

} // namespace vk
