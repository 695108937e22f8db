// Media Foundation as the MP4 writer and reader share it on Windows: the process-wide,
// reference-counted start-up (MFStartup by the first user, MFShutdown by the last, under
// one mutex) and the texts of its error codes.
#pragma once

#include <string>
#include <windows.h>

namespace vk::native::video {

// Takes one start-up reference. On failure the count stays 0, so a later call tries
// again; the message names "Media Foundation indisponivel".
bool acquire_media_foundation(std::string* error);
void release_media_foundation();

// "<text> (HRESULT 0x%08lX)", at most 159 characters.
std::string hresult_message(const char* text, HRESULT code);

template <typename T>
void release_com(T*& pointer) {
    if (pointer) {
        pointer->Release();
        pointer = nullptr;
    }
}

} // namespace vk::native::video
