#include "gui/localisation.h"

#include <windows.h>

namespace vk::ui {

std::vector<std::wstring> preferred_ui_languages() {
    ULONG count = 0;
    ULONG length = 0;
    if (!GetUserPreferredUILanguages(MUI_LANGUAGE_NAME, &count, nullptr, &length) || length == 0) {
        return {};
    }
    std::wstring buffer(length, L'\0');
    if (!GetUserPreferredUILanguages(MUI_LANGUAGE_NAME, &count, buffer.data(), &length)) {
        return {};
    }
    // A multi-string: each code ends with a NUL, and an empty string ends the list.
    std::vector<std::wstring> codes;
    for (std::size_t at = 0; at < buffer.size() && buffer[at] != L'\0';) {
        const std::size_t end = buffer.find(L'\0', at);
        codes.push_back(buffer.substr(at, end - at));
        if (end == std::wstring::npos) {
            break;
        }
        at = end + 1;
    }
    return codes;
}

} // namespace vk::ui
