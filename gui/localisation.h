// The texts of both windowed programs, looked up by dotted ASCII key in the current
// language, and the choice of that language at start-up.
//
// Each language is one static table of (key, text) records; both tables hold the same
// keys in the same order. A text missing from the current language falls back to
// en-US, and a key missing from both comes back as the key itself, so a forgotten
// text shows up on screen instead of an empty label. Placeholders are {0} to {9}.
//
// The current language is one process-wide pointer that only the window thread reads
// and changes; worker threads never look texts up.
#pragma once

#include "builder/records.h"

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vk::ui {

// One text of a language. A null text counts as missing.
struct TextEntry {
    const char* key;
    const wchar_t* text;
};

struct Language {
    const char* code;           // "pt-BR" or "en-US"
    const wchar_t* displayName; // as the language combo boxes show it
    const TextEntry* entries;
    std::size_t count;
};

// The two languages, each with its table in a file of its own (texts_pt_br.cpp,
// texts_en_us.cpp).
extern const Language kPortugueseBrazil;
extern const Language kEnglishUs;

// In the order of the language combo boxes: pt-BR, en-US.
extern const Language* const kLanguages[2];

// en-US until the first set_language.
const Language* current_language();

std::span<const Language* const> languages();

// The language whose code equals `code` without regard to ASCII case; null otherwise.
const Language* find_language(std::string_view code);

// The requested code when it names a language; else the first preferred language
// when it names one (only the first is tried, and only whole codes match: pt-PT
// gives en-US); else "en-US". Returns the canonical spelling of the code.
std::string choose_language(std::string_view requested, const std::vector<std::wstring>& preferred);

// Makes the language current, or en-US when the code names none; returns what
// find_language returned (null for an unknown code).
const Language* set_language(std::string_view code);

// The text of the key in the current language, else in en-US, else the key itself.
std::wstring tr(std::string_view key);

// tr(key) with each {d} (one digit) replaced by args[d]; a placeholder without its
// argument disappears, and anything else (a brace before two digits or a letter)
// stays as it is.
std::wstring tr_format(std::string_view key, const std::vector<std::wstring>& args);

// "step.validate" ... "step.done"; "step.validate" for a value that names no step.
const char* step_key(vk::builder::Step step);

// The user's preferred user-interface languages as codes ("pt-BR", "en-US"), most
// preferred first; empty when the system names none.
std::vector<std::wstring> preferred_ui_languages();

} // namespace vk::ui
