/*
 * Turns the developer form's fields into build requests and checks them, and turns a job's state
 * and result into records the window applies: enablings, the question before replacing a folder,
 * status lines and boxes, with texts kept as table keys and arguments until rendered.
 */
#include "developer/developer_form.h"

#include "foundation/text.h"
#include "gui/localisation.h"
#include "gui/progress.h"

namespace vk::developer {

namespace fs = std::filesystem;
using vk::builder::Request;
using vk::builder::Result;
using vk::builder::Step;

namespace {

void set_kit(Request& request, const KitFolders& kit) {
    request.kit = path_from_wide(kit.kit);
    request.sdl3 = path_from_wide(kit.sdl3);
}

} // namespace

// exportOnly is always set and the resources folder becomes out; type and clean keep Request's
// defaults.
Request export_request(const FormFields& form, const KitFolders& kit) {
    Request request;
    request.disc1 = path_from_wide(form.exportDisc1);
    request.disc2 = path_from_wide(form.exportDisc2);
    request.out = path_from_wide(form.exportResources);
    request.projectDir = path_from_wide(form.exportProject);
    request.exportOnly = true;
    set_kit(request, kit);
    return request;
}

bool export_complete(const Request& request) {
    return !request.disc1.empty() && !request.disc2.empty() && !request.out.empty() &&
           !request.projectDir.empty();
}

Request build_request(const FormFields& form, const KitFolders& kit) {
    Request request;
    request.disc1 = path_from_wide(form.buildDisc1);
    request.disc2 = path_from_wide(form.buildDisc2);
    request.out = path_from_wide(form.buildOut);
    // A project becomes fromProject, which lets build_complete accept a request with no discs.
    if (!form.buildProject.empty()) {
        request.fromProject = path_from_wide(form.buildProject);
    }
    request.buildType = form.debug ? "Debug" : "Release";
    request.clean = form.clean;
    set_kit(request, kit);
    return request;
}

// E.g. a project with no discs passes both checks and then needs only out; disc1 without disc2
// fails the second check.
bool build_complete(const Request& request) {
    if (request.disc1.empty() && request.fromProject.empty()) {
        return false;
    }
    if (request.disc1.empty() != request.disc2.empty()) {
        return false;
    }
    return !request.out.empty();
}

// The open and play buttons light only after a successful job, each according to whether the
// result filled projectDir or exePath.
Enabling enabling_for(bool busy, const Result& last) {
    Enabling on;
    on.inputs = !busy;
    on.tabs = !busy;
    on.cancel = busy;
    if (!busy && last.ok) {
        on.openProject = !last.projectDir.empty();
        on.openFolder = !last.exePath.empty();
        on.play = !last.exePath.empty();
    }
    return on;
}

std::optional<Box> confirmation_for(const vk::builder::InstallTargetState& target,
                                    const std::wstring& out, bool autoMode) {
    if (!target.non_empty_dir || autoMode) {
        return std::nullopt;
    }
    // The message names out/Varnok and out/Varnok.anterior; a folder with the marker gets the
    // Question box, and any other non-empty folder gets the Warning one.
    const fs::path base = path_from_wide(out);
    std::vector<std::wstring> args{wide_from_path(base / "Varnok"),
                                   wide_from_path(base / "Varnok.anterior")};
    if (target.has_marker) {
        return Box{{"msg.existing", std::move(args)}, BoxIcon::Question};
    }
    return Box{{"msg.foreign", std::move(args)}, BoxIcon::Warning};
}

// The step name stays a key, looked up at render time: percent 42 and detail X give the arguments
// "42" and, once rendered, the step's name followed by ": X".
Text progress_status(Step step, double fraction, const std::wstring& detail) {
    const int percent = vk::ui::progress_percent(fraction);
    return {"dev.status.progress",
            {std::to_wstring(percent), L": " + detail},
            {"", vk::ui::step_key(step)}};
}

unsigned progress_position(double fraction) {
    return static_cast<unsigned>(vk::ui::progress_bar_position(fraction));
}

// Only Install matches; the window disables Cancel on seeing it, and the button stays off until
// setBusy runs again.
bool step_ends_cancelling(Step step) {
    return step == Step::Install;
}

std::vector<std::wstring> rendered_args(const Text& text) {
    std::vector<std::wstring> args = text.args;
    for (std::size_t i = 0; i < args.size() && i < text.argKeys.size(); ++i) {
        if (!text.argKeys[i].empty()) {
            args[i] = vk::ui::tr(text.argKeys[i]) + args[i];
        }
    }
    return args;
}

std::wstring render(const Text& text) {
    return vk::ui::tr_format(text.key, rendered_args(text));
}

JobEnd job_end(const Result& result, int jobKind, bool quiet, const std::wstring& resourcesField) {
    JobEnd end;
    if (result.ok) {
        end.exitCode = 0;
        end.saveSettings = true;
        // An export passes its project folder and the Export resources field on to the Build
        // area's fields, so a build can follow it.
        if (jobKind != ExportArea) {
            end.status = {"dev.status.done", {}};
            if (!quiet) {
                end.box = Box{{"dev.msg.done", {wide_from_path(result.installDir)}},
                              BoxIcon::Information};
            }
        } else {
            const std::wstring project = wide_from_path(result.projectDir);
            end.status = {"dev.status.exported", {project}};
            end.buildProject = project;
            end.buildOut = resourcesField;
            if (!quiet) {
                end.box =
                    Box{{"dev.msg.exported", {project, resourcesField}}, BoxIcon::Information};
            }
        }
        return end;
    }
    end.exitCode = result.cancelled ? 3 : 1;
    // The failed status has one empty argument keyed by the step, so it renders as the step's name
    // in the current language.
    end.status = result.cancelled
                     ? Text{"status.cancelled", {}, {}}
                     : Text{"dev.status.failed", {L""}, {vk::ui::step_key(result.step)}};
    if (!quiet) {
        const bool moved = !result.previousMovedTo.empty();
        // A moved previous installation adds its location as a fourth argument, for the
        // failed_moved text.
        Text text{moved ? "dev.msg.failed_moved" : "dev.msg.failed",
                  {render(end.status), from_utf8(result.message), wide_from_path(result.logPath)}};
        if (moved) {
            text.args.push_back(wide_from_path(result.previousMovedTo));
        }
        end.box = Box{std::move(text), result.cancelled ? BoxIcon::Information : BoxIcon::Error};
    }
    return end;
}

} // namespace vk::developer
