// FFmpeg's libraries as the MP4 writer and reader share them on the host port: the
// failure texts, with the library's own description of its error code.
#pragma once

#include <string>

extern "C" {
#include <libavutil/error.h>
}

namespace vk::native::video {

// Sets `*error` (when not null) to `text`, followed by " (<the library's text>)" when
// `code` is a negative library error code; returns false.
inline bool libav_fail(std::string* error, const std::string& text, int code = 0) {
    if (error) {
        *error = text;
        if (code < 0) {
            char buffer[AV_ERROR_MAX_STRING_SIZE] = {};
            av_strerror(code, buffer, sizeof(buffer));
            *error += std::string(" (") + buffer + ")";
        }
    }
    return false;
}

} // namespace vk::native::video
