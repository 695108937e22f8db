// VarnokDeveloper's entry: prepares the process, reads builder.ini and the command
// line, chooses the language, checks the source kit, creates the window, starts what
// the options ask for and runs the message loop.
#include "developer/developer_window.h"

#include "builder/kit_check.h"
#include "developer/developer_options.h"
#include "developer/developer_settings.h"
#include "foundation/process.h"
#include "foundation/text.h"
#include "gui/known_folders.h"
#include "gui/localisation.h"
#include "gui/window_helpers.h"

#include <commctrl.h>
#include <objbase.h>

#include <string>
#include <vector>

namespace vk::developer {
namespace {

// The words after the program's own name.
std::vector<std::wstring> command_words() {
    std::vector<std::wstring> words = split_command_line(GetCommandLineW());
    if (!words.empty()) {
        words.erase(words.begin());
    }
    return words;
}

bool register_window_class(HINSTANCE instance) {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.lpfnWndProc = developerWindowProc;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    windowClass.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(1));
    windowClass.lpszClassName = L"VarnokDeveloper";
    return RegisterClassExW(&windowClass) != 0;
}

int run(HINSTANCE instance, int showCommand) {
    g_state.settingsFile = settingsPath(vk::ui::local_app_data_folder());
    const DeveloperSettings saved = loadSettings(g_state.settingsFile);
    StartOptions options =
        read_options(command_words(), saved, wide_from_path(vk::default_kit_dir()));
    g_state.kit = options.kit;
    g_state.sdl3 = options.sdl3;
    g_state.autoMode = options.autoMode;
    g_state.languageForced = options.languageForced;
    vk::ui::set_language(
        vk::ui::choose_language(requested_language(options), vk::ui::preferred_ui_languages()));

    apply_default_folders(options.settings, vk::ui::documents_folder());

    const std::string kitError = vk::builder::check_source_kit(
        path_from_wide(g_state.kit), path_from_wide(sdl3_for_check(options)));
    if (!kitError.empty()) {
        if (!g_state.autoMode) {
            MessageBoxW(nullptr,
                        vk::ui::tr_format("dev.msg.kit_missing", {from_utf8(kitError)}).c_str(),
                        vk::ui::tr("dev.title").c_str(), MB_ICONERROR);
        }
        return 1;
    }

    vk::ui::register_program({"dev.title", WS_CHILD});
    register_window_class(instance);
    const int dpi = static_cast<int>(GetDpiForSystem());
    HWND window =
        CreateWindowExW(0, L"VarnokDeveloper", vk::ui::tr("dev.title").c_str(), WS_OVERLAPPEDWINDOW,
                        CW_USEDEFAULT, CW_USEDEFAULT, MulDiv(820, dpi, 96), MulDiv(700, dpi, 96),
                        nullptr, nullptr, instance, nullptr);
    if (!window) {
        return 1;
    }
    write_form(initial_form(options));
    selectTab(options.settings.area);
    ShowWindow(window, g_state.autoMode ? SW_SHOWMINNOACTIVE : showCommand);
    if (options.inspectAtStart) {
        runInspection(options.settings.inspecionar);
    }
    if (g_state.autoMode) {
        PostMessageW(window, WM_COMMAND, options.exportJob ? 114 : 126, 0);
    }

    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        if (!IsDialogMessageW(window, &message)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
    return g_state.exitCode;
}

} // namespace
} // namespace vk::developer

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int showCommand) {
    // Wine makes every process per-monitor aware already and fails this call; the
    // manifest asks for the same, so a failure changes nothing.
    SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_STANDARD_CLASSES | ICC_PROGRESS_CLASS |
                                                        ICC_TAB_CLASSES | ICC_LISTVIEW_CLASSES};
    InitCommonControlsEx(&controls);

    const int exitCode = vk::developer::run(instance, showCommand);

    vk::developer::DeveloperState& state = vk::developer::g_state;
    if (state.worker.joinable()) {
        state.worker.join();
    }
    vk::ui::delete_ui_font();
    if (SUCCEEDED(com)) {
        CoUninitialize();
    }
    return exitCode;
}
