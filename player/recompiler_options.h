// The player program's command line. Every option is exact and case-sensitive; a value
// option takes the next word whatever it is; a value option that is the last word, and
// every word that is no option, is ignored.
//
//   --disc <image>     disc 1 image (then disc 1 is not detected)
//   --disc2 <image>    disc 2 image (then disc 2 is not detected)
//   --out <folder>     installation folder
//   --kit <folder>     source kit folder
//   --sdl3 <folder>    SDL3 source folder
//   --portatil         the portable-saves checkbox starts checked
//   --idioma <code>    the language; a non-empty code forces it
//   --auto             build at once, show no box, end with the build's exit code
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace vk::player {

struct RecompilerOptions {
    std::optional<std::wstring> disc;
    std::optional<std::wstring> disc2;
    std::optional<std::wstring> out;
    std::optional<std::wstring> kit;
    std::optional<std::wstring> sdl3;
    bool portable = false;
    std::string idioma; // UTF-8; empty when not given or given empty
    bool autoMode = false;
};

// `words` is the whole command line split into words; the first is the program.
RecompilerOptions parseRecompilerOptions(const std::vector<std::wstring>& words);

} // namespace vk::player
