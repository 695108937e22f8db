/*
 * Windows form of the file_write_platform calls; the HANDLE travels in the intptr_t handle by
 * reinterpret_cast. Failures become system-category codes from GetLastError, with a zero error
 * reported as ERROR_WRITE_FAULT.
 */
#include "foundation/file_write.h"

#include <windows.h>

#include <algorithm>

namespace vk::file_write_platform {

namespace {

std::error_code last_error() {
    const DWORD error = GetLastError();
    return std::error_code(error != 0 ? static_cast<int>(error) : ERROR_WRITE_FAULT,
                           std::system_category());
}

HANDLE handle_of(std::intptr_t handle) {
    return reinterpret_cast<HANDLE>(handle);
}

} // namespace

std::error_code open_for_writing(const std::filesystem::path& file, std::intptr_t& handle) {
    // CREATE_ALWAYS creates or truncates the file. Others may read it while it is being written,
    // but not write to it.
    const HANDLE h = CreateFileW(file.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                 CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        return last_error();
    }
    handle = reinterpret_cast<std::intptr_t>(h);
    return {};
}

std::error_code write_all(std::intptr_t handle, const char* bytes, std::size_t count) {
    while (count > 0) {
        // WriteFile takes a DWORD count, so each call writes at most 1 GiB. Example: 3 GiB takes
        // at least three calls.
        const DWORD piece = static_cast<DWORD>(std::min<std::size_t>(count, 1u << 30));
        DWORD done = 0;
        if (!WriteFile(handle_of(handle), bytes, piece, &done, nullptr)) {
            return last_error();
        }
        // A successful call that writes nothing is taken as a full disk, which also keeps the loop
        // from spinning.
        if (done == 0) {
            return std::error_code(ERROR_DISK_FULL, std::system_category());
        }
        bytes += done;
        count -= done;
    }
    return {};
}

std::error_code sync(std::intptr_t handle) {
    // A console or a pipe cannot be flushed; only a failure of a real file counts.
    if (FlushFileBuffers(handle_of(handle))) {
        return {};
    }
    const std::error_code error = last_error();
    // The error is returned only for a disk file; for a console or a pipe it is dropped.
    return GetFileType(handle_of(handle)) == FILE_TYPE_DISK ? error : std::error_code();
}

std::error_code close(std::intptr_t handle) {
    if (!CloseHandle(handle_of(handle))) {
        return last_error();
    }
    return {};
}

std::error_code replace(const std::filesystem::path& from, const std::filesystem::path& to) {
    // MOVEFILE_REPLACE_EXISTING puts the new file over an existing one in one move.
    // MOVEFILE_WRITE_THROUGH makes the call return only after the move has been flushed to disk.
    if (!MoveFileExW(from.c_str(), to.c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        return last_error();
    }
    return {};
}

} // namespace vk::file_write_platform
