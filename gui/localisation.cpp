/*
 * Resolves texts and the current language against the two static Language tables. set_language
 * changes the process-wide pointer that tr reads. tr tries the current table, then en-US, then
 * returns the key widened byte by byte, and tr_format substitutes single-digit placeholders into
 * tr's result. Codes match case-insensitively in ASCII, and only a language in kLanguages can
 * become current.
 */
#include "gui/localisation.h"

#include <cstdint>
#include <cwctype>
#include <iterator>
#include <locale>

namespace vk::ui {

const Language* const kLanguages[2] = {&kPortugueseBrazil, &kEnglishUs};

namespace {

// Window thread only (see the header).
const Language* g_current = &kEnglishUs;

// The classic locale keeps case folding ASCII-only whatever the user's locale, so "PT-br" equals
// "pt-BR".
bool same_code(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    const std::locale& classic = std::locale::classic();
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (std::tolower(a[i], classic) != std::tolower(b[i], classic)) {
            return false;
        }
    }
    return true;
}

// The text of the first entry with this key; null when the key is absent or its text is.
const wchar_t* lookup(const Language& language, std::string_view key) {
    // This is a linear scan with the first match winning. A null text comes back as null, so tr
    // treats it like an absent key.
    for (std::size_t i = 0; i < language.count; ++i) {
        if (key == language.entries[i].key) {
            return language.entries[i].text;
        }
    }
    return nullptr;
}

} // namespace

const Language* current_language() {
    return g_current;
}

std::span<const Language* const> languages() {
    return kLanguages;
}

const Language* find_language(std::string_view code) {
    for (const Language* language : kLanguages) {
        if (same_code(language->code, code)) {
            return language;
        }
    }
    return nullptr;
}

std::string choose_language(std::string_view requested,
                            const std::vector<std::wstring>& preferred) {
    if (const Language* language = find_language(requested)) {
        return language->code;
    }
    if (!preferred.empty()) {
        std::string narrow;
        // Each UTF-16 unit above 127 becomes '?', so only an all-ASCII code can match a table
        // code.
        for (wchar_t unit : preferred.front()) {
            narrow += static_cast<std::uint32_t>(unit) < 128 ? static_cast<char>(unit) : '?';
        }
        if (const Language* language = find_language(narrow)) {
            return language->code;
        }
    }
    return "en-US";
}

const Language* set_language(std::string_view code) {
    const Language* found = find_language(code);
    // An unknown code still resets to en-US, and the caller learns of it only from the null
    // return.
    g_current = found ? found : &kEnglishUs;
    return found;
}

std::wstring tr(std::string_view key) {
    if (const wchar_t* text = lookup(*g_current, key)) {
        return text;
    }
    if (const wchar_t* text = lookup(kEnglishUs, key)) {
        return text;
    }
    std::wstring widened;
    // Each byte becomes one wide unit, so a missing "a.b" key shows on screen as L"a.b".
    for (char byte : key) {
        widened += static_cast<wchar_t>(static_cast<unsigned char>(byte));
    }
    return widened;
}

std::wstring tr_format(std::string_view key, const std::vector<std::wstring>& args) {
    const std::wstring text = tr(key);
    std::wstring result;
    std::size_t j = 0;
    while (j < text.size()) {
        // The check j + 2 < size keeps the closing brace in range. L"{0}% - {1}" with args {L"42",
        // L"Compiling"} gives L"42% - Compiling", and L"{7}" with two args gives nothing.
        if (text[j] == L'{' && j + 2 < text.size() && std::iswdigit(text[j + 1]) &&
            text[j + 2] == L'}') {
            const std::size_t d = static_cast<std::size_t>(text[j + 1] - L'0');
            if (d < args.size()) {
                result += args[d];
            }
            j += 3;
        } else {
            result += text[j];
            ++j;
        }
    }
    return result;
}

const char* step_key(vk::builder::Step step) {
    static constexpr const char* kStepKeys[] = {
        "step.validate",  "step.toolchain", "step.extract", "step.recompile",
        "step.configure", "step.compile",   "step.package", "step.verify",
        "step.export",    "step.install",   "step.done",
    };
    const int value = static_cast<int>(step);
    // The table is indexed by the Step's integer value, so its order must follow that enumeration.
    // Values outside the 11 keys fall back to the first key.
    if (value < 0 || value >= static_cast<int>(std::size(kStepKeys))) {
        return kStepKeys[0];
    }
    return kStepKeys[value];
}

} // namespace vk::ui
