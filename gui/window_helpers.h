// Win32 helpers both windowed programs use on their window thread: message boxes with
// the program's localised title, the DPI-aware user-interface font, child controls
// that get that font, and known-folder paths.
//
// The programs differ in two settings only (the text key of the message-box title and
// the style bits added to every child control); each hands them over once with
// register_program. The main window handle and the shared font live here, behind
// set_main_window / main_window and create_ui_font / ui_font, rather than in each
// program's own state: every helper needs them and the programs never need them
// anywhere else. Window thread only; nothing here locks.
#pragma once

#include <windows.h>

#include <shlobj.h>

#include <string>

namespace vk::ui {

struct ProgramSettings {
    const char* titleKey; // "dev.title" or "app.title"
    DWORD controlStyle;   // WS_CHILD, or WS_CHILD | WS_VISIBLE
};

void register_program(const ProgramSettings& settings);

// Owner of message boxes, parent of controls, and the window whose DPI sizes the font.
void set_main_window(HWND window);
HWND main_window();

// Null before the first create_ui_font, and after a failed one.
HFONT ui_font();
void delete_ui_font();

// MessageBoxW owned by the main window, captioned with the program's title in the
// current language; 0 when the box could not be shown.
int show_message(const std::wstring& text, UINT type);

// Replaces the shared font (the old one is deleted) with the system's message font at
// the main window's DPI. The caller applies it to existing controls. When the new font
// cannot be made, the old one stays: the controls that use it keep a live font.
void create_ui_font();

// A child of the main window with the program's style bits added and the shared font
// set; null on failure. Placed at 0,0 with size 10x10 until the program lays it out.
HWND create_control(const wchar_t* className, DWORD style, int id, DWORD exStyle);

// What both programs do on WM_DPICHANGED before they lay their controls out again:
// the main window takes the suggested rectangle, the shared font is made anew and
// every child gets it.
void apply_dpi_change(const RECT& suggested);

// MulDiv(value, dpi, 96) with the main window's DPI; 96 before the window exists.
int scale_for_window(int value);

} // namespace vk::ui

namespace vk {

// The folder's path; empty when the shell does not know it.
std::wstring known_folder(REFKNOWNFOLDERID id);

} // namespace vk
