// A window for the UI driver's own scenario: one control of each kind the driver reads
// or works, each reporting what the user did in the status line (id 102), so a scenario
// can check that every driver step reaches the program as a user's action would.
//
//   vk_ui_target_probe [--exit-code N] [--box-first] [--stall-ms MS] [ARGS...]
//
// --box-first shows a message box before the main window exists; --stall-ms keeps the
// window's thread from its messages for MS after the window is shown, as a program busy
// with its start does; the window's X button ends the program with exit code N (0 by
// default). Control 111 shows the other arguments, the variable VK_PROBE_NOTE and the
// working folder, each followed by "|".
#include <windows.h>

#include <commctrl.h>
#include <commdlg.h>
#include <shellapi.h>

#include <cwchar>
#include <string>

namespace {

constexpr wchar_t kClass[] = L"VkUiTargetProbe";
constexpr wchar_t kTitle[] = L"Sonda de Interface";

// This single global state is shared by the window procedure and the helpers. main is set in
// WM_CREATE; before that, item() finds nothing.
struct Probe {
    HWND main = nullptr;
    HFONT font = nullptr;
    // Starts at 96 and is replaced by the window's own DPI on creation and by each WM_DPICHANGED.
    UINT dpi = 96;
    int exitCode = 0;
    std::wstring startedWith; // what reached the program: other arguments, VK_PROBE_NOTE, folder
} probe;

// MulDiv rounds the result; at 144 DPI, 300 becomes 450.
int scale(int v) {
    return MulDiv(v, static_cast<int>(probe.dpi), 96);
}

// Controls are found by the id each was given as its HMENU in add().
HWND item(int id) {
    return GetDlgItem(probe.main, id);
}

void set_status(const std::wstring& text) {
    SetWindowTextW(item(102), text.c_str());
}

// The old font is deleted before the one for the current DPI is made; apply_font hands the new one
// to the controls right after.
void make_font() {
    if (probe.font)
        DeleteObject(probe.font);
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof metrics;
    // The metrics are read for probe.dpi, so the size of the message font follows the window's
    // DPI.
    SystemParametersInfoForDpi(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0, probe.dpi);
    probe.font = CreateFontIndirectW(&metrics.lfMessageFont);
}

void apply_font() {
    // Only direct children are visited, and TRUE asks each to redraw. Label 109 then shows the
    // DPI, so a scenario can see that dpi-changed reached the program.
    for (HWND w = GetWindow(probe.main, GW_CHILD); w; w = GetWindow(w, GW_HWNDNEXT))
        SendMessageW(w, WM_SETFONT, reinterpret_cast<WPARAM>(probe.font), TRUE);
    SetWindowTextW(item(109), (L"DPI: " + std::to_wstring(probe.dpi)).c_str());
}

void layout() {
    struct Place {
        int id, x, y, w, h;
    };
    // Positions are in 96-DPI units and scaled by scale(). Hidden button 107 is placed like the
    // others.
    static const Place places[] = {
        {100, 12, 12, 300, 24},   {101, 320, 12, 120, 24},  {102, 12, 44, 428, 20},
        {103, 12, 72, 200, 200},  {106, 220, 72, 220, 24},  {104, 12, 104, 428, 26},
        {105, 12, 138, 428, 90},  {107, 12, 236, 100, 24},  {108, 120, 236, 100, 24},
        {110, 228, 236, 100, 24}, {109, 336, 240, 104, 20}, {111, 12, 268, 428, 20},
    };
    for (const Place& p : places)
        MoveWindow(item(p.id), scale(p.x), scale(p.y), scale(p.w), scale(p.h), TRUE);
}

HWND add(const wchar_t* cls, const wchar_t* text, DWORD style, int id, DWORD exStyle = 0) {
    // Each control is made at a 10x10 placeholder size; layout() gives it its real place
    // afterwards.
    return CreateWindowExW(exStyle, cls, text, WS_CHILD | style, 0, 0, 10, 10, probe.main,
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                           GetModuleHandleW(nullptr), nullptr);
}

void create_controls() {
    add(L"EDIT", L"", WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL, 100);
    // This button is the tool for the tooltip added at the end of this function.
    HWND ask = add(L"BUTTON", L"Perguntar…", WS_VISIBLE | WS_TABSTOP, 101);
    add(L"STATIC", L"Pronto", WS_VISIBLE, 102);
    HWND combo = add(L"COMBOBOX", L"", WS_VISIBLE | WS_VSCROLL | CBS_DROPDOWNLIST, 103);
    for (const wchar_t* name : {L"Português (Brasil)", L"English", L"Español"})
        SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
    // The first entry starts selected, so an expect-combo before any pick sees 0.
    SendMessageW(combo, CB_SETCURSEL, 0, 0);
    HWND tabs = add(WC_TABCONTROLW, L"", WS_VISIBLE | WS_CLIPSIBLINGS, 104);
    const wchar_t* tabNames[] = {L"Exportar", L"Compilação", L"Inspeção"};
    for (int i = 0; i < 3; ++i) {
        TCITEMW tab{};
        tab.mask = TCIF_TEXT;
        tab.pszText = const_cast<wchar_t*>(tabNames[i]);
        SendMessageW(tabs, TCM_INSERTITEMW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&tab));
    }
    HWND list = add(WC_LISTVIEWW, L"", WS_VISIBLE | LVS_REPORT, 105, WS_EX_CLIENTEDGE);
    const wchar_t* columns[] = {L"Arquivo", L"Tamanho"};
    for (int c = 0; c < 2; ++c) {
        LVCOLUMNW column{};
        column.mask = LVCF_TEXT | LVCF_WIDTH;
        column.cx = scale(150);
        column.pszText = const_cast<wchar_t*>(columns[c]);
        SendMessageW(list, LVM_INSERTCOLUMNW, static_cast<WPARAM>(c),
                     reinterpret_cast<LPARAM>(&column));
    }
    const wchar_t* rows[][2] = {{L"ÁUDIO.BIN", L"1.024"}, {L"filme.mp4", L"2.048"}};
    for (int r = 0; r < 2; ++r) {
        LVITEMW cell{};
        cell.mask = LVIF_TEXT;
        cell.iItem = r;
        cell.pszText = const_cast<wchar_t*>(rows[r][0]);
        // The row is inserted with its first cell. The second cell is then set through
        // LVM_SETITEMTEXTW, with the row index in wParam and iSubItem 1.
        SendMessageW(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&cell));
        cell.iSubItem = 1;
        cell.pszText = const_cast<wchar_t*>(rows[r][1]);
        SendMessageW(list, LVM_SETITEMTEXTW, static_cast<WPARAM>(r),
                     reinterpret_cast<LPARAM>(&cell));
    }
    add(L"BUTTON", L"Limpar a pasta", WS_VISIBLE | BS_AUTOCHECKBOX, 106);
    // 107 lacks WS_VISIBLE and 108 is disabled, giving expect-visible and expect-enabled a "no"
    // case each.
    add(L"BUTTON", L"Escondido", 0, 107);
    add(L"BUTTON", L"Desativado", WS_VISIBLE | WS_DISABLED, 108);
    add(L"STATIC", L"", WS_VISIBLE, 109);
    add(L"BUTTON", L"Arquivo…", WS_VISIBLE, 110);
    // startedWith is complete here, because wWinMain builds it before the window is created.
    add(L"STATIC", probe.startedWith.c_str(), WS_VISIBLE, 111);

    // TTF_IDISHWND makes uId the button's handle, and TTF_SUBCLASS lets the tooltip see the
    // button's own mouse messages.
    HWND tip = CreateWindowExW(0, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP, 0, 0, 0, 0,
                               probe.main, nullptr, GetModuleHandleW(nullptr), nullptr);
    TTTOOLINFOW tool{};
    tool.cbSize = sizeof tool;
    tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    tool.hwnd = probe.main;
    tool.uId = reinterpret_cast<UINT_PTR>(ask);
    tool.lpszText = const_cast<wchar_t*>(L"Faz uma pergunta de confirmação");
    SendMessageW(tip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
}

void pick_file() {
    wchar_t file[MAX_PATH] = L"";
    OPENFILENAMEW dialog{};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = probe.main;
    dialog.lpstrFile = file;
    dialog.nMaxFile = MAX_PATH;
    dialog.lpstrTitle = L"Escolha o disco";
    dialog.Flags = OFN_FILEMUSTEXIST | OFN_EXPLORER;
    // The status reports the chosen path, or "cancelado" when the dialog is cancelled or fails,
    // which is what cancel-dialog leads to.
    set_status(GetOpenFileNameW(&dialog) ? std::wstring(L"Arquivo: ") + file
                                         : L"Arquivo: cancelado");
}

void command(int id, int code) {
    // Buttons 101 and 110 react to any notification code; the other controls react only to the one
    // they test.
    if (id == 101) {
        int answer =
            MessageBoxW(probe.main, L"Você confirma a ação?", kTitle, MB_YESNO | MB_ICONQUESTION);
        set_status(answer == IDYES  ? L"Resposta: Sim"
                   : answer == IDNO ? L"Resposta: Não"
                                    : L"Resposta: nenhuma");
    } else if (id == 103 && code == CBN_SELCHANGE) {
        auto index = SendMessageW(item(103), CB_GETCURSEL, 0, 0);
        set_status(L"Idioma: " + std::to_wstring(index));
    } else if (id == 106 && code == BN_CLICKED) {
        bool checked = SendMessageW(item(106), BM_GETCHECK, 0, 0) == BST_CHECKED;
        set_status(checked ? L"Limpar: sim" : L"Limpar: não");
    } else if (id == 110) {
        pick_file();
    } else if (id == 100 && code == EN_CHANGE) {
        // At most 255 characters of the field are read.
        wchar_t text[256] = L"";
        GetWindowTextW(item(100), text, 256);
        set_status(std::wstring(L"Campo: ") + text);
    }
}

LRESULT CALLBACK window_proc(HWND w, UINT message, WPARAM wp, LPARAM lp) {
    switch (message) {
    case WM_CREATE:
        probe.main = w;
        // The DPI is read before make_font and create_controls, because the column widths already
        // go through scale().
        probe.dpi = GetDpiForWindow(w);
        make_font();
        create_controls();
        apply_font();
        layout();
        return 0;
    case WM_COMMAND:
        command(LOWORD(wp), HIWORD(wp));
        return 0;
    case WM_NOTIFY: {
        auto* header = reinterpret_cast<NMHDR*>(lp);
        // Only the selection change of tab control 104 is reported; other notifications are
        // ignored.
        if (header->idFrom == 104 && header->code == TCN_SELCHANGE) {
            auto tab = SendMessageW(item(104), TCM_GETCURSEL, 0, 0);
            set_status(L"Aba: " + std::to_wstring(tab));
        }
        return 0;
    }
    case WM_DPICHANGED: {
        // The DPI comes from the Y half of wParam, and lp carries the suggested rectangle the
        // window moves to.
        probe.dpi = HIWORD(wp);
        const RECT* r = reinterpret_cast<const RECT*>(lp);
        SetWindowPos(w, nullptr, r->left, r->top, r->right - r->left, r->bottom - r->top,
                     SWP_NOZORDER | SWP_NOACTIVATE);
        make_font();
        apply_font();
        layout();
        return 0;
    }
    case WM_DESTROY:
        // exitCode becomes the quit message's wParam, which wWinMain returns as the process exit
        // code.
        PostQuitMessage(probe.exitCode);
        return 0;
    default:
        return DefWindowProcW(w, message, wp, lp);
    }
}

} // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int show) {
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    bool boxFirst = false;
    DWORD stallMs = 0;
    // argv[0] is the program itself, so the loop starts at 1. An option with no value after it
    // falls through to the plain arguments.
    for (int i = 1; i < argc; ++i) {
        if (std::wcscmp(argv[i], L"--exit-code") == 0 && i + 1 < argc)
            probe.exitCode = _wtoi(argv[++i]);
        else if (std::wcscmp(argv[i], L"--box-first") == 0)
            boxFirst = true;
        else if (std::wcscmp(argv[i], L"--stall-ms") == 0 && i + 1 < argc)
            stallMs = static_cast<DWORD>(_wtoi(argv[++i]));
        else
            probe.startedWith += std::wstring(argv[i]) + L"|";
    }
    wchar_t note[256] = L"";
    GetEnvironmentVariableW(L"VK_PROBE_NOTE", note, 256);
    wchar_t folder[MAX_PATH] = L"";
    GetCurrentDirectoryW(MAX_PATH, folder);
    // For arguments a and b, a note n and the folder C:\w, the text is "a|b|n|C:\w".
    probe.startedWith += std::wstring(note) + L"|" + folder;
    LocalFree(argv);
    INITCOMMONCONTROLSEX controls{sizeof controls,
                                  ICC_TAB_CLASSES | ICC_LISTVIEW_CLASSES | ICC_BAR_CLASSES};
    InitCommonControlsEx(&controls);
    // This box has no owner and comes before any main window exists, for the driver's handling of
    // boxes that come first.
    if (boxFirst)
        MessageBoxW(nullptr, L"Antes da janela: está tudo certo?", kTitle, MB_OK);

    WNDCLASSEXW cls{};
    cls.cbSize = sizeof cls;
    cls.lpfnWndProc = window_proc;
    cls.hInstance = instance;
    cls.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    cls.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    cls.lpszClassName = kClass;
    RegisterClassExW(&cls);
    UINT dpi = GetDpiForSystem();
    // The outer size is 470x344 at 96 DPI, scaled by the system DPI.
    HWND w = CreateWindowExW(0, kClass, kTitle, WS_OVERLAPPEDWINDOW, 40, 40, MulDiv(470, dpi, 96),
                             MulDiv(344, dpi, 96), nullptr, nullptr, instance, nullptr);
    if (!w)
        return 1;
    ShowWindow(w, show);
    // The Sleep sits after ShowWindow and before the message loop, so the window is on screen but
    // answers no messages for that time.
    if (stallMs > 0)
        Sleep(stallMs);
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    // This is the code passed to PostQuitMessage in WM_DESTROY.
    return static_cast<int>(msg.wParam);
}
