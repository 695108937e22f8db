// The player's build protocol: the form becomes a Request, the user is asked before an
// existing folder is replaced, the worker runs the job and posts its news, and the end
// of the build shows a status line, a message box and sets the exit code.
#include "player/recompiler_window_win32.h"

#include "builder/install.h"
#include "gui/app_shell.h"
#include "gui/job_worker.h"
#include "gui/keyboard_focus.h"
#include "gui/localisation.h"
#include "gui/window_helpers.h"
#include "player/recompiler_form.h"

#include <commctrl.h>

namespace vk::player {

namespace {

// S is a short name for g_recompiler, the window state that the window code and these build
// handlers share.
RecompilerState& S = g_recompiler;

// Field texts and the checkbox are read from the controls each time; kit and sdl3 come from the
// state because no control holds them.
FormValues formValues() {
    return {windowText(S.disc),
            windowText(S.disc2),
            windowText(S.out),
            SendMessageW(S.portable, BM_GETCHECK, 0, 0) == BST_CHECKED,
            S.kit,
            S.sdl3};
}

} // namespace

// Asks the questions one by one and stops at the first answer that is not Yes. Under auto mode the
// list is empty, so this returns true without showing a box.
bool confirmInstallFolder(const std::filesystem::path& folder, bool portable) {
    const vk::builder::InstallTargetState target =
        vk::builder::inspect_install_target(folder, L"Varnok");
    for (const Question& q : installQuestions(target, portable, S.autoMode)) {
        if (vk::ui::show_message(q.text, vk::ui::message_box_icon(q.icon) | MB_YESNO) != IDYES) {
            return false;
        }
    }
    return true;
}

void startBuild() {
    const FormValues form = formValues();
    const vk::builder::Request request = makeRequest(form);
    // With an incomplete form, --auto closes the window with exit code 2 instead of showing the
    // warning box.
    if (!requestComplete(request)) {
        if (S.autoMode) {
            S.exitCode = 2;
            DestroyWindow(S.mainWindow);
        } else {
            vk::ui::show_message(vk::ui::tr("msg.missing_input"), MB_ICONWARNING);
        }
        return;
    }
    if (!confirmInstallFolder(request.out, form.portable)) {
        return;
    }
    // A language forced by --idioma is not saved here. Otherwise the form and the current language
    // are written before each build starts.
    if (!S.languageForced) {
        saveRecompilerIni(recompilerIniPath(), readFormSettings());
    }
    SendMessageW(S.progress, PBM_SETPOS, 0, 0);
    // The cancel flag, the last result and the status are reset before the worker starts, so a
    // cancel request left over from an earlier build does not carry into this one.
    S.cancel.exchange(false);
    S.lastResult = vk::builder::Result{};
    setRunning(true);
    S.stepKey = "step.validate";
    S.percent = 0;
    updateStatus("status.progress", {});
    // An earlier worker thread that has ended but was not joined is joined here, before S.worker
    // is handed to start_worker again.
    if (S.worker.joinable()) {
        S.worker.join();
    }
    std::shared_ptr<vk::ui::Poster> poster = S.seams.poster(S.mainWindow);
    const std::optional<vk::builder::Result> notStarted =
        vk::ui::start_worker(S.worker, [request, poster, build = S.seams.build] {
            buildThreadBody(request, *poster, &S.cancel, build);
        });
    // When the thread could not be started, start_worker returns a Result. It goes through the
    // same end-of-build path as a posted result, as a heap copy that onRecompileFinished takes
    // ownership of.
    if (notStarted) {
        onRecompileFinished(new vk::builder::Result(*notStarted));
    }
}

void cancelRecompile() {
    if (!S.running) {
        return;
    }
    // This only raises the flag. The worker, which was given &S.cancel, is the one that stops and
    // finishes with its own result.
    S.cancel.exchange(true);
    updateStatus("status.cancelling", {});
}

void onRecompileProgress(RecompileProgress* payload) {
    // The payload arrives as a heap object through the window message; holding it here frees it on
    // every path out of this function.
    const std::unique_ptr<RecompileProgress> owned(payload);
    const ProgressUpdate u = progressUpdate(*owned, S.cancel.load());
    SendMessageW(S.progress, PBM_SETPOS, static_cast<WPARAM>(u.bar), 0);
    // Once the Install step is reported, Cancel is disabled and keyboard focus is moved away from
    // it. Esc is also refused from then on, because onCommand checks whether Cancel is enabled.
    if (u.disableCancel) {
        EnableWindow(S.cancelButton, FALSE);
        vk::ui::keep_keyboard_focus(S.mainWindow, nullptr);
    }
    // While a cancel is pending, showStep is false, so the status keeps "status.cancelling" while
    // the bar still moves.
    if (u.showStep) {
        S.stepKey = u.stepKey;
        S.percent = u.percent;
        updateStatus("status.progress", {});
    }
}

void onRecompileFinished(vk::builder::Result* payload) {
    const std::unique_ptr<vk::builder::Result> owned(payload);
    S.lastResult = *owned;
    // The worker has posted its final message, so joining here ends the thread before setRunning
    // re-enables the form.
    if (S.worker.joinable()) {
        S.worker.join();
    }
    setRunning(false);
    // Under --auto, or after the user asked to close during a build, no box is shown. The window
    // is destroyed with S.exitCode already set.
    const bool quiet = S.autoMode || S.closeRequested;
    const EndOfBuild end = endOfBuild(*owned);
    if (end.bar >= 0) {
        SendMessageW(S.progress, PBM_SETPOS, static_cast<WPARAM>(end.bar), 0);
    }
    if (!end.stepKey.empty()) {
        S.stepKey = end.stepKey;
    }
    S.exitCode = end.exitCode;
    updateStatus(end.statusKey, end.statusArgs);
    if (quiet) {
        DestroyWindow(S.mainWindow);
        return;
    }
    S.closeGuard.showOrKeep([text = end.text, icon = end.icon] {
        vk::ui::show_message(text, vk::ui::message_box_icon(icon));
    });
}

} // namespace vk::player
