/*
 * Keeps the program's settings, the main window handle and the shared font in file-scope globals
 * that every helper reads, so the order of setup matters. register_program supplies the
 * message-box title key and the control style bits, set_main_window supplies the owner and parent,
 * and create_ui_font supplies the font. A control made before create_ui_font receives a null
 * WM_SETFONT, which leaves it on the default system font. One made before set_main_window fails,
 * because a WS_CHILD window needs a parent. The font is replaced only once its successor exists,
 * and apply_dpi_change pushes the new handle to every child.
 */
#include "gui/window_helpers.h"

#include "gui/localisation.h"

namespace vk::ui {

namespace {

// Window thread only (see the header).
ProgramSettings g_settings{nullptr, WS_CHILD};
// Null until set_main_window. Until then message boxes have no owner and window_dpi falls back to
// 96.
HWND g_mainWindow = nullptr;
// Owned here and released only by delete_ui_font, either directly or when create_ui_font replaces
// it.
HFONT g_font = nullptr;

// GetDpiForWindow gives 0 for an invalid handle, and that case also falls back to 96.
UINT window_dpi() {
    const UINT dpi = g_mainWindow ? GetDpiForWindow(g_mainWindow) : 0;
    return dpi != 0 ? dpi : 96;
}

} // namespace

// The struct is copied, but titleKey remains a pointer, so the key string must outlive every later
// show_message.
void register_program(const ProgramSettings& settings) {
    g_settings = settings;
}

void set_main_window(HWND window) {
    g_mainWindow = window;
}

HWND main_window() {
    return g_mainWindow;
}

HFONT ui_font() {
    return g_font;
}

void delete_ui_font() {
    if (g_font) {
        DeleteObject(g_font);
        g_font = nullptr;
    }
}

// Without a registered title key the caption is empty rather than absent. The result is
// MessageBoxW's own, so 0 means the box failed.
int show_message(const std::wstring& text, UINT type) {
    const std::wstring caption = g_settings.titleKey ? tr(g_settings.titleKey) : std::wstring();
    return MessageBoxW(g_mainWindow, text.c_str(), caption.c_str(), type);
}

void create_ui_font() {
    // The size with iPaddedBorderWidth, which every Windows since Vista expects.
    static_assert(sizeof(NONCLIENTMETRICSW) == 504);
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof(metrics);
    HFONT font = nullptr;
    // The metrics are taken for the main window's DPI, so the message font's height already
    // matches it. If the call fails, font stays null and nothing changes.
    if (SystemParametersInfoForDpi(SPI_GETNONCLIENTMETRICS, metrics.cbSize, &metrics, 0,
                                   window_dpi())) {
        font = CreateFontIndirectW(&metrics.lfMessageFont);
    }
    // The controls still use the old font: it goes only once its successor exists.
    if (font) {
        // Deleting the old font first and then assigning the new one means the handle is never
        // left pointing at a deleted font.
        delete_ui_font();
        g_font = font;
    }
}

HWND create_control(const wchar_t* className, DWORD style, int id, DWORD exStyle) {
    // The program's style bits are ORed in, so they are added to every control and cannot be
    // turned off per call. The id travels in the HMENU slot, which child windows use as their
    // control identifier.
    HWND control = CreateWindowExW(
        exStyle, className, L"", style | g_settings.controlStyle, 0, 0, 10, 10, g_mainWindow,
        reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleW(nullptr), nullptr);
    if (control) {
        SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(g_font), TRUE);
    }
    return control;
}

void apply_dpi_change(const RECT& suggested) {
    // Width and height come from the rectangle's edges; for example, left 100 and right 900 give a
    // width of 800.
    SetWindowPos(g_mainWindow, nullptr, suggested.left, suggested.top,
                 suggested.right - suggested.left, suggested.bottom - suggested.top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
    // The font is made anew before the enumeration, so the lambda receives the new handle. If
    // creation failed, g_font is still the old font, and the children are simply sent it again.
    create_ui_font();
    // The lambda captures nothing, which lets it convert to WNDENUMPROC; the font therefore
    // travels in the LPARAM. Returning TRUE keeps the enumeration going, and EnumChildWindows also
    // reaches grandchildren.
    EnumChildWindows(
        g_mainWindow,
        [](HWND child, LPARAM font) -> BOOL {
            SendMessageW(child, WM_SETFONT, static_cast<WPARAM>(font), TRUE);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(g_font));
}

int scale_for_window(int value) {
    // MulDiv rounds to nearest. At 144 DPI, 10 becomes 15 and 7 becomes 11 (10.5 rounded up).
    return MulDiv(value, static_cast<int>(window_dpi()), 96);
}

} // namespace vk::ui

namespace vk {

std::wstring known_folder(REFKNOWNFOLDERID id) {
    PWSTR path = nullptr;
    std::wstring result;
    // The path is read only when the call succeeds and also returns a non-null pointer; otherwise
    // the result stays empty.
    if (SUCCEEDED(SHGetKnownFolderPath(id, 0, nullptr, &path)) && path) {
        result = path;
    }
    // Called on every path, because the shell may allocate the buffer even when the call fails;
    // freeing null does nothing.
    CoTaskMemFree(path);
    return result;
}

} // namespace vk
