#include "gui/path_picker.h"

#include <sys/stat.h>

namespace vk::ui {

bool is_plain_directory(const std::filesystem::path& path) {
    struct stat self {};
    if (lstat(path.c_str(), &self) != 0 || !S_ISDIR(self.st_mode)) {
        return false;
    }
    // A mount point sits on another device than its parent; the root is its own parent.
    struct stat parent {};
    if (stat((path / "..").c_str(), &parent) != 0) {
        return false;
    }
    return parent.st_dev == self.st_dev && parent.st_ino != self.st_ino;
}

} // namespace vk::ui
