/*
 * Restores a usable keyboard focus in the active main window after controls change state, trying
 * the preferred control first and then the first tab stop.
 */
#include "gui/keyboard_focus.h"

namespace vk::ui {

namespace {

bool focusIsUsable(HWND mainWindow, HWND focus) {
    return focus == mainWindow ||
           (focus != nullptr && IsChild(mainWindow, focus) && IsWindowEnabled(focus));
}

bool canTakeFocus(HWND control) {
    return control != nullptr && IsWindowEnabled(control) && IsWindowVisible(control);
}

} // namespace

void keep_keyboard_focus(HWND mainWindow, HWND preferred) {
    if (mainWindow == nullptr || GetActiveWindow() != mainWindow ||
        focusIsUsable(mainWindow, GetFocus())) {
        return;
    }
    HWND target =
        canTakeFocus(preferred) ? preferred : GetNextDlgTabItem(mainWindow, nullptr, FALSE);
    if (target != nullptr) {
        SetFocus(target);
    }
}

} // namespace vk::ui
