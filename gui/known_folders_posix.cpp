#include "gui/known_folders.h"

#include "foundation/process.h"
#include "foundation/text.h"

namespace vk::ui {

namespace {

// The variable's folder when it names an absolute path (the XDG rule: relative values
// are ignored), else `fallback` below $HOME; empty when neither is known.
std::filesystem::path xdg_folder(const wchar_t* variable, const char* fallback) {
    const std::filesystem::path set = path_from_wide(get_env(variable));
    if (set.is_absolute()) {
        return set;
    }
    const std::filesystem::path home = path_from_wide(get_env(L"HOME"));
    if (!home.is_absolute()) {
        return {};
    }
    return home / fallback;
}

} // namespace

std::filesystem::path documents_folder() {
    return xdg_folder(L"XDG_DOCUMENTS_DIR", "Documents");
}

std::filesystem::path local_app_data_folder() {
    return xdg_folder(L"XDG_DATA_HOME", ".local/share");
}

} // namespace vk::ui
