/*
 * Decides from attribute bits alone whether a Windows directory counts as plain. It also walks a
 * path upward to the first plain directory, which is where the picker opens.
 */
#include "gui/path_picker.h"

namespace vk::ui {

namespace {

// Windows' own values, here so that the decision is tested on every target.
constexpr std::uint32_t kInvalidAttributes = 0xFFFFFFFF; // INVALID_FILE_ATTRIBUTES
constexpr std::uint32_t kDirectory = 0x10;               // FILE_ATTRIBUTE_DIRECTORY
constexpr std::uint32_t kReparsePoint = 0x400;           // FILE_ATTRIBUTE_REPARSE_POINT
constexpr std::uint32_t kMountPointTag = 0xA0000003;     // IO_REPARSE_TAG_MOUNT_POINT
constexpr std::uint32_t kSymbolicLinkTag = 0xA000000C;   // IO_REPARSE_TAG_SYMLINK

} // namespace

bool is_plain_directory_entry(std::uint32_t attributes, std::uint32_t reparseTag) {
    // Unreadable attributes, or a missing directory bit, never count as plain, whatever the tag.
    if (attributes == kInvalidAttributes || !(attributes & kDirectory)) {
        return false;
    }
    if (!(attributes & kReparsePoint)) {
        return true;
    }
    return reparseTag != kMountPointTag && reparseTag != kSymbolicLinkTag;
}

std::filesystem::path picker_start_folder(const std::filesystem::path& current, bool folderMode,
                                          const std::filesystem::path& whenEmpty) {
    // File mode starts from the parent because the field then names a file rather than a folder.
    std::filesystem::path at = current.empty() ? whenEmpty
                               : folderMode    ? current
                                               : current.parent_path();
    while (!at.empty() && !is_plain_directory(at)) {
        std::filesystem::path parent = at.parent_path();
        // A root is its own parent ("/" or "C:\\"), so the walk ends there. A relative "a/b"
        // instead ends on empty after "a", since the loop condition stops on an empty path.
        if (parent == at) {
            break;
        }
        at = std::move(parent);
    }
    return at;
}

} // namespace vk::ui
