/*
 * Replaces `to` with `from` through MoveFileExW with write-through, so the move reaches the disk
 * before returning; a failure carries GetLastError as a system error.
 */
#include "video/film_step.h"

#include <windows.h>

namespace vk::builder::video {

std::error_code replace_file(const std::filesystem::path& from, const std::filesystem::path& to) {
    if (!MoveFileExW(from.c_str(), to.c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        return std::error_code(static_cast<int>(GetLastError()), std::system_category());
    }
    return {};
}

} // namespace vk::builder::video
