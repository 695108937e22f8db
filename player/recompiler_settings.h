// recompiler.ini: the player program's remembered form, in the local application data
// folder under VarnokRecomp. UTF-8 without byte-order mark, LF line ends, rewritten
// whole:
//
//   # Varnok Recompiler
//   cdi=<disc 1 image>
//   cdi2=<disc 2 image>
//   out=<installation folder>
//   idioma=<language code>
//
// Reading splits at LF and drops one trailing CR; the keys are tested in the order
// above, the rest of the line is the value, other lines are skipped and a later line
// wins. The portable-saves checkbox is deliberately not stored.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace vk::player {

struct RecompilerSettings {
    std::wstring cdi;
    std::wstring cdi2;
    std::wstring out;
    std::string idioma;
};

// <localAppData>/VarnokRecomp/recompiler.ini; empty when the folder is unknown (empty).
std::filesystem::path recompilerIniPath(const std::filesystem::path& localAppData);

// The settings a file's lines hold (each line without its line end).
RecompilerSettings parseRecompilerIni(const std::vector<std::string>& lines);

// Defaults when the path is empty or the file cannot be read.
RecompilerSettings loadRecompilerIni(const std::filesystem::path& file);
// Creates the folder (errors ignored) and rewrites the file; a file that cannot be
// written is left as it is, silently: the settings are a convenience.
void saveRecompilerIni(const std::filesystem::path& file, const RecompilerSettings& settings);

} // namespace vk::player
