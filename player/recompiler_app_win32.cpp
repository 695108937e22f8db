#include "player/recompiler_app_win32.h"

#include "builder/build.h"
#include "builder/kit_check.h"
#include "foundation/file_util.h"
#include "foundation/process.h"
#include "gui/known_folders.h"
#include "gui/localisation.h"
#include "gui/poster_win32.h"
#include "gui/window_helpers.h"
#include "player/recompiler_form.h"
#include "player/recompiler_options.h"
#include "player/recompiler_startup.h"

#include <commctrl.h>
#include <objbase.h>

namespace vk::player {

namespace {

// COM for the file dialog and the shell, for the whole life of the window thread.
struct ComApartment {
    ComApartment() {
        initialised =
            SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE));
    }
    ~ComApartment() {
        if (initialised) {
            CoUninitialize();
        }
    }
    bool initialised;
};

bool registerWindowClass(HINSTANCE instance) {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = recompilerWindowProc;
    wc.hInstance = instance;
    wc.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(1));
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_BTNFACE + 1));
    wc.lpszClassName = L"VarnokRecompiler";
    return RegisterClassExW(&wc) != 0;
}

void fillForm(const StartupForm& form) {
    RecompilerState& s = g_recompiler;
    SetWindowTextW(s.disc, form.cdi.c_str());
    SetWindowTextW(s.disc2, form.cdi2.c_str());
    SetWindowTextW(s.out, form.out.c_str());
    SendMessageW(s.portable, BM_SETCHECK, form.portable ? BST_CHECKED : BST_UNCHECKED, 0);
    const auto languages = vk::ui::languages();
    for (size_t i = 0; i < languages.size(); ++i) {
        if (languages[i] == vk::ui::current_language()) {
            SendMessageW(s.language, CB_SETCURSEL, i, 0);
        }
    }
}

} // namespace

int runRecompiler(HINSTANCE instance, int showCommand, RecompilerSeams seams) {
    RecompilerState& s = g_recompiler;
    s.seams = std::move(seams);
    if (!s.seams.build) {
        s.seams.build = vk::builder::build;
    }
    if (!s.seams.poster) {
        s.seams.poster = [](HWND window) { return std::make_unique<vk::ui::WindowPoster>(window); };
    }

    // Wine already makes every process per-monitor aware and refuses this call; a
    // failure never stops the program.
    SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
    ComApartment com;
    INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_STANDARD_CLASSES | ICC_WIN95_CLASSES};
    InitCommonControlsEx(&controls);

    const RecompilerOptions options =
        parseRecompilerOptions(vk::split_command_line(GetCommandLineW()));
    const RecompilerSettings saved = loadRecompilerIni(recompilerIniPath());
    const StartupForm form = startupForm(saved, options, vk::default_kit_dir(), vk::exe_dir(),
                                         vk::ui::documents_folder());
    s.kit = form.kit;
    s.sdl3 = form.sdl3;
    s.autoMode = form.autoMode;
    s.languageForced = form.languageForced;
    vk::ui::set_language(
        vk::ui::choose_language(form.requestedLanguage, vk::ui::preferred_ui_languages()));

    const std::filesystem::path sdl3 = s.sdl3.empty() ? s.kit / "third_party" / "SDL3" : s.sdl3;
    if (!vk::builder::check_source_kit(s.kit, sdl3).empty()) {
        if (!s.autoMode) {
            MessageBoxW(nullptr, vk::ui::tr("msg.kit_missing").c_str(),
                        vk::ui::tr("app.title").c_str(), MB_ICONERROR);
        }
        return 1;
    }

    vk::ui::register_program({"app.title", WS_CHILD | WS_VISIBLE});
    if (!registerWindowClass(instance)) {
        return 1;
    }
    const int dpi = static_cast<int>(GetDpiForSystem());
    HWND window = CreateWindowExW(0, L"VarnokRecompiler", L"", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT,
                                  CW_USEDEFAULT, MulDiv(680, dpi, 96), MulDiv(500, dpi, 96),
                                  nullptr, nullptr, instance, nullptr);
    if (window == nullptr) {
        return 1;
    }
    fillForm(form);
    applyRecompilerTexts();
    ShowWindow(window, s.autoMode ? SW_SHOWMINNOACTIVE : showCommand);
    // The build starts through the normal path once the loop runs.
    if (s.autoMode && !PostMessageW(window, WM_COMMAND, kIdBuild, 0)) {
        startBuild();
    }

    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        if (s.mainWindow != nullptr && IsDialogMessageW(s.mainWindow, &message)) {
            continue;
        }
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    if (s.worker.joinable()) {
        s.worker.join();
    }
    vk::ui::delete_ui_font();
    return s.exitCode;
}

} // namespace vk::player
