/*
 * OutputFile writes through the file_write_platform calls and gathers small pieces in buffer_
 * until the next one would pass kBufferBytes. error_ keeps the first failure; once it is set,
 * later writes and flushes do nothing, so close() reports that first failure.
 * replace_file_contents writes, syncs and closes a temporary file before a single rename puts it
 * over the target.
 */
#include "foundation/file_write.h"

#include <cstring>

namespace vk {

namespace fs = std::filesystem;

namespace {

// Small pieces (a manifest line, a sector index entry) are gathered; a piece at least
// this large goes to the system at once, without a copy.
constexpr std::size_t kBufferBytes = 256 * 1024;

} // namespace

OutputFile::OutputFile(const fs::path& file) {
    open(file);
}

OutputFile::~OutputFile() {
    if (isOpen()) {
        // A failure of this close is dropped, since there is no caller left to report it to.
        file_write_platform::close(handle_);
    }
}

std::error_code OutputFile::open(const fs::path& file) {
    if (isOpen()) {
        close();
    }
    buffer_.clear();
    // A successful open replaces any earlier error. A failed one leaves handle_ at kClosed, so
    // isOpen() is false and every write is dropped.
    error_ = file_write_platform::open_for_writing(file, handle_);
    if (error_) {
        handle_ = kClosed;
    }
    return error_;
}

void OutputFile::write(const void* bytes, std::size_t count) {
    if (!isOpen() || error_) {
        return;
    }
    // Example with 256 KiB: 200 KiB already buffered plus a 100 KiB write flushes the 200 KiB
    // first, then buffers the new 100 KiB. A 300 KiB write flushes first and then goes straight to
    // the system.
    if (buffer_.size() + count > kBufferBytes) {
        flushBuffer();
    }
    if (count >= kBufferBytes) {
        // The flush above may have just set error_.
        if (!error_) {
            error_ =
                file_write_platform::write_all(handle_, static_cast<const char*>(bytes), count);
        }
        return;
    }
    const char* first = static_cast<const char*>(bytes);
    buffer_.insert(buffer_.end(), first, first + count);
}

void OutputFile::flushBuffer() {
    if (!buffer_.empty() && !error_) {
        error_ = file_write_platform::write_all(handle_, buffer_.data(), buffer_.size());
    }
    buffer_.clear();
}

std::error_code OutputFile::sync() {
    if (!isOpen()) {
        return error_;
    }
    flushBuffer();
    if (!error_) {
        error_ = file_write_platform::sync(handle_);
    }
    return error_;
}

std::error_code OutputFile::close() {
    if (!isOpen()) {
        return error_;
    }
    flushBuffer();
    // Some file systems report a full disk only when the file is closed.
    const std::error_code closed = file_write_platform::close(handle_);
    // Reset even when the close failed, so the handle is never closed twice.
    handle_ = kClosed;
    if (!error_) {
        error_ = closed;
    }
    return error_;
}

std::error_code write_file(const fs::path& file, std::string_view bytes) {
    OutputFile out(file);
    out.write(bytes);
    return out.close();
}

fs::path temporary_beside(const fs::path& file) {
    fs::path temporary = file;
    temporary += ".tmp";
    return temporary;
}

std::error_code replace_file_contents(const fs::path& file, std::string_view bytes) {
    const fs::path temporary = temporary_beside(file);
    std::error_code ec;
    {
        OutputFile out(temporary);
        out.write(bytes);
        // The result of sync() is not checked here: it is kept in error_, which close() returns.
        out.sync();
        ec = out.close();
    }
    if (!ec) {
        ec = file_write_platform::replace(temporary, file);
    }
    // On any failure the temporary file is removed and `file` is left as it was.
    if (ec) {
        std::error_code ignored;
        fs::remove(temporary, ignored);
    }
    return ec;
}

} // namespace vk
