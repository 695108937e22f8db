// The developer window's jobs: the form checks, the question before a build replaces a
// folder, the worker thread and the messages it posts, and the end of a job.
#include "developer/developer_window.h"

#include "builder/build.h"
#include "builder/install.h"
#include "foundation/text.h"
#include "gui/localisation.h"
#include "gui/poster_win32.h"
#include "gui/window_helpers.h"

#include <commctrl.h>

#include <memory>
#include <system_error>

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

void workerMain(std::unique_ptr<vk::builder::Request> request, HWND window) {
    vk::ui::WindowPoster poster(window);
    workerThreadBody(*request, poster, &g_state.cancel, vk::builder::build);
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
    try {
        g_state.worker =
            std::thread(workerMain, std::make_unique<vk::builder::Request>(std::move(request)),
                        g_state.mainWindow);
    } catch (const std::system_error& error) {
        // No thread, no job: end it at once as a failure of its first step, so the
        // window is usable again and --auto ends with 1.
        auto result = std::make_unique<vk::builder::Result>();
        result->errorKind = vk::builder::ErrorKind::Other;
        result->message = std::string("nao foi possivel iniciar a tarefa: ") + error.what();
        onBuildFinished(reinterpret_cast<LPARAM>(result.release()));
    }
}

void appendLogLine(const std::wstring& line) {
    HWND log = control(LogBox);
    const std::size_t trim = log_trim_count(static_cast<std::size_t>(GetWindowTextLengthW(log)));
    if (trim > 0) {
        SendMessageW(log, EM_SETSEL, 0, static_cast<LPARAM>(trim));
        SendMessageW(log, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(L""));
    }
    const int end = GetWindowTextLengthW(log);
    SendMessageW(log, EM_SETSEL, static_cast<WPARAM>(end), end);
    const std::wstring text = line + L"\r\n";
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
}

void onLogLine(LPARAM payload) {
    const std::unique_ptr<std::wstring> line(reinterpret_cast<std::wstring*>(payload));
    appendLogLine(*line);
}

void onProgress(LPARAM payload) {
    const std::unique_ptr<ProgressMessage> report(reinterpret_cast<ProgressMessage*>(payload));
    SendMessageW(control(ProgressBar), PBM_SETPOS, progress_position(report->fraction), 0);
    const auto step = static_cast<vk::builder::Step>(report->step);
    if (step_ends_cancelling(step)) {
        EnableWindow(control(CancelButton), FALSE);
    }
    if (!g_state.cancel.load()) {
        setStatus(progress_status(step, report->fraction, report->text));
    }
}

void onBuildFinished(LPARAM payload) {
    const std::unique_ptr<vk::builder::Result> result(
        reinterpret_cast<vk::builder::Result*>(payload));
    g_state.lastResult = *result;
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
        show_box(*end.box, false);
    }
    if (end.saveSettings) {
        saveSettings();
    }
    if (quiet) {
        DestroyWindow(g_state.mainWindow);
    }
}

} // namespace vk::developer
