// The host port's preferred language: the locale variables in the order gettext
// reads them, the first one set deciding.
#include "gui/localisation.h"

#include "foundation/process.h"

namespace vk::ui {

namespace {

// "pt_BR.UTF-8@euro" -> "pt-BR"; the C and POSIX locales name no language.
std::wstring code_of_locale(std::wstring name) {
    const std::size_t end = name.find_first_of(L".@");
    if (end != std::wstring::npos) {
        name.resize(end);
    }
    if (name == L"C" || name == L"POSIX") {
        return {};
    }
    for (wchar_t& c : name) {
        if (c == L'_') {
            c = L'-';
        }
    }
    return name;
}

} // namespace

std::vector<std::wstring> preferred_ui_languages() {
    std::wstring first = get_env(L"LANGUAGE");
    first = first.substr(0, first.find(L':'));
    for (const wchar_t* name : {L"LC_ALL", L"LC_MESSAGES", L"LANG"}) {
        if (!first.empty()) {
            break;
        }
        first = get_env(name);
    }
    const std::wstring code = code_of_locale(first);
    if (code.empty()) {
        return {};
    }
    return {code};
}

} // namespace vk::ui
