/*
 * Reads and writes the programs' settings files. write_settings_file builds the whole text in
 * memory and writes it through a SettingsDisk into a uniquely named temporary beside the target.
 * It then replaces the target with it, and removes the temporary when either step fails.
 * read_setting_lines and value_after_key form the reading half.
 */
#include "gui/settings_file.h"

#include "builder/install_config.h"
#include "foundation/file_util.h"

#include <cstring>
#include <fstream>

namespace vk::ui {

namespace fs = std::filesystem;

namespace {

class RealSettingsDisk : public SettingsDisk {
  public:
    bool write(const fs::path& file, const std::string& bytes) override {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        out.close();
        // The stream is checked after close, so a failed open, write or final flush each give
        // false.
        return static_cast<bool>(out);
    }
    bool replace(const fs::path& from, const fs::path& to) override {
        // The helper's result is negated: a true value from it counts as failure here, and a false
        // one as replaced.
        return !vk::builder::replace_settings_file(from, to);
    }
    void remove(const fs::path& file) override {
        std::error_code ignored;
        fs::remove(file, ignored);
    }
};

} // namespace

SettingsDisk::~SettingsDisk() = default;

SettingsDisk& real_settings_disk() {
    // One function-local instance, created on first use and shared by every caller.
    static RealSettingsDisk disk;
    return disk;
}

std::filesystem::path settings_file_path(const std::filesystem::path& localAppData,
                                         const char* fileName) {
    if (localAppData.empty()) {
        return {};
    }
    return localAppData / "VarnokRecomp" / fileName;
}

std::optional<std::string> value_after_key(const std::string& line, const char* key) {
    const std::size_t length = std::strlen(key);
    // compare reads at most the line's length, so a line shorter than the key never matches.
    // "lang=pt-BR" with key "lang=" gives "pt-BR".
    if (line.compare(0, length, key) != 0) {
        return std::nullopt;
    }
    return line.substr(length);
}

std::optional<std::vector<std::string>> read_setting_lines(const std::filesystem::path& path) {
    // A folder opens for reading on some systems and reads as empty there: it is no
    // settings file on any.
    std::error_code ec;
    if (fs::is_directory(path, ec)) {
        return std::nullopt;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        lines.push_back(std::move(line));
    }
    return lines;
}

bool write_settings_file(const fs::path& path, const std::string& header,
                         const std::vector<std::pair<std::string, std::string>>& keyValues,
                         SettingsDisk& disk) {
    if (path.empty()) {
        return false;
    }
    std::string text = "# " + header + '\n';
    for (const auto& [key, value] : keyValues) {
        text += key + '=' + value + '\n';
    }
    std::error_code ignored;
    // A folder that could not be created shows up afterwards as a failed write.
    fs::create_directories(path.parent_path(), ignored);
    fs::path temporary = path;
    // Appended piece by piece: GCC 12 at -O3 takes "." + a temporary string for an
    // overlapping copy (a false -Wrestrict).
    temporary += ".";
    // This gives, for example, "builder.ini.<token>.tmp" in the target's own folder.
    temporary += vk::random_hex_token() + ".tmp";
    if (disk.write(temporary, text) && disk.replace(temporary, path)) {
        return true;
    }
    // This also runs when the write failed midway, so no partial temporary is left behind.
    disk.remove(temporary);
    return false;
}

} // namespace vk::ui
