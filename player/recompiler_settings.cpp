/*
 * Maps recompiler.ini to RecompilerSettings and back through the shared settings-file helpers.
 * Parsing checks each line against the four keys in turn, and a later match for the same key
 * overwrites an earlier one.
 */
#include "player/recompiler_settings.h"

#include "foundation/text.h"
#include "gui/settings_file.h"

namespace vk::player {

namespace fs = std::filesystem;

fs::path recompilerIniPath(const fs::path& localAppData) {
    return vk::ui::settings_file_path(localAppData, "recompiler.ini");
}

RecompilerSettings parseRecompilerIni(const std::vector<std::string>& lines) {
    RecompilerSettings s;
    for (const std::string& line : lines) {
        if (auto v = vk::ui::value_after_key(line, "cdi=")) {
            s.cdi = vk::from_utf8(*v);
        } else if (auto v2 = vk::ui::value_after_key(line, "cdi2=")) {
            s.cdi2 = vk::from_utf8(*v2);
        } else if (auto v3 = vk::ui::value_after_key(line, "out=")) {
            s.out = vk::from_utf8(*v3);
        } else if (auto v4 = vk::ui::value_after_key(line, "idioma=")) {
            // idioma stays UTF-8, while the three paths are converted to wide strings for the edit
            // controls.
            s.idioma = *v4;
        }
    }
    return s;
}

RecompilerSettings loadRecompilerIni(const fs::path& file) {
    // An empty path, which recompilerIniPath gives when the folder is unknown, yields defaults
    // without touching the disk.
    if (file.empty()) {
        return {};
    }
    const auto lines = vk::ui::read_setting_lines(file);
    // An unreadable file gives the same defaults as a missing one.
    return lines ? parseRecompilerIni(*lines) : RecompilerSettings{};
}

void saveRecompilerIni(const fs::path& file, const RecompilerSettings& s) {
    vk::ui::write_settings_file(file, "Varnok Recompiler",
                                {{"cdi", vk::to_utf8(s.cdi)},
                                 {"cdi2", vk::to_utf8(s.cdi2)},
                                 {"out", vk::to_utf8(s.out)},
                                 {"idioma", s.idioma}});
}

} // namespace vk::player
