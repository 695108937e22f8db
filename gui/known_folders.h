// The user's Documents and local application data folders, where the windowed
// programs keep their default output folders and their settings files.
//
// Windows asks the shell (FOLDERID_Documents, FOLDERID_LocalAppData). The host port
// follows the XDG conventions: $XDG_DOCUMENTS_DIR or $HOME/Documents, and
// $XDG_DATA_HOME or $HOME/.local/share.
#pragma once

#include <filesystem>

namespace vk::ui {

// Empty when unknown; callers then treat the folder as absent.
std::filesystem::path documents_folder();
std::filesystem::path local_app_data_folder();

} // namespace vk::ui
