/*
 * Tests the pure logic behind the developer window: how form fields become export and build
 * requests, when a request is complete, which controls a busy flag and last result enable, which
 * box is shown before a build, how progress is shown as text and bar position, and what a finished
 * job reports. Every test starts in en-US. Texts are checked through render, which resolves a key
 * and its arguments in the current language. So a Text kept from one language renders whole in
 * another.
 */
#include "developer/developer_form.h"

#include "foundation/text.h"
#include "gui/localisation.h"

#include <gtest/gtest.h>

namespace vk::developer {
namespace {

namespace fs = std::filesystem;
using vk::builder::Result;
using vk::builder::Step;

class DeveloperForm : public ::testing::Test {
  protected:
    void SetUp() override { vk::ui::set_language("en-US"); }
    // Several tests switch to pt-BR, so resetting here keeps the next test's English expectations
    // from failing.
    void TearDown() override { vk::ui::set_language("en-US"); }
};

// Each export and build path gets a distinct value, so an assertion shows exactly which field a
// request took.
FormFields full_form() {
    FormFields f;
    f.exportDisc1 = L"e1.cdi";
    f.exportDisc2 = L"e2.cdi";
    f.exportProject = L"eproj";
    f.exportResources = L"eres";
    f.buildProject = L"bproj";
    f.buildOut = L"bout";
    f.buildDisc1 = L"b1.cdi";
    f.buildDisc2 = L"b2.cdi";
    return f;
}

TEST_F(DeveloperForm, ExportRequestTakesTheExportFields) {
    // The braced pair after the fields supplies the kit and SDL paths, which land in r.kit and
    // r.sdl3.
    const vk::builder::Request r = export_request(full_form(), {L"kit", L"sdl"});
    EXPECT_EQ(r.disc1, fs::path("e1.cdi"));
    EXPECT_EQ(r.disc2, fs::path("e2.cdi"));
    // An export writes into the resources folder, not the build output folder.
    EXPECT_EQ(r.out, fs::path("eres"));
    EXPECT_EQ(r.projectDir, fs::path("eproj"));
    EXPECT_TRUE(r.exportOnly);
    EXPECT_TRUE(r.fromProject.empty());
    EXPECT_EQ(r.kit, fs::path("kit"));
    EXPECT_EQ(r.sdl3, fs::path("sdl"));
    // The rest keeps the job's defaults.
    EXPECT_EQ(r.name, L"Varnok");
    EXPECT_EQ(r.buildType, "Release");
    EXPECT_EQ(r.verifyVblanks, 120u);
    EXPECT_FALSE(r.portableSaves.has_value());
    EXPECT_TRUE(r.vswhere.empty() && r.vcvars.empty() && r.ffmpeg.empty());
}

TEST_F(DeveloperForm, BuildRequestTakesTheBuildFields) {
    FormFields f = full_form();
    f.debug = true;
    f.clean = true;
    // An empty second member leaves sdl3 empty rather than taking a default.
    const vk::builder::Request r = build_request(f, {L"kit", L""});
    EXPECT_EQ(r.disc1, fs::path("b1.cdi"));
    EXPECT_EQ(r.disc2, fs::path("b2.cdi"));
    EXPECT_EQ(r.out, fs::path("bout"));
    EXPECT_EQ(r.fromProject, fs::path("bproj"));
    EXPECT_TRUE(r.projectDir.empty());
    EXPECT_FALSE(r.exportOnly);
    EXPECT_EQ(r.buildType, "Debug");
    EXPECT_TRUE(r.clean);
    EXPECT_TRUE(r.sdl3.empty());
    f.debug = false;
    EXPECT_EQ(build_request(f, {}).buildType, "Release");
}

TEST_F(DeveloperForm, ExportCompleteness) {
    EXPECT_TRUE(export_complete(export_request(full_form(), {})));
    // A pointer-to-member loop clears one export field at a time, so each of the four is shown to
    // be required on its own.
    for (std::wstring FormFields::*field :
         {&FormFields::exportDisc1, &FormFields::exportDisc2, &FormFields::exportProject,
          &FormFields::exportResources}) {
        FormFields f = full_form();
        (f.*field).clear();
        EXPECT_FALSE(export_complete(export_request(f, {})));
    }
}

TEST_F(DeveloperForm, BuildCompleteness) {
    // An output folder is always needed, plus a project, both discs, or both; exactly one disc
    // makes the request incomplete even with a project.
    const struct {
        const wchar_t* project;
        const wchar_t* out;
        const wchar_t* disc1;
        const wchar_t* disc2;
        bool complete;
    } cases[] = {
        {L"p", L"o", L"", L"", true},   // a project alone needs no discs
        {L"", L"o", L"1", L"2", true},  // both discs
        {L"p", L"o", L"1", L"2", true}, // both
        {L"", L"o", L"1", L"", false},  // disc 1 only
        {L"", L"o", L"", L"2", false},  // disc 2 only
        {L"p", L"o", L"1", L"", false}, // one disc spoils even a project
        {L"p", L"o", L"", L"2", false}, //
        {L"", L"", L"1", L"2", false},  // no installation folder
        {L"p", L"", L"", L"", false},   //
        {L"", L"o", L"", L"", false},   // nothing to build from
    };
    for (const auto& c : cases) {
        FormFields f;
        f.buildProject = c.project;
        f.buildOut = c.out;
        f.buildDisc1 = c.disc1;
        f.buildDisc2 = c.disc2;
        EXPECT_EQ(build_complete(build_request(f, {})), c.complete)
            << to_utf8(std::wstring(c.project)) << "|" << to_utf8(std::wstring(c.out)) << "|"
            << to_utf8(std::wstring(c.disc1)) << "|" << to_utf8(std::wstring(c.disc2));
    }
}

TEST_F(DeveloperForm, EnablingRule) {
    Result built;
    built.ok = true;
    built.exePath = "game.exe";
    built.installDir = "inst";
    Result exported;
    exported.ok = true;
    exported.projectDir = "proj";
    // failed keeps built's exe and install paths, so only ok decides that play and open folder
    // stay off.
    Result failed = built;
    failed.ok = false;
    // want is written in the field order inputs, tabs, cancel, openProject, openFolder, play.
    // While busy only cancel is on. A successful build adds open folder and play, and a successful
    // export adds open project.
    const struct {
        const char* what;
        bool busy;
        Result last;
        Enabling want;
    } cases[] = {
        {"idle, nothing run", false, Result{}, {true, true, false, false, false, false}},
        {"busy", true, built, {false, false, true, false, false, false}},
        {"after a build", false, built, {true, true, false, false, true, true}},
        {"after an export", false, exported, {true, true, false, true, false, false}},
        {"after a failure", false, failed, {true, true, false, false, false, false}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Enabling e = enabling_for(c.busy, c.last);
        EXPECT_EQ(e.inputs, c.want.inputs);
        EXPECT_EQ(e.tabs, c.want.tabs);
        EXPECT_EQ(e.cancel, c.want.cancel);
        EXPECT_EQ(e.openProject, c.want.openProject);
        EXPECT_EQ(e.openFolder, c.want.openFolder);
        EXPECT_EQ(e.play, c.want.play);
    }
}

TEST_F(DeveloperForm, ConfirmationBeforeABuild) {
    vk::builder::InstallTargetState empty;
    // An empty target folder needs no question.
    EXPECT_FALSE(confirmation_for(empty, L"out", false));

    vk::builder::InstallTargetState ours;
    ours.non_empty_dir = true;
    ours.has_marker = true;
    // A non-empty folder carrying the marker gets a question naming the installation and where the
    // earlier one goes, "out/Varnok" and "out/Varnok.anterior".
    const std::optional<Box> existing = confirmation_for(ours, L"out", false);
    ASSERT_TRUE(existing);
    EXPECT_EQ(existing->text.key, "msg.existing");
    EXPECT_EQ(existing->icon, BoxIcon::Question);
    EXPECT_EQ(existing->text.args,
              (std::vector<std::wstring>{wide_from_path(fs::path("out") / "Varnok"),
                                         wide_from_path(fs::path("out") / "Varnok.anterior")}));
    // With the third argument true no box is produced even for an existing installation.
    EXPECT_FALSE(confirmation_for(ours, L"out", true));

    vk::builder::InstallTargetState foreign;
    foreign.non_empty_dir = true;
    // A non-empty folder without the marker gets a warning icon but the same two paths.
    const std::optional<Box> question = confirmation_for(foreign, L"out", false);
    ASSERT_TRUE(question);
    EXPECT_EQ(question->text.key, "msg.foreign");
    EXPECT_EQ(question->icon, BoxIcon::Warning);
    EXPECT_EQ(question->text.args, existing->text.args);
}

TEST_F(DeveloperForm, ProgressStatusAndBar) {
    // The percentage is truncated, not rounded: 0.4299 gives 42.99, shown as 42%.
    EXPECT_EQ(render(progress_status(Step::Compile, 0.4299, L"f3.cpp")),
              L"42% - Compiling: f3.cpp");
    EXPECT_EQ(render(progress_status(Step::Done, 1.0, L"")), L"100% - Done: ");
    // A status made in one language is shown whole in the next.
    const Text compiling = progress_status(Step::Compile, 0.5, L"x");
    vk::ui::set_language("pt-BR");
    EXPECT_EQ(render(compiling), L"50% - Compilando: x");
    EXPECT_EQ(progress_position(0.0), 0u);
    // The bar runs 0 to 1000 and is also truncated, so 0.4299 gives 429. Out-of-range fractions
    // are clamped, so -0.5 gives 0 and 7.0 gives 1000.
    EXPECT_EQ(progress_position(0.4299), 429u);
    EXPECT_EQ(progress_position(1.0), 1000u);
    EXPECT_EQ(progress_position(-0.5), 0u);
    EXPECT_EQ(progress_position(7.0), 1000u);
    // Of the steps checked here, only Install reports that it ends cancelling.
    EXPECT_TRUE(step_ends_cancelling(Step::Install));
    EXPECT_FALSE(step_ends_cancelling(Step::Verify));
    EXPECT_FALSE(step_ends_cancelling(Step::Done));
}

TEST_F(DeveloperForm, EndOfASuccessfulBuild) {
    Result r;
    r.ok = true;
    r.installDir = "inst";
    r.exePath = "inst/Varnok.exe";
    // The fourth argument is the resources folder, used only when an export prefills the build
    // tab.
    JobEnd end = job_end(r, BuildArea, false, L"res");
    EXPECT_EQ(end.exitCode, 0);
    EXPECT_EQ(render(end.status), L"Done: Varnok.exe built and verified.");
    ASSERT_TRUE(end.box);
    EXPECT_EQ(end.box->text.key, "dev.msg.done");
    EXPECT_EQ(end.box->text.args, std::vector<std::wstring>{L"inst"});
    EXPECT_EQ(end.box->icon, BoxIcon::Information);
    // A build prefills nothing, since buildProject and buildOut are both empty.
    EXPECT_FALSE(end.buildProject || end.buildOut);
    EXPECT_TRUE(end.saveSettings);
    // The third argument true yields no box, while the status and exit code still come back.
    EXPECT_FALSE(job_end(r, BuildArea, true, L"res").box);
}

TEST_F(DeveloperForm, EndOfAnExportPreparesTheBuild) {
    Result r;
    r.ok = true;
    r.projectDir = "proj";
    const JobEnd end = job_end(r, ExportArea, false, L"res");
    EXPECT_EQ(end.exitCode, 0);
    EXPECT_EQ(render(end.status), L"Done: project exported to proj.");
    // After an export the build tab is prefilled with the exported project and the resources
    // folder.
    EXPECT_EQ(end.buildProject, L"proj");
    EXPECT_EQ(end.buildOut, L"res");
    ASSERT_TRUE(end.box);
    EXPECT_EQ(end.box->text.key, "dev.msg.exported");
    EXPECT_EQ(end.box->text.args, (std::vector<std::wstring>{L"proj", L"res"}));
    EXPECT_TRUE(end.saveSettings);
}

TEST_F(DeveloperForm, EndOfAFailedOrCancelledJob) {
    Result failed;
    failed.step = Step::Compile;
    failed.errorKind = vk::builder::ErrorKind::Build;
    failed.message = "falha na compilacao";
    failed.logPath = "out/.vk-build/builder.log";
    JobEnd end = job_end(failed, BuildArea, false, L"res");
    // Exit codes seen here are 0 for success, 1 for failure and 3 for a cancelled job.
    EXPECT_EQ(end.exitCode, 1);
    EXPECT_EQ(render(end.status), L"Failed at \"Compiling\".");
    EXPECT_FALSE(end.saveSettings);
    // The status is kept as a key with arguments, so switching language re-renders it, step name
    // included.
    vk::ui::set_language("pt-BR");
    EXPECT_EQ(render(end.status), L"Falhou em \"Compilando\".");
    vk::ui::set_language("en-US");
    ASSERT_TRUE(end.box);
    EXPECT_EQ(end.box->icon, BoxIcon::Error);
    const std::wstring text = render(end.box->text);
    EXPECT_EQ(text, L"Failed at \"Compiling\".\n\nfalha na compilacao\n\nNo previously installed "
                    L"version was changed.\nFull log: " +
                        wide_from_path(failed.logPath));

    // The cancelled result is a copy of the failure with only cancelled set. It still gives exit 3
    // and an information box, and prefills nothing even from the export area.
    Result cancelled = failed;
    cancelled.cancelled = true;
    end = job_end(cancelled, ExportArea, false, L"res");
    EXPECT_EQ(end.exitCode, 3);
    EXPECT_EQ(end.status.key, "status.cancelled");
    ASSERT_TRUE(end.box);
    EXPECT_EQ(end.box->icon, BoxIcon::Information);
    EXPECT_FALSE(end.buildProject);
    // Suppressing the box does not change the cancelled exit code.
    EXPECT_FALSE(job_end(cancelled, BuildArea, true, L"").box);
    EXPECT_EQ(job_end(cancelled, BuildArea, true, L"").exitCode, 3);
}

TEST_F(DeveloperForm, FailedInstallationThatMovedThePreviousOneSaysWhere) {
    Result r;
    r.step = Step::Install;
    r.message = "nao foi possivel instalar";
    r.logPath = "log";
    // Setting previousMovedTo switches the box to the failed_moved key. That text names the moved
    // folder and drops the line saying nothing installed was changed.
    r.previousMovedTo = "out/Varnok.old-0123456789abcdef";
    const JobEnd end = job_end(r, BuildArea, false, L"");
    ASSERT_TRUE(end.box);
    EXPECT_EQ(end.box->text.key, "dev.msg.failed_moved");
    const std::wstring text = render(end.box->text);
    EXPECT_NE(text.find(wide_from_path(r.previousMovedTo)), std::wstring::npos);
    EXPECT_EQ(text.find(L"No previously installed version was changed"), std::wstring::npos);
    EXPECT_EQ(text.rfind(L"Failed at \"Installing\".", 0), 0u);
}

} // namespace
} // namespace vk::developer
