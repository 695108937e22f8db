// The shell both windowed programs run in: the process's start-up before the window
// (per-monitor DPI awareness, COM, the common controls), the main window's class and
// creation, the message loop, the minimum size on WM_GETMINMAXINFO, a control's text,
// the message-box icons, and opening a folder or a program through the shell. Each
// program keeps its own tables and forms; what they did alike lives here once.
// Window thread only.
#pragma once

#include "gui/box_icon.h"
#include "gui/layout.h"

#include <windows.h>

#include <filesystem>
#include <string>

namespace vk::ui {

// Prepares the process for the program's window and undoes it when it goes: per-monitor
// DPI awareness (Wine refuses the call and is per-monitor aware already, so a refusal
// changes nothing), a single-threaded COM apartment for the file dialog and the shell,
// and the common control classes `controlClasses` (ICC_ flags).
class ProgramShell {
  public:
    explicit ProgramShell(DWORD controlClasses);
    ~ProgramShell();
    ProgramShell(const ProgramShell&) = delete;
    ProgramShell& operator=(const ProgramShell&) = delete;

  private:
    bool com_ = false;
};

// The main window's class: arrow cursor, the dialog face as background, icon resource 1.
bool register_main_class(HINSTANCE instance, const wchar_t* className, WNDPROC procedure);

// A WS_OVERLAPPEDWINDOW at the default position, sized at 96 DPI and scaled to the
// system's; its WM_CREATE runs before this returns. Null when it could not be made.
HWND create_main_window(HINSTANCE instance, const wchar_t* className, const std::wstring& title,
                        int width, int height);

// Until WM_QUIT. Keyboard navigation (Tab, arrows, Enter and Esc as IDOK and IDCANCEL)
// goes through IsDialogMessageW for the main window.
void run_message_loop();

// WM_GETMINMAXINFO: `minimum` (frame included) as the smallest tracking size.
void set_minimum_size(LPARAM minMaxInfo, const Rect& minimum);

// The control's whole text.
std::wstring window_text(HWND control);

UINT message_box_icon(BoxIcon icon);

// Opens the folder, or starts the program in `folder`, through the shell. When the shell
// cannot (the installation was moved or deleted), a box names the path and the
// system's reason ("msg.open_failed"). Returns whether it was opened.
bool open_in_shell(const std::filesystem::path& target, const std::filesystem::path& folder);

} // namespace vk::ui
