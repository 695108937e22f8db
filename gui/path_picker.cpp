#include "gui/path_picker.h"

namespace vk::ui {

std::filesystem::path picker_start_folder(const std::filesystem::path& current, bool folderMode,
                                          const std::filesystem::path& whenEmpty) {
    std::filesystem::path at = current.empty() ? whenEmpty
                               : folderMode    ? current
                                               : current.parent_path();
    while (!at.empty() && !is_plain_directory(at)) {
        std::filesystem::path parent = at.parent_path();
        if (parent == at) {
            break;
        }
        at = std::move(parent);
    }
    return at;
}

} // namespace vk::ui
