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
enum Key { Cdi, Cdi2, Out, Projeto, Recursos, Inspecionar, Idioma, Tipo, AreaKey, KeyCount };
const char* const kKeys[KeyCount] = {
    "cdi=", "cdi2=", "out=", "projeto=", "recursos=", "inspecionar=", "idioma=", "tipo=", "area="};

void take(DeveloperSettings& settings, Key key, const std::string& value) {
    switch (key) {
    case Cdi:
        settings.cdi = from_utf8(value);
        break;
    case Cdi2:
        settings.cdi2 = from_utf8(value);
        break;
    case Out:
        settings.out = from_utf8(value);
        break;
    case Projeto:
        settings.projeto = from_utf8(value);
        break;
    case Recursos:
        settings.recursos = from_utf8(value);
        break;
    case Inspecionar:
        settings.inspecionar = from_utf8(value);
        break;
    case Idioma:
        settings.idioma = value;
        break;
    case Tipo:
        settings.tipo = tipo_from(value);
        break;
    case AreaKey:
        settings.area = area_from(value);
        break;
    case KeyCount:
        break;
    }
}

const std::wstring& first_non_empty(const std::wstring& a, const std::wstring& b) {
    return a.empty() ? b : a;
}

} // namespace

fs::path settingsPath(const fs::path& localAppData) {
    if (localAppData.empty()) {
        return {};
    }
    return localAppData / "VarnokRecomp" / "builder.ini";
}

std::string tipo_from(const std::string& value) {
    return value == "Debug" ? "Debug" : "Release";
}

int area_from(const std::string& value) {
    // strtol rather than atoi: the same leading-integer reading without undefined
    // behaviour for a number that does not fit.
    const long number = std::strtol(value.c_str(), nullptr, 10);
    return static_cast<int>(std::clamp<long>(number, ExportArea, InspectArea));
}

DeveloperSettings loadSettings(const fs::path& file) {
    DeveloperSettings settings;
    if (file.empty()) {
        return settings;
    }
    const std::optional<std::vector<std::string>> lines = vk::ui::read_setting_lines(file);
    if (!lines) {
        return settings;
    }
    for (const std::string& line : *lines) {
        for (int key = 0; key < KeyCount; ++key) {
            if (std::optional<std::string> value = vk::ui::value_after_key(line, kKeys[key])) {
                take(settings, static_cast<Key>(key), *value);
                break;
            }
        }
    }
    return settings;
}

void saveSettings(const fs::path& file, const FormFields& form, const std::string& language,
                  int area, bool languageForced) {
    if (languageForced || file.empty()) {
        return;
    }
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
