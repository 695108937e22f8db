// What the player's window starts with: the saved form, the command line, the disc
// images found beside the program and the default installation folder, put together
// in the order the program applies them at start-up.
#pragma once

#include "player/recompiler_options.h"
#include "player/recompiler_settings.h"

#include <filesystem>
#include <string>

namespace vk::player {

struct StartupForm {
    std::wstring cdi;
    std::wstring cdi2;
    std::wstring out;
    std::filesystem::path kit;
    std::filesystem::path sdl3;
    bool portable = false;
    bool autoMode = false;
    // A non-empty --idioma: the settings stay unsaved until the user picks a language.
    bool languageForced = false;
    std::string requestedLanguage;
};

// `defaultKit` is the kit beside the program (may be empty), `programFolder` the folder
// searched for disc images, `documents` the user's Documents folder (empty when
// unknown, and then the installation folder may stay empty).
StartupForm startupForm(const RecompilerSettings& saved, const RecompilerOptions& options,
                        const std::filesystem::path& defaultKit,
                        const std::filesystem::path& programFolder,
                        const std::filesystem::path& documents);

} // namespace vk::player
