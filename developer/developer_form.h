// What the developer window's form means, apart from the window: the job a form asks
// for and whether it is complete, which inputs a running or finished job leaves
// enabled, the question asked before a build replaces a folder, the status lines and
// message boxes of a job, and how much of the log box is dropped before a line is
// added.
#pragma once

#include "builder/install.h"
#include "builder/records.h"
#include "gui/box_icon.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace vk::developer {

// The tabs, and the `area` of builder.ini.
enum Area : int { ExportArea = 0, BuildArea = 1, InspectArea = 2 };

// The texts of the form's fields and its two choices; the ids are the controls'.
struct FormFields {
    std::wstring exportDisc1;     // 106
    std::wstring exportDisc2;     // 112
    std::wstring exportProject;   // 108
    std::wstring exportResources; // 110
    std::wstring buildProject;    // 116
    std::wstring buildOut;        // 118
    std::wstring buildDisc1;      // 120
    std::wstring buildDisc2;      // 124
    std::wstring inspectFolder;   // 129
    bool debug = false;           // the type combo (122) shows its second entry
    bool clean = false;           // the clean-build checkbox (123)
};

// The folders of the source kit; empty members keep the job's defaults.
struct KitFolders {
    std::wstring kit;
    std::wstring sdl3;
};

vk::builder::Request export_request(const FormFields& form, const KitFolders& kit);
// Complete when both discs, the resources folder and the project folder are given.
bool export_complete(const vk::builder::Request& request);

vk::builder::Request build_request(const FormFields& form, const KitFolders& kit);
// A build needs an installation folder and either a project or the two discs; one
// disc alone is never enough.
bool build_complete(const vk::builder::Request& request);

// What `setBusy` enables. `inputs` covers the language combo, every field, browse
// button, choice and run button of the Export and Build areas and the inspection run
// button; the Inspect folder field and its browse button are never disabled.
struct Enabling {
    bool inputs = false;
    bool tabs = false;
    bool cancel = false;
    bool openProject = false;
    bool openFolder = false;
    bool play = false;
};
Enabling enabling_for(bool busy, const vk::builder::Result& last);

// A text of the tables with its placeholder values. A value may start with a text of
// the tables too (argKeys[i], when given and not empty): a step's name in a status line
// is looked up again whenever the line is shown, so a change of language leaves no
// word of the old language behind.
struct Text {
    std::string key;
    std::vector<std::wstring> args;
    std::vector<std::string> argKeys = {};
};

using vk::ui::BoxIcon;

struct Box {
    Text text;
    BoxIcon icon = BoxIcon::Information;
};

// The question before a build into `out`, or none when the folder is new or empty
// (and always none under --auto).
std::optional<Box> confirmation_for(const vk::builder::InstallTargetState& target,
                                    const std::wstring& out, bool autoMode);

// The status line of a progress report: percentage and "<step text>: <detail>".
Text progress_status(vk::builder::Step step, double fraction, const std::wstring& detail);

// Position of the progress bar (range 0..1000) for a fraction of the whole job.
unsigned progress_position(double fraction);

// From the install step on a job can no longer be cancelled from the window.
bool step_ends_cancelling(vk::builder::Step step);

// How a job ended, as the window shows it.
struct JobEnd {
    int exitCode = 0;
    Text status;
    std::optional<Box> box; // none under --auto or when the window is closing
    // After an export: the Build area's project and installation folder fields.
    std::optional<std::wstring> buildProject;
    std::optional<std::wstring> buildOut;
    bool saveSettings = false;
};

// The failure box repeats the status line in the current language. `quiet` is
// --auto or a close during the job; `resourcesField` is the Export resources field.
// A failed installation that left the previous one moved aside says where it is
// instead of claiming that nothing was changed.
JobEnd job_end(const vk::builder::Result& result, int jobKind, bool quiet,
               const std::wstring& resourcesField);

// The text in the current language.
std::wstring render(const Text& text);
// Its values in the current language.
std::vector<std::wstring> rendered_args(const Text& text);

} // namespace vk::developer
