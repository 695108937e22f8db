// The settings files of the windowed programs (builder.ini, recompiler.ini).
//
// Format: UTF-8 text, a first line "# <header>", then one "key=value" line per
// setting, each ended by LF, written in binary mode. Reading tolerates a CR before
// the LF, lets a later line of the same key win, and skips lines it does not know
// (each program matches its own keys with value_after_key). Settings are a
// convenience: a file that cannot be written is silently left as it was.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vk::ui {

// <localAppData>/VarnokRecomp/<fileName>, the folder both programs keep their settings
// in; empty when the local application data folder is unknown.
std::filesystem::path settings_file_path(const std::filesystem::path& localAppData,
                                         const char* fileName);

// The rest of the line after `key` when the line starts with it; nullopt otherwise.
// An empty key matches every line and gives the whole line.
std::optional<std::string> value_after_key(const std::string& line, const char* key);

// The file's lines, each with one trailing CR removed; nullopt when the file cannot
// be opened.
std::optional<std::vector<std::string>> read_setting_lines(const std::filesystem::path& path);

// Writes "# <header>" and then "key=value" for each pair, LF after each line. The
// folder is created with its parents first (errors ignored); an empty path writes
// nothing, and a failed write is not reported.
void write_settings_file(const std::filesystem::path& path, const std::string& header,
                         const std::vector<std::pair<std::string, std::string>>& keyValues);

} // namespace vk::ui
