// The file and folder picker of both windowed programs.
//
// The picker opens in the nearest folder that really exists above the field's
// current path, so a half-typed or deleted path still lands somewhere useful.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace vk::ui {

// A directory that is neither a symbolic link nor a mount point (on Windows: neither
// reparse tag, so junctions and mounted volumes do not count either).
bool is_plain_directory(const std::filesystem::path& path);

// Windows' decision from a folder's attributes (INVALID_FILE_ATTRIBUTES when it could
// not be read) and, for a reparse point, its reparse tag. Only the symbolic-link and
// mount-point tags disqualify a directory: folders kept by a sync client carry other
// tags (cloud files, placeholders) and are ordinary folders to the user.
bool is_plain_directory_entry(std::uint32_t attributes, std::uint32_t reparseTag);

// Where the picker starts: `current` itself (folder mode) or its parent (file mode),
// or `whenEmpty` when `current` is empty; from there up parent by parent until a
// plain directory is found (a symbolic link or a mount point does not count) or the
// path has no parent left. Returns what was reached, which may be empty.
std::filesystem::path picker_start_folder(const std::filesystem::path& current, bool folderMode,
                                          const std::filesystem::path& whenEmpty);

// Windows only: the shell's file-open dialog, owned by the main window, for a folder
// or a CDI image (types "dlg.cdi_filter" *.cdi and "dlg.all_files" *.*), titled with
// `title`, starting at picker_start_folder. The chosen path, or empty when nothing
// was chosen or the dialog could not be created.
std::wstring pick_path(bool folder, const std::wstring& current, const std::wstring& title,
                       const std::filesystem::path& whenEmpty);

} // namespace vk::ui
