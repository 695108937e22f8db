/*
 * Reads and writes the program's settings file as key=value lines. loadSettings starts from
 * defaults and gives each line to the first key in the field table that it begins with.
 * saveSettings writes the form's values back unless the language was forced. tipo_from and
 * area_from normalise the type and the area on both paths.
 */
#include "developer/developer_settings.h"

#include "foundation/text.h"
#include "gui/settings_file.h"

#include <algorithm>
#include <cstdlib>
#include <utility>
#include <vector>

namespace vk::developer {

namespace fs = std::filesystem;

namespace {

// Tested in this order; the first key a line starts with takes the line.
struct Field {
    const char* key;
    void (*take)(DeveloperSettings&, const std::string& value);
};
// A line that matches no key is skipped; when a key appears twice, the later line wins.
const Field kFields[] = {
    {"cdi=", [](DeveloperSettings& s, const std::string& v) { s.cdi = from_utf8(v); }},
    {"cdi2=", [](DeveloperSettings& s, const std::string& v) { s.cdi2 = from_utf8(v); }},
    {"out=", [](DeveloperSettings& s, const std::string& v) { s.out = from_utf8(v); }},
    {"projeto=", [](DeveloperSettings& s, const std::string& v) { s.projeto = from_utf8(v); }},
    {"recursos=", [](DeveloperSettings& s, const std::string& v) { s.recursos = from_utf8(v); }},
    {"inspecionar=",
     [](DeveloperSettings& s, const std::string& v) { s.inspecionar = from_utf8(v); }},
    {"idioma=", [](DeveloperSettings& s, const std::string& v) { s.idioma = v; }},
    {"tipo=", [](DeveloperSettings& s, const std::string& v) { s.tipo = tipo_from(v); }},
    {"area=", [](DeveloperSettings& s, const std::string& v) { s.area = area_from(v); }},
};

const std::wstring& first_non_empty(const std::wstring& a, const std::wstring& b) {
    return a.empty() ? b : a;
}

} // namespace

fs::path settingsPath(const fs::path& localAppData) {
    return vk::ui::settings_file_path(localAppData, "builder.ini");
}

// Anything other than exactly "Debug", an empty value included, reads as "Release".
std::string tipo_from(const std::string& value) {
    return value == "Debug" ? "Debug" : "Release";
}

int area_from(const std::string& value) {
    // strtol rather than atoi: the same leading-integer reading without undefined
    // behaviour for a number that does not fit.
    const long number = std::strtol(value.c_str(), nullptr, 10);
    // Text that does not start with a number reads as 0; a number out of range is clamped, so "-5"
    // gives ExportArea.
    return static_cast<int>(std::clamp<long>(number, ExportArea, InspectArea));
}

DeveloperSettings loadSettings(const fs::path& file) {
    DeveloperSettings settings;
    // With no file, or with one that cannot be read, the defaults are returned.
    if (file.empty()) {
        return settings;
    }
    const std::optional<std::vector<std::string>> lines = vk::ui::read_setting_lines(file);
    if (!lines) {
        return settings;
    }
    for (const std::string& line : *lines) {
        for (const Field& field : kFields) {
            if (std::optional<std::string> value = vk::ui::value_after_key(line, field.key)) {
                field.take(settings, *value);
                break;
            }
        }
    }
    return settings;
}

void saveSettings(const fs::path& file, const FormFields& form, const std::string& language,
                  int area, bool languageForced) {
    // When the language is forced, nothing is saved, not even the folders.
    if (languageForced || file.empty()) {
        return;
    }
    // The disc paths prefer the Export fields, but the project prefers the Build field.
    const std::vector<std::pair<std::string, std::string>> values = {
        {"cdi", to_utf8(first_non_empty(form.exportDisc1, form.buildDisc1))},
        {"cdi2", to_utf8(first_non_empty(form.exportDisc2, form.buildDisc2))},
        {"out", to_utf8(form.buildOut)},
        {"projeto", to_utf8(first_non_empty(form.buildProject, form.exportProject))},
        {"recursos", to_utf8(form.exportResources)},
        {"inspecionar", to_utf8(form.inspectFolder)},
        {"idioma", language},
        {"tipo", form.debug ? "Debug" : "Release"},
        {"area", std::to_string(area)},
    };
    vk::ui::write_settings_file(file, "Varnok Developer", values);
}

} // namespace vk::developer
