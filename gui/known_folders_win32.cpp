/*
 * Maps the documents and local application data folders to their Windows known-folder identifiers
 * through known_folder.
 */
#include "gui/known_folders.h"

#include "gui/window_helpers.h"

namespace vk::ui {

std::filesystem::path documents_folder() {
    return known_folder(FOLDERID_Documents);
}

std::filesystem::path local_app_data_folder() {
    return known_folder(FOLDERID_LocalAppData);
}

} // namespace vk::ui
