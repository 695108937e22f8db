// The player window's decisions that need no window: the job a form describes and
// whether it is complete, the questions asked before an existing folder is replaced,
// what a progress report changes, the status line's text, and how a build ends (status
// line, message box text and icon, exit code). The window code only shows what these
// functions decide.
#pragma once

#include "builder/install.h"
#include "builder/records.h"
#include "gui/box_icon.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace vk::player {

using vk::ui::BoxIcon;

// The form's fields as the build sees them.
struct FormValues {
    std::wstring disc1;
    std::wstring disc2;
    std::wstring out;
    bool portable = false;
    std::filesystem::path kit;
    std::filesystem::path sdl3;
};

// Both images and the folder as typed; the saves choice always travels, so the
// package always gets instalacao.toml. Everything else keeps the job's defaults.
vk::builder::Request makeRequest(const FormValues& form);

// A build starts only with both images and the installation folder.
bool requestComplete(const vk::builder::Request& request);

// A Yes/No question.
struct Question {
    std::wstring text;
    BoxIcon icon;
};

// The questions asked, in order, before building into `target`; the build goes on
// only when every one is answered Yes. None for a missing or empty folder, and none
// under --auto. A marked installation is asked about with "msg.existing", followed by
// "msg.mode_change" (current location first) when its saves location differs from the
// checkbox; an unmarked folder with "msg.foreign".
std::vector<Question> installQuestions(const vk::builder::InstallTargetState& target, bool portable,
                                       bool autoMode);

// The text key for an error kind: empty for 0, "status.cancelled" for 1, an err. key
// for 2 to 14, "err.other" for any other value.
const char* errorKindKey(int kind);

// One progress report of the worker.
struct RecompileProgress {
    std::int32_t step;
    double fraction; // of the whole job, 0..1
};

// What a progress report changes in the window.
struct ProgressUpdate {
    int bar;            // progress bar position, 0..1000
    bool disableCancel; // the installation has begun: it cannot be cancelled any more
    bool showStep;      // false while cancelling: the status keeps "status.cancelling"
    std::string stepKey;
    int percent;
};
ProgressUpdate progressUpdate(const RecompileProgress& progress, bool cancelling);

// The status line: "status.progress" shows the percentage and the step's text,
// "status.failed" the step's text, any other key its own arguments. Composed from keys
// each time, so a language change re-renders a running build's line at once.
std::wstring statusLineText(const std::string& statusKey,
                            const std::vector<std::wstring>& statusArgs, const std::string& stepKey,
                            int percent);

// How a build ends.
struct EndOfBuild {
    int exitCode;
    int bar; // progress bar position to set, or -1 to leave it
    std::string statusKey;
    std::vector<std::wstring> statusArgs;
    std::string stepKey; // empty: the step shown stays
    std::wstring text;   // the message box's text
    BoxIcon icon;
};
EndOfBuild endOfBuild(const vk::builder::Result& result);

} // namespace vk::player
