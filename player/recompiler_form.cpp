/*
 * Turns the form's values into a builder Request and decides, without touching any window, what
 * the window shows: the confirmation questions, what a progress report changes, the status line's
 * text and how a build ends. All text comes from translation keys through tr and tr_format, so
 * each result follows the current language. endOfBuild picks one of three outcomes (success,
 * cancelled or failed), with exit codes 0, 3 and 1.
 */
#include "player/recompiler_form.h"

#include "foundation/text.h"
#include "gui/localisation.h"
#include "gui/progress.h"

#include <iterator>

namespace vk::player {

namespace fs = std::filesystem;
using vk::builder::Step;

vk::builder::Request makeRequest(const FormValues& form) {
    vk::builder::Request r;
    r.disc1 = vk::path_from_wide(form.disc1);
    r.disc2 = vk::path_from_wide(form.disc2);
    r.out = vk::path_from_wide(form.out);
    r.kit = form.kit;
    r.sdl3 = form.sdl3;
    r.portableSaves = form.portable;
    return r;
}

bool requestComplete(const vk::builder::Request& r) {
    // Only the two images and the folder are checked; kit and sdl3 are not, so an empty kit still
    // counts as complete here.
    return !r.disc1.empty() && !r.disc2.empty() && !r.out.empty();
}

std::vector<Question> installQuestions(const vk::builder::InstallTargetState& target, bool portable,
                                       bool autoMode) {
    // A missing or empty folder needs no question, and under --auto no box may appear, so in both
    // cases the build goes ahead without asking.
    if (!target.non_empty_dir || autoMode) {
        return {};
    }
    // Each message gets the same two arguments in this order: the target folder first, then
    // target.previous.
    const std::vector<std::wstring> folders = {vk::wide_from_path(target.dir),
                                               vk::wide_from_path(target.previous)};
    // A folder without the installation marker gets a single warning question and no
    // saves-location question.
    if (!target.has_marker) {
        return {{vk::ui::tr_format("msg.foreign", folders), BoxIcon::Warning}};
    }
    std::vector<Question> questions = {
        {vk::ui::tr_format("msg.existing", folders), BoxIcon::Question}};
    // Example: a marked installation with portable saves and the checkbox unchecked gives two
    // questions, "msg.existing" and then "msg.mode_change" with the portable location's text first
    // and the documents location's text second.
    if (target.portable_saves != portable) {
        auto location = [](bool isPortable) {
            return vk::ui::tr(isPortable ? "loc.portable" : "loc.documents");
        };
        questions.push_back({vk::ui::tr_format("msg.mode_change", {location(target.portable_saves),
                                                                   location(portable)}),
                             BoxIcon::Warning});
    }
    return questions;
}

const char* errorKindKey(int kind) {
    static const char* const keys[] = {
        "",                   // 0 none
        "status.cancelled",   // 1
        "err.missing_input",  // 2
        "err.disc_not_found", // 3
        "err.invalid_disc",   // 4
        "err.no_space",       // 5
        "err.no_permission",  // 6
        "err.path_too_long",  // 7
        "err.busy",           // 8
        "err.toolchain",      // 9
        "err.data",           // 10
        "err.build",          // 11
        "err.verify",         // 12
        "err.install",        // 13
        "err.other",          // 14
    };
    // keys holds 15 entries (0 to 14), so -1 or 15 both come back as "err.other" instead of
    // reading outside the table.
    if (kind < 0 || kind >= static_cast<int>(std::size(keys))) {
        return "err.other";
    }
    return keys[kind];
}

ProgressUpdate progressUpdate(const RecompileProgress& progress, bool cancelling) {
    ProgressUpdate u;
    u.bar = vk::ui::progress_bar_position(progress.fraction);
    // Only a report for the Install step sets this flag. The window acts only when it is true, so
    // once Cancel is disabled it stays disabled for the rest of that build.
    u.disableCancel = progress.step == static_cast<std::int32_t>(Step::Install);
    u.showStep = !cancelling;
    u.stepKey = vk::ui::step_key(static_cast<Step>(progress.step));
    u.percent = vk::ui::progress_percent(progress.fraction);
    return u;
}

std::wstring statusLineText(const std::string& statusKey,
                            const std::vector<std::wstring>& statusArgs, const std::string& stepKey,
                            int percent) {
    // Example: percent 42 with stepKey "step.validate" is formatted with "42" and the translated
    // step name; the stored statusArgs are ignored for this key.
    if (statusKey == "status.progress") {
        return vk::ui::tr_format(statusKey, {std::to_wstring(percent), vk::ui::tr(stepKey)});
    }
    if (statusKey == "status.failed") {
        return vk::ui::tr_format(statusKey, {vk::ui::tr(stepKey)});
    }
    return vk::ui::tr_format(statusKey, statusArgs);
}

EndOfBuild endOfBuild(const vk::builder::Result& r) {
    EndOfBuild e;
    if (r.ok) {
        e.exitCode = 0;
        // 1000 is the top of the progress bar's range, so a finished build shows a full bar.
        e.bar = 1000;
        e.statusKey = "status.done";
        e.statusArgs = {vk::wide_from_path(r.installDir)};
        e.text = vk::ui::tr_format("msg.success", {vk::wide_from_path(r.installDir)});
        e.icon = BoxIcon::Information;
        // A non-empty warning adds a note that points to the log and turns the box into a warning;
        // the exit code stays 0.
        if (!r.warning.empty()) {
            e.text +=
                vk::ui::tr_format("msg.previous_not_archived", {vk::wide_from_path(r.logPath)});
            e.icon = BoxIcon::Warning;
        }
        return e;
    }
    // -1 leaves the bar where the last progress report put it, both for a cancelled build and for
    // a failed one.
    e.bar = -1;
    if (r.cancelled) {
        // stepKey stays empty, so the step already shown is kept, and the box shows the same
        // translated text as the status line.
        e.exitCode = 3;
        e.statusKey = "status.cancelled";
        e.text = vk::ui::tr("status.cancelled");
        e.icon = BoxIcon::Information;
        return e;
    }
    e.exitCode = 1;
    e.statusKey = "status.failed";
    // The failing step replaces the step shown, so "status.failed" names the step where the build
    // stopped.
    e.stepKey = vk::ui::step_key(r.step);
    e.text = vk::ui::tr(errorKindKey(r.errorKind));
    // The usual footer promises that no previous installation was changed; after a
    // swap that could not put the previous installation back, say where it is instead.
    if (r.previousMovedTo.empty()) {
        e.text += vk::ui::tr_format("err.footer", {vk::wide_from_path(r.logPath)});
    } else {
        e.text += vk::ui::tr_format("err.footer_moved", {vk::wide_from_path(r.logPath),
                                                         vk::wide_from_path(r.previousMovedTo)});
    }
    e.icon = BoxIcon::Error;
    return e;
}

} // namespace vk::player
