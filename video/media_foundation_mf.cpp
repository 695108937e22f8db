/*
 * Counts users of Media Foundation under one mutex. The first acquire calls MFStartup, later
 * acquires only add to the count, and the release that brings it to zero calls MFShutdown. Error
 * texts append the HRESULT in hexadecimal.
 */
#include "video/media_foundation_mf.h"

#include <cstdio>
#include <mfapi.h>
#include <mutex>

namespace vk::native::video {

namespace {
std::mutex startMutex;
int users = 0;
} // namespace

bool acquire_media_foundation(std::string* error) {
    std::lock_guard<std::mutex> lock(startMutex);
    if (users > 0) {
        ++users;
        return true;
    }
    const HRESULT hr = MFStartup(MF_VERSION, MFSTARTUP_LITE);
    if (FAILED(hr)) {
        if (error) {
            *error = hresult_message("Media Foundation indisponivel (MFStartup; no Windows N falta "
                                     "o Media Feature Pack)",
                                     hr);
        }
        return false;
    }
    users = 1;
    return true;
}

void release_media_foundation() {
    std::lock_guard<std::mutex> lock(startMutex);
    // A release without a matching acquire finds the count at 0 and does nothing.
    if (users > 0 && --users == 0) {
        MFShutdown();
    }
}

std::string hresult_message(const char* text, HRESULT code) {
    char buffer[160];
    std::snprintf(buffer, sizeof(buffer), "%s (HRESULT 0x%08lX)", text,
                  static_cast<unsigned long>(code));
    return buffer;
}

} // namespace vk::native::video
