// VarnokDeveloper's entry: prepares the process, reads builder.ini and the command
// line, chooses the language, checks the source kit, creates the window, starts what
// the options ask for and runs the message loop.
#include "developer/developer_window.h"

#include "builder/kit_check.h"
#include "developer/developer_options.h"
#include "developer/developer_settings.h"
#include "foundation/process.h"
#include "foundation/text.h"
#include "gui/app_shell.h"
#include "gui/known_folders.h"
#include "gui/localisation.h"
#include "gui/window_helpers.h"

#include <commctrl.h>

#include <string>
#include <vector>

namespace vk::developer {
namespace {

// The words after the program's own name.
std::vector<std::wstring> command_words() {
    // The first word is the program's own name; an empty split leaves the list empty.
    std::vector<std::wstring> words = split_command_line(GetCommandLineW());
    if (!words.empty()) {
        words.erase(words.begin());
    }
    return words;
}

// The language is set before the kit check, so the error box already uses the chosen language.
int run(HINSTANCE instance, int showCommand) {
    g_state.settingsFile = settingsPath(vk::ui::local_app_data_folder());
    const DeveloperSettings saved = loadSettings(g_state.settingsFile);
    StartOptions options =
        read_options(command_words(), saved, wide_from_path(vk::default_kit_dir()));
    // Copied into `g_state`, which the window code reads.
    g_state.kit = options.kit;
    g_state.sdl3 = options.sdl3;
    g_state.autoMode = options.autoMode;
    g_state.languageForced = options.languageForced;
    vk::ui::set_language(
        vk::ui::choose_language(requested_language(options), vk::ui::preferred_ui_languages()));

    // Runs after the options are applied, so only folders left empty by both the saved settings
    // and the command line get defaults.
    apply_default_folders(options.settings, vk::ui::documents_folder());

    const std::string kitError = vk::builder::check_source_kit(
        path_from_wide(g_state.kit), path_from_wide(sdl3_for_check(options)));
    // On a failed kit check the program exits with 1 before any window exists; in auto mode it
    // shows no message.
    if (!kitError.empty()) {
        if (!g_state.autoMode) {
            MessageBoxW(nullptr,
                        vk::ui::tr_format("dev.msg.kit_missing", {from_utf8(kitError)}).c_str(),
                        vk::ui::tr("dev.title").c_str(), MB_ICONERROR);
        }
        return 1;
    }

    vk::ui::register_program({"dev.title", WS_CHILD});
    vk::ui::register_main_class(instance, L"VarnokDeveloper", developerWindowProc);
    HWND window =
        vk::ui::create_main_window(instance, L"VarnokDeveloper", vk::ui::tr("dev.title"), 820, 700);
    if (!window) {
        return 1;
    }
    // The form is filled only after the window and its controls exist.
    write_form(initial_form(options));
    selectTab(options.settings.area);
    // In auto mode the window starts minimised and does not take the focus.
    ShowWindow(window, g_state.autoMode ? SW_SHOWMINNOACTIVE : showCommand);
    if (options.inspectAtStart) {
        runInspection(options.settings.inspecionar);
    }
    if (g_state.autoMode) {
        // 114 and 126 are the ids of ExpRun and BldRun in the control table. Posting the message
        // makes the job start from inside the message loop, as a click would.
        PostMessageW(window, WM_COMMAND, options.exportJob ? 114 : 126, 0);
    }

    vk::ui::run_message_loop();
    return g_state.exitCode;
}

} // namespace
} // namespace vk::developer

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int showCommand) {
    const vk::ui::ProgramShell shell(ICC_STANDARD_CLASSES | ICC_PROGRESS_CLASS | ICC_TAB_CLASSES |
                                     ICC_LISTVIEW_CLASSES);
    const int exitCode = vk::developer::run(instance, showCommand);
    // The shell's end deletes the font and leaves COM after the worker has ended.
    vk::developer::DeveloperState& state = vk::developer::g_state;
    // A job may still be running when the loop ends; join waits for it before the shell's end
    // runs.
    if (state.worker.joinable()) {
        state.worker.join();
    }
    return exitCode;
}
