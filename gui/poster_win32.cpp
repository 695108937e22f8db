/*
 * Implements Poster by posting to the stored window handle and checking that handle with IsWindow.
 */
#include "gui/poster_win32.h"

namespace vk::ui {

bool WindowPoster::post(unsigned message, void* payload) {
    return PostMessageW(window_, message, 0, reinterpret_cast<LPARAM>(payload)) != 0;
}

bool WindowPoster::targetAlive() {
    return IsWindow(window_) != 0;
}

} // namespace vk::ui
