// The developer program's command line and what it makes of the saved settings at
// start-up: the options table, the area shown, the job --auto starts, the default
// folders and the first contents of the form.
//
// Options are matched exactly; a value option takes the next word (a value option that
// is the last word is ignored, like every unknown word). The last mode option (--out,
// --projeto, --exportar, --inspecionar) decides the area shown; --exportar alone
// decides that --auto runs the Export job, whatever area a later mode option shows.
#pragma once

#include "developer/developer_form.h"
#include "developer/developer_settings.h"

#include <filesystem>
#include <string>
#include <vector>

namespace vk::developer {

struct StartOptions {
    DeveloperSettings settings; // the saved settings with the options applied
    std::wstring kit;           // --kit, else the default kit folder
    std::wstring sdl3;          // --sdl3, else empty
    std::string language;       // --idioma's value (UTF-8)
    bool languageForced = false;
    bool autoMode = false;
    bool modeGiven = false;
    bool exportJob = false;      // --exportar was given
    bool inspectAtStart = false; // --inspecionar was given
    bool projetoWord = false;    // some word equals --projeto
};

// `words` from the second word of the command line on.
StartOptions read_options(const std::vector<std::wstring>& words, DeveloperSettings saved,
                          std::wstring defaultKit);

// The code asked for: --idioma's when given, else the saved one.
std::string requested_language(const StartOptions& options);

// Empty folders get their defaults under Documents (the bare names when Documents is
// unknown): the installation folder "Varnok Recompilado", the resources folder the
// installation folder, the project folder "Varnok Projeto".
void apply_default_folders(DeveloperSettings& settings, const std::filesystem::path& documents);

// The form as the window first shows it. The Build project field starts empty unless a
// mode option showed the Build area and --projeto is on the command line.
FormFields initial_form(const StartOptions& options);

// <kit>/third_party/SDL3 when no SDL3 folder was given.
std::wstring sdl3_for_check(const StartOptions& options);

} // namespace vk::developer
