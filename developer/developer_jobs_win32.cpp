// The developer window's jobs: the form checks, the question before a build replaces a
// folder, the worker thread and the messages it posts, and the end of a job.
#include "developer/developer_window.h"

#include "builder/build.h"
#include "builder/install.h"
#include "foundation/text.h"
#include "gui/job_worker.h"
#include "gui/keyboard_focus.h"
#include "gui/localisation.h"
#include "gui/poster_win32.h"
#include "gui/window_helpers.h"

#include <commctrl.h>

#include <chrono>
#include <memory>

namespace vk::developer {

namespace {

// The inputs a running job disables, besides the tabs.
const Row kJobInputs[] = {
    LangCombo,     ExpDisc,          ExpDiscBrowse,  ExpDisc2,           ExpDisc2Browse,
    ExpProject,    ExpProjectBrowse, ExpResources,   ExpResourcesBrowse, ExpRun,
    BldProject,    BldProjectBrowse, BldOut,         BldOutBrowse,       BldDisc,
    BldDiscBrowse, BldDisc2,         BldDisc2Browse, BldTypeCombo,       BldClean,
    BldRun,        InspRun,
};

KitFolders kit_folders() {
    return {g_state.kit, g_state.sdl3};
}

// Under --auto an incomplete form ends the program with 2 and shows nothing.
void form_incomplete(const char* key) {
    if (g_state.autoMode) {
        g_state.exitCode = 2;
        DestroyWindow(g_state.mainWindow);
        return;
    }
    vk::ui::show_message(vk::ui::tr(key), MB_ICONWARNING);
}

bool confirmExistingInstall(const std::wstring& out) {
    const vk::builder::InstallTargetState target =
        vk::builder::inspect_install_target(path_from_wide(out), L"Varnok");
    const std::optional<Box> question = confirmation_for(target, out, g_state.autoMode);
    return !question || show_box(*question, true) == IDYES;
}

void workerMain(const vk::builder::Request& request, HWND window) {
    vk::ui::WindowPoster poster(window);
    workerThreadBody(request, poster, g_state.logFeed, &g_state.cancel, vk::builder::build);
}

void runWorker(vk::builder::Request request) {
    saveSettings();
    set_control_text(LogBox, L"");
    SendMessageW(control(ProgressBar), PBM_SETPOS, 0, 0);
    g_state.cancel.exchange(false);
    g_state.lastResult = {};
    g_state.jobKind = g_state.area;
    setBusy(true);
    if (g_state.worker.joinable()) {
        g_state.worker.join();
    }
    auto job = std::make_shared<vk::builder::Request>(std::move(request));
    const std::optional<vk::builder::Result> notStarted = vk::ui::start_worker(
        g_state.worker, [job, window = g_state.mainWindow] { workerMain(*job, window); });
    if (notStarted) {
        // No thread, no job: it ends at once as a failure, so the window is usable
        // again and --auto ends with 1.
        onBuildFinished(reinterpret_cast<LPARAM>(new vk::builder::Result(*notStarted)));
    }
}

// Everything the feed holds goes into the view in one append; the oldest text goes
// first when the view would hold more than it keeps.
void updateLogView() {
    const std::wstring text = g_state.logFeed.take(LogFeed::Clock::now());
    if (text.empty()) {
        return;
    }
    HWND log = control(LogBox);
    const auto length = static_cast<std::size_t>(GetWindowTextLengthW(log));
    const std::size_t trim = log_trim_count(length, text.size());
    if (trim > 0) {
        SendMessageW(log, EM_SETSEL, 0, static_cast<LPARAM>(trim));
        SendMessageW(log, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(L""));
    }
    const int end = GetWindowTextLengthW(log);
    SendMessageW(log, EM_SETSEL, static_cast<WPARAM>(end), end);
    SendMessageW(log, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(text.c_str()));
}

} // namespace

void startExportTab() {
    const vk::builder::Request request = export_request(read_form(), kit_folders());
    if (!export_complete(request)) {
        form_incomplete("dev.msg.missing_export");
        return;
    }
    runWorker(request);
}

void startBuildTab() {
    const FormFields form = read_form();
    const vk::builder::Request request = build_request(form, kit_folders());
    if (!build_complete(request)) {
        form_incomplete("dev.msg.missing_build");
        return;
    }
    if (confirmExistingInstall(form.buildOut)) {
        runWorker(request);
    }
}

void cancelJob() {
    g_state.cancel.exchange(true);
    setStatus({"status.cancelling", {}, {}});
}

void setBusy(bool busy) {
    g_state.busy = busy;
    const Enabling on = enabling_for(busy, g_state.lastResult);
    for (Row row : kJobInputs) {
        EnableWindow(control(row), on.inputs);
    }
    EnableWindow(control(Tabs), on.tabs);
    EnableWindow(control(CancelButton), on.cancel);
    EnableWindow(control(ExpOpenProject), on.openProject);
    EnableWindow(control(BldOpenFolder), on.openFolder);
    EnableWindow(control(BldPlay), on.play);
    vk::ui::keep_keyboard_focus(g_state.mainWindow,
                                busy ? control(CancelButton) : control(run_button(g_state.area)));
}

void onLogText() {
    const auto wait = g_state.logFeed.waitBeforeUpdate(LogFeed::Clock::now());
    if (wait > LogFeed::Clock::duration::zero()) {
        // The notice stays outstanding until the timer's update, so the worker posts
        // no other meanwhile.
        const auto ms = std::chrono::ceil<std::chrono::milliseconds>(wait).count();
        if (SetTimer(g_state.mainWindow, kLogTimer, static_cast<UINT>(ms), nullptr) != 0) {
            return;
        }
    }
    updateLogView();
}

void onLogTimer() {
    KillTimer(g_state.mainWindow, kLogTimer);
    updateLogView();
}

void onProgress(LPARAM payload) {
    const std::unique_ptr<ProgressMessage> report(reinterpret_cast<ProgressMessage*>(payload));
    SendMessageW(control(ProgressBar), PBM_SETPOS, progress_position(report->fraction), 0);
    const auto step = static_cast<vk::builder::Step>(report->step);
    if (step_ends_cancelling(step)) {
        EnableWindow(control(CancelButton), FALSE);
        vk::ui::keep_keyboard_focus(g_state.mainWindow, nullptr);
    }
    if (!g_state.cancel.load()) {
        setStatus(progress_status(step, report->fraction, report->text));
    }
}

void onBuildFinished(LPARAM payload) {
    const std::unique_ptr<vk::builder::Result> result(
        reinterpret_cast<vk::builder::Result*>(payload));
    g_state.lastResult = *result;
    // The job's last lines came before its result: the view shows them before the
    // window says how it ended.
    KillTimer(g_state.mainWindow, kLogTimer);
    updateLogView();
    if (g_state.worker.joinable()) {
        g_state.worker.join();
    }
    setBusy(false);
    const bool quiet = g_state.autoMode || g_state.closeWhenDone;
    const JobEnd end = job_end(*result, g_state.jobKind, quiet, control_text(ExpResources));
    if (result->ok) {
        SendMessageW(control(ProgressBar), PBM_SETPOS, 1000, 0);
    }
    g_state.exitCode = end.exitCode;
    setStatus(end.status);
    if (end.buildProject) {
        set_control_text(BldProject, *end.buildProject);
    }
    if (end.buildOut) {
        set_control_text(BldOut, *end.buildOut);
    }
    if (end.box) {
        g_state.closeGuard.showOrKeep([box = *end.box] { show_box(box, false); });
    }
    if (end.saveSettings) {
        saveSettings();
    }
    if (quiet) {
        DestroyWindow(g_state.mainWindow);
    }
}

} // namespace vk::developer
