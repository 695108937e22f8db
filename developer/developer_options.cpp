/*
 * Turns the command-line words and the saved settings into the start-up state. read_options starts
 * from the saved settings and the default kit, walks the words, looks each up in an exact-match
 * table and applies its effect. It then picks Build for --auto when no mode option was given. The
 * remaining functions derive the language code, the default folders, the first form contents and
 * the SDL3 folder to check from that result.
 */
#include "developer/developer_options.h"

#include "foundation/text.h"

#include <algorithm>

namespace vk::developer {

namespace fs = std::filesystem;

namespace {

enum class Effect {
    Disc,
    Disc2,
    Out,
    Projeto,
    Exportar,
    Recursos,
    Inspecionar,
    Tipo,
    Kit,
    Sdl3,
    Idioma,
    Auto
};

struct Option {
    const wchar_t* name;
    bool takesValue;
    Effect effect;
};

// Matching is exact, case included; a word not found here is skipped.
const Option kOptions[] = {
    {L"--disc", true, Effect::Disc},
    {L"--disc2", true, Effect::Disc2},
    {L"--out", true, Effect::Out},
    {L"--projeto", true, Effect::Projeto},
    {L"--exportar", true, Effect::Exportar},
    {L"--recursos", true, Effect::Recursos},
    {L"--inspecionar", true, Effect::Inspecionar},
    {L"--tipo", true, Effect::Tipo},
    {L"--kit", true, Effect::Kit},
    {L"--sdl3", true, Effect::Sdl3},
    {L"--idioma", true, Effect::Idioma},
    {L"--auto", false, Effect::Auto},
};

// Each mode option overwrites the area, so the last one wins.
void show_area(StartOptions& options, int area) {
    options.modeGiven = true;
    options.settings.area = area;
}

void apply(StartOptions& options, Effect effect, const std::wstring& value) {
    DeveloperSettings& s = options.settings;
    switch (effect) {
    case Effect::Disc:
        s.cdi = value;
        break;
    case Effect::Disc2:
        s.cdi2 = value;
        break;
    case Effect::Out:
        s.out = value;
        show_area(options, BuildArea);
        break;
    case Effect::Projeto:
        s.projeto = value;
        show_area(options, BuildArea);
        break;
    // This writes the same field as --projeto, so whichever comes later sets the project.
    case Effect::Exportar:
        s.projeto = value;
        show_area(options, ExportArea);
        options.exportJob = true;
        break;
    case Effect::Recursos:
        s.recursos = value;
        break;
    case Effect::Inspecionar:
        s.inspecionar = value;
        show_area(options, InspectArea);
        options.inspectAtStart = true;
        break;
    // Any value other than exactly "Debug" becomes "Release".
    case Effect::Tipo:
        s.tipo = tipo_from(to_utf8(value));
        break;
    case Effect::Kit:
        options.kit = value;
        break;
    case Effect::Sdl3:
        options.sdl3 = value;
        break;
    case Effect::Idioma:
        options.language = to_utf8(value);
        options.languageForced = true;
        break;
    case Effect::Auto:
        options.autoMode = true;
        break;
    }
}

const Option* find_option(const std::wstring& word) {
    for (const Option& option : kOptions) {
        if (word == option.name) {
            return &option;
        }
    }
    return nullptr;
}

} // namespace

StartOptions read_options(const std::vector<std::wstring>& words, DeveloperSettings saved,
                          std::wstring defaultKit) {
    StartOptions options;
    options.settings = std::move(saved);
    options.kit = std::move(defaultKit);
    // This scans every word, values included: in "--disc --projeto", --projeto is the disc's
    // value, yet this flag is still set.
    options.projetoWord = std::find(words.begin(), words.end(), L"--projeto") != words.end();
    for (std::size_t i = 0; i < words.size(); ++i) {
        const Option* option = find_option(words[i]);
        if (!option) {
            continue;
        }
        if (!option->takesValue) {
            apply(options, option->effect, {});
        } else if (i + 1 < words.size()) {
            apply(options, option->effect, words[++i]);
        }
    }
    // Without a mode option, --auto shows the Build area whatever area was saved.
    if (options.autoMode && !options.modeGiven) {
        options.settings.area = BuildArea;
    }
    return options;
}

std::string requested_language(const StartOptions& options) {
    return options.languageForced ? options.language : options.settings.idioma;
}

void apply_default_folders(DeveloperSettings& settings, const fs::path& documents) {
    const auto under_documents = [&](const char* name) {
        return wide_from_path(documents.empty() ? fs::path(name) : documents / name);
    };
    // With `documents` empty, the folder is the bare relative name.
    if (settings.out.empty()) {
        settings.out = under_documents("Varnok Recompilado");
    }
    if (settings.recursos.empty()) {
        // Runs after the output default, so an empty resources folder follows the output folder.
        settings.recursos = settings.out;
    }
    if (settings.projeto.empty()) {
        settings.projeto = under_documents("Varnok Projeto");
    }
}

FormFields initial_form(const StartOptions& options) {
    const DeveloperSettings& s = options.settings;
    FormFields form;
    // The Export and Build areas start from the same saved disc paths.
    form.exportDisc1 = form.buildDisc1 = s.cdi;
    form.exportDisc2 = form.buildDisc2 = s.cdi2;
    form.exportProject = s.projeto;
    form.exportResources = s.recursos;
    form.buildOut = s.out;
    form.inspectFolder = s.inspecionar;
    // Example: "--projeto P" fills the Build project field, but "--projeto P --exportar Q" does
    // not, because the area is then Export.
    if (options.modeGiven && s.area == BuildArea && options.projetoWord) {
        form.buildProject = s.projeto;
    }
    form.debug = s.tipo == "Debug";
    return form;
}

std::wstring sdl3_for_check(const StartOptions& options) {
    if (!options.sdl3.empty()) {
        return options.sdl3;
    }
    // Example: with kit K, this is K/third_party/SDL3.
    return wide_from_path(path_from_wide(options.kit) / "third_party" / "SDL3");
}

} // namespace vk::developer
