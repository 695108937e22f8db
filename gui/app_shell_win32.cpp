/*
 * The Windows side of the program shell: process set-up and teardown in ProgramShell, the main
 * window's class and creation, the message loop, small window helpers, and opening a path through
 * ShellExecuteW with an error box when that fails. ProgramShell's destructor deletes the UI font
 * and ends COM, so the object has to outlive the message loop and every window that uses them.
 * run_message_loop and open_in_shell both use main_window(), so dialog navigation and the error
 * box follow whatever window that currently returns.
 */
#include "gui/app_shell.h"

#include "foundation/text.h"
#include "gui/localisation.h"
#include "gui/window_helpers.h"

#include <commctrl.h>
#include <objbase.h>
#include <shellapi.h>

#include <system_error>

namespace vk::ui {

namespace {

// ShellExecuteW answers a failure with a number of 32 or less: mostly the system's
// error code, the SE_ERR_ values of its own otherwise.
DWORD shell_error(INT_PTR code) {
    // Example: SE_ERR_NOASSOC becomes ERROR_NO_ASSOCIATION, while a value such as 2 passes through
    // unchanged as the system's own code.
    switch (code) {
    case 0:
    case SE_ERR_OOM:
        return ERROR_NOT_ENOUGH_MEMORY;
    case SE_ERR_SHARE:
        return ERROR_SHARING_VIOLATION;
    case SE_ERR_ASSOCINCOMPLETE:
    case SE_ERR_NOASSOC:
        return ERROR_NO_ASSOCIATION;
    case SE_ERR_DDETIMEOUT:
    case SE_ERR_DDEFAIL:
    case SE_ERR_DDEBUSY:
        return ERROR_DDE_FAIL;
    case SE_ERR_DLLNOTFOUND:
        return ERROR_DLL_NOT_FOUND;
    default:
        return static_cast<DWORD>(code);
    }
}

} // namespace

ProgramShell::ProgramShell(DWORD controlClasses) {
    // The return value is ignored, since a refusal leaves the process as it was.
    SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
    // Only a successful CoInitializeEx, S_FALSE included, is balanced by CoUninitialize in the
    // destructor; a failure, such as an apartment already set to another mode, leaves com_ false.
    com_ = SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE));
    // The structure's size has to be set for the call to accept it.
    INITCOMMONCONTROLSEX controls{sizeof(controls), controlClasses};
    InitCommonControlsEx(&controls);
}

ProgramShell::~ProgramShell() {
    delete_ui_font();
    if (com_) {
        CoUninitialize();
    }
}

bool register_main_class(HINSTANCE instance, const wchar_t* className, WNDPROC procedure) {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.lpfnWndProc = procedure;
    windowClass.hInstance = instance;
    windowClass.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(1));
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    // A system colour brush is given as the colour index plus one.
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_BTNFACE + 1));
    windowClass.lpszClassName = className;
    return RegisterClassExW(&windowClass) != 0;
}

HWND create_main_window(HINSTANCE instance, const wchar_t* className, const std::wstring& title,
                        int width, int height) {
    // Sizes are given at 96 DPI and MulDiv scales them with rounding; for example, 600 at 144 DPI
    // becomes 900.
    const int dpi = static_cast<int>(GetDpiForSystem());
    return CreateWindowExW(0, className, title.c_str(), WS_OVERLAPPEDWINDOW, CW_USEDEFAULT,
                           CW_USEDEFAULT, MulDiv(width, dpi, 96), MulDiv(height, dpi, 96), nullptr,
                           nullptr, instance, nullptr);
}

void run_message_loop() {
    MSG message;
    // GetMessageW returns -1 on error and 0 on WM_QUIT, and both end the loop.
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        HWND window = main_window();
        // Messages IsDialogMessageW handled were already processed and must not be translated or
        // dispatched again.
        if (window && IsDialogMessageW(window, &message)) {
            continue;
        }
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

void set_minimum_size(LPARAM minMaxInfo, const Rect& minimum) {
    // minimum.w and minimum.h are used as they are, as the pixel size including the frame.
    reinterpret_cast<MINMAXINFO*>(minMaxInfo)->ptMinTrackSize = {minimum.w, minimum.h};
}

std::wstring window_text(HWND control) {
    const int length = GetWindowTextLengthW(control);
    // The buffer leaves room for the terminating null; the string is then cut back to the count
    // GetWindowTextW reports, or to empty on failure.
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    const int copied = GetWindowTextW(control, text.data(), length + 1);
    text.resize(static_cast<std::size_t>(copied > 0 ? copied : 0));
    return text;
}

UINT message_box_icon(BoxIcon icon) {
    switch (icon) {
    case BoxIcon::Information:
        return MB_ICONINFORMATION;
    case BoxIcon::Warning:
        return MB_ICONWARNING;
    case BoxIcon::Error:
        return MB_ICONERROR;
    case BoxIcon::Question:
        return MB_ICONQUESTION;
    }
    // A value outside the enumeration gives no icon flag.
    return 0;
}

bool open_in_shell(const std::filesystem::path& target, const std::filesystem::path& folder) {
    const std::wstring file = vk::wide_from_path(target);
    const std::wstring directory = vk::wide_from_path(folder);
    // ShellExecuteW returns an HINSTANCE only for compatibility; just its integer value means
    // anything, above 32 for success.
    const auto code = reinterpret_cast<INT_PTR>(
        ShellExecuteW(main_window(), L"open", file.c_str(), nullptr,
                      directory.empty() ? nullptr : directory.c_str(), SW_SHOWNORMAL));
    if (code > 32) {
        return true;
    }
    const std::error_code error(static_cast<int>(shell_error(code)), std::system_category());
    // describe_error returns UTF-8, so it is widened to fit the localised wide format.
    show_message(tr_format("msg.open_failed", {file, vk::from_utf8(vk::describe_error(error))}),
                 MB_ICONERROR);
    return false;
}

} // namespace vk::ui
