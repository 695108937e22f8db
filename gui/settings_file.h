// The settings files of the windowed programs (builder.ini, recompiler.ini).
//
// Format: UTF-8 text, a first line "# <header>", then one "key=value" line per
// setting, each ended by LF, written in binary mode. Reading tolerates a CR before
// the LF, lets a later line of the same key win, and skips lines it does not know
// (each program matches its own keys with value_after_key). Settings are a
// convenience: a file that cannot be written is silently left as it was.
//
// A save never leaves a cut file behind: the text goes into a temporary file beside
// the settings file (its name plus a random token and ".tmp", so two programs saving
// at once never write into one temporary file), which then replaces the settings file
// in one step. A crash, a full disk or a refused rename leaves the old file whole.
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

// Where a save's bytes go: the disk, or in the tests one that fails a chosen call.
class SettingsDisk {
  public:
    virtual ~SettingsDisk();
    // Creates or truncates the file, writes the bytes and closes it; false when any of
    // the three failed.
    virtual bool write(const std::filesystem::path& file, const std::string& bytes) = 0;
    // Moves `from` over `to`, replacing a file there in one step.
    virtual bool replace(const std::filesystem::path& from, const std::filesystem::path& to) = 0;
    virtual void remove(const std::filesystem::path& file) = 0;
};

SettingsDisk& real_settings_disk();

// Writes "# <header>" and then "key=value" for each pair, LF after each line, through
// a temporary file as above. The folder is created with its parents first (errors
// ignored); an empty path writes nothing. Returns whether the file was replaced; the
// programs do not report a failure.
bool write_settings_file(const std::filesystem::path& path, const std::string& header,
                         const std::vector<std::pair<std::string, std::string>>& keyValues,
                         SettingsDisk& disk = real_settings_disk());

} // namespace vk::ui
