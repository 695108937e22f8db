/*
 * Runs the Windows recompiler program from start to exit. It fills in defaults for the build and
 * poster seams, reads the command line and the saved ini into a startup form, picks the UI
 * language, and checks the source kit before any window exists. It then creates the main window,
 * fills its controls, and runs the message loop. The global g_recompiler carries the seams, paths,
 * mode and worker thread to the rest of the program. In auto mode no error box is shown, the
 * window starts minimised and a build command is posted.
 */
#include "player/recompiler_app_win32.h"

#include "builder/build.h"
#include "builder/kit_check.h"
#include "foundation/file_util.h"
#include "foundation/process.h"
#include "gui/app_shell.h"
#include "gui/known_folders.h"
#include "gui/localisation.h"
#include "gui/poster_win32.h"
#include "gui/window_helpers.h"
#include "player/recompiler_form.h"
#include "player/recompiler_options.h"
#include "player/recompiler_startup.h"

#include <commctrl.h>

namespace vk::player {

namespace {

// The language combo is selected by index into vk::ui::languages(), so its items must be in that
// same order; if the current language is not in the list, the selection is left unchanged.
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
    // Empty seams fall back to the real build and a window poster, so callers need only supply the
    // ones they replace.
    if (!s.seams.build) {
        s.seams.build = vk::builder::build;
    }
    if (!s.seams.poster) {
        s.seams.poster = [](HWND window) { return std::make_unique<vk::ui::WindowPoster>(window); };
    }

    const vk::ui::ProgramShell shell(ICC_STANDARD_CLASSES | ICC_WIN95_CLASSES);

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

    // With no SDL3 folder given, the kit's own third_party/SDL3 is checked.
    const std::filesystem::path sdl3 = s.sdl3.empty() ? s.kit / "third_party" / "SDL3" : s.sdl3;
    // Any non-empty text from check_source_kit counts as a problem, and the run ends with 1 before
    // a window is registered.
    if (!vk::builder::check_source_kit(s.kit, sdl3).empty()) {
        if (!s.autoMode) {
            MessageBoxW(nullptr, vk::ui::tr("msg.kit_missing").c_str(),
                        vk::ui::tr("app.title").c_str(), MB_ICONERROR);
        }
        return 1;
    }

    vk::ui::register_program({"app.title", WS_CHILD | WS_VISIBLE});
    if (!vk::ui::register_main_class(instance, L"VarnokRecompiler", recompilerWindowProc)) {
        return 1;
    }
    HWND window = vk::ui::create_main_window(instance, L"VarnokRecompiler", L"", 680, 500);
    if (window == nullptr) {
        return 1;
    }
    fillForm(form);
    applyRecompilerTexts();
    ShowWindow(window, s.autoMode ? SW_SHOWMINNOACTIVE : showCommand);
    // The build starts through the normal path once the loop runs.
    if (s.autoMode && !PostMessageW(window, WM_COMMAND, kIdBuild, 0)) {
        // When posting fails, the build is started directly so auto mode still builds.
        startBuild();
    }

    vk::ui::run_message_loop();
    // The shell's end deletes the font and leaves COM after the worker has ended.
    if (s.worker.joinable()) {
        s.worker.join();
    }
    // The exit code is whatever the run stored in the shared state, read only after the worker has
    // been joined.
    return s.exitCode;
}

} // namespace vk::player
