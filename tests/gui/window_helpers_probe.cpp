// A window made with the window helpers, for scenarios that read back from outside what
// the helpers did in a real window under each program's settings:
//
//   vk_window_helpers_probe --program developer|recompiler [--title-key KEY] [--idioma CODE]
//
// - 300 the shared font as created at the window's DPI: its height and face;
// - 301 the live fonts after create_ui_font twice more: of the distinct handles the
//   helper handed out, those that are still fonts, and the change of the process's GDI
//   object count where the system counts them;
// - 302 whether a control made by create_control carries the shared font;
// - 303 the current language; 304 switches it; 305 shows show_message with a localised
//   text and 306 tells which button closed it;
// - 307 and 308 are made by create_control without and with WS_VISIBLE: the program's
//   style bits decide whether 307 is visible.
// --title-key replaces the program's caption key with one whose texts differ between the
// languages, so a caption that does not follow a language change shows.
#include "gui/localisation.h"
#include "gui/window_helpers.h"

#include <windows.h>

#include <shellapi.h>

#include <set>
#include <string>

namespace {

constexpr wchar_t kClass[] = L"VkWindowHelpersProbe";

struct Row {
    int id;
    const wchar_t* cls;
    DWORD style;
};
// Every control through create_control; 307 is the one without WS_VISIBLE.
constexpr Row kRows[] = {
    {300, L"STATIC", WS_VISIBLE}, {301, L"STATIC", WS_VISIBLE}, {302, L"STATIC", WS_VISIBLE},
    {303, L"STATIC", WS_VISIBLE}, {304, L"BUTTON", WS_VISIBLE}, {305, L"BUTTON", WS_VISIBLE},
    {306, L"STATIC", WS_VISIBLE}, {307, L"BUTTON", 0},          {308, L"BUTTON", WS_VISIBLE},
};

std::string g_titleKey;

void set_text(int id, const std::wstring& text) {
    SetWindowTextW(GetDlgItem(vk::ui::main_window(), id), text.c_str());
}

std::wstring font_text() {
    LOGFONTW font{};
    if (!vk::ui::ui_font() || !GetObjectW(vk::ui::ui_font(), sizeof font, &font))
        return L"Fonte: nenhuma";
    return L"Fonte: altura " + std::to_wstring(font.lfHeight) + L" a " +
           std::to_wstring(GetDpiForWindow(vk::ui::main_window())) + L" DPI, " + font.lfFaceName;
}

void apply_font() {
    for (HWND w = GetWindow(vk::ui::main_window(), GW_CHILD); w; w = GetWindow(w, GW_HWNDNEXT))
        SendMessageW(w, WM_SETFONT, reinterpret_cast<WPARAM>(vk::ui::ui_font()), TRUE);
}

void layout() {
    int y = 12;
    for (const Row& row : kRows) {
        int width = row.cls == std::wstring(L"BUTTON") ? 200 : 560;
        MoveWindow(GetDlgItem(vk::ui::main_window(), row.id), vk::ui::scale_for_window(12),
                   vk::ui::scale_for_window(y), vk::ui::scale_for_window(width),
                   vk::ui::scale_for_window(24), TRUE);
        y += 30;
    }
}

// Two more fonts: the first and second must be gone, and the process must hold as many
// GDI objects as before.
void create_font_twice() {
    HANDLE self = GetCurrentProcess();
    DWORD before = GetGuiResources(self, GR_GDIOBJECTS);
    std::set<HFONT> handed{vk::ui::ui_font()};
    vk::ui::create_ui_font();
    handed.insert(vk::ui::ui_font());
    vk::ui::create_ui_font();
    handed.insert(vk::ui::ui_font());
    DWORD after = GetGuiResources(self, GR_GDIOBJECTS);
    int alive = 0;
    for (HFONT f : handed)
        alive += GetObjectType(f) == OBJ_FONT ? 1 : 0;
    // Wine answers GetGuiResources with 0; the live handles above are the measure there.
    std::wstring gdi =
        before == 0 && after == 0
            ? L"sem contagem neste sistema"
            : L"a mais " + std::to_wstring(static_cast<long>(after) - static_cast<long>(before));
    set_text(301, L"Fontes vivas: " + std::to_wstring(alive) + L"; objetos GDI: " + gdi);
}

void show_language() {
    set_text(303, L"Idioma: " + std::wstring(vk::ui::current_language()->displayName));
}

LRESULT CALLBACK window_proc(HWND w, UINT message, WPARAM wp, LPARAM lp) {
    switch (message) {
    case WM_CREATE:
        vk::ui::set_main_window(w);
        vk::ui::create_ui_font();
        for (const Row& row : kRows)
            vk::ui::create_control(row.cls, row.style, row.id, 0);
        set_text(300, font_text());
        create_font_twice();
        apply_font();
        set_text(302, reinterpret_cast<HFONT>(SendMessageW(GetDlgItem(w, 302), WM_GETFONT, 0, 0)) ==
                              vk::ui::ui_font()
                          ? L"Controle: fonte compartilhada"
                          : L"Controle: outra fonte");
        show_language();
        set_text(304, L"Trocar idioma");
        set_text(305, L"Mostrar mensagem");
        set_text(307, L"Sem WS_VISIBLE");
        set_text(308, L"Com WS_VISIBLE");
        layout();
        return 0;
    case WM_COMMAND:
        if (LOWORD(wp) == 304) {
            bool portuguese = std::string(vk::ui::current_language()->code) == "pt-BR";
            vk::ui::set_language(portuguese ? "en-US" : "pt-BR");
            show_language();
        } else if (LOWORD(wp) == 305) {
            int answer = vk::ui::show_message(vk::ui::tr("lang.label"), MB_OKCANCEL);
            set_text(306, L"Resposta: " + std::to_wstring(answer));
        }
        return 0;
    case WM_DPICHANGED: {
        const RECT* r = reinterpret_cast<const RECT*>(lp);
        SetWindowPos(w, nullptr, r->left, r->top, r->right - r->left, r->bottom - r->top,
                     SWP_NOZORDER | SWP_NOACTIVATE);
        vk::ui::create_ui_font();
        apply_font();
        set_text(300, font_text());
        layout();
        return 0;
    }
    case WM_DESTROY:
        vk::ui::delete_ui_font();
        PostQuitMessage(0);
        return 0;
    default:
        return DefWindowProcW(w, message, wp, lp);
    }
}

} // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int show) {
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    std::wstring program, titleKey, language = L"pt-BR";
    for (int i = 1; i + 1 < argc; i += 2) {
        std::wstring option = argv[i];
        if (option == L"--program")
            program = argv[i + 1];
        else if (option == L"--title-key")
            titleKey = argv[i + 1];
        else if (option == L"--idioma")
            language = argv[i + 1];
    }
    LocalFree(argv);
    vk::ui::ProgramSettings settings;
    if (program == L"developer")
        settings = {"dev.title", WS_CHILD};
    else if (program == L"recompiler")
        settings = {"app.title", WS_CHILD | WS_VISIBLE};
    else
        return 2;
    g_titleKey.assign(titleKey.begin(), titleKey.end()); // keys are ASCII
    if (!g_titleKey.empty())
        settings.titleKey = g_titleKey.c_str();
    vk::ui::register_program(settings);
    vk::ui::set_language(std::string(language.begin(), language.end()));

    WNDCLASSEXW cls{};
    cls.cbSize = sizeof cls;
    cls.lpfnWndProc = window_proc;
    cls.hInstance = instance;
    cls.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    cls.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    cls.lpszClassName = kClass;
    RegisterClassExW(&cls);
    UINT dpi = GetDpiForSystem();
    HWND w = CreateWindowExW(0, kClass, L"Sonda das funções de janela", WS_OVERLAPPEDWINDOW, 40, 40,
                             MulDiv(600, dpi, 96), MulDiv(340, dpi, 96), nullptr, nullptr, instance,
                             nullptr);
    if (!w)
        return 1;
    ShowWindow(w, show);
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    return static_cast<int>(msg.wParam);
}
