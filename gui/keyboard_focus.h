// Keeping the keyboard usable in a window whose controls are enabled and disabled as a
// job starts and ends. Disabling the control that has the keyboard focus leaves no
// control with it; the window's keys then arrive as system keys, which the dialog
// navigation of the message loop ignores, so Enter, Esc and Tab do nothing until the
// user clicks somewhere. A program calls keep_keyboard_focus after such a change.
#pragma once

#include <windows.h>

namespace vk::ui {

// When `mainWindow` is the active window and the focus is on none of its enabled
// controls nor on the window itself, gives the focus to `preferred` if that is enabled
// and visible, else to the window's first tab stop. A window in the background, or
// under a box of its own, is left alone.
void keep_keyboard_focus(HWND mainWindow, HWND preferred);

} // namespace vk::ui
