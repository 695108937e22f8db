// Small file and path helpers the build needs: the program's own folder, a relative
// path that tolerates the long-path prefix, a random token for unique folder names,
// a trimmed text-file read, a copy of one file that keeps the system's own error, and
// a copy of a file or a folder tree.
#pragma once

#include <filesystem>
#include <string>
#include <system_error>

namespace vk {

// The folder of the running program.
std::filesystem::path exe_dir();

// Lexical relative path of `p` from `base`; "." when equal, empty when no relative
// form exists. Both sides may carry the \\?\ long-path prefix.
std::filesystem::path relative_to(const std::filesystem::path& p,
                                  const std::filesystem::path& base);

// The current local time formatted with strftime's `format`.
std::string local_time_text(const char* format);

// 16 lower-case hexadecimal characters from the system's random source.
std::string random_hex_token();

// The whole file with trailing line ends and spaces removed; empty when missing.
std::string read_text_trimmed(const std::filesystem::path& path);

// Copies the regular file `from` to `to`, which must not exist yet, with its
// modification time (and its permissions on the host). The library's copy_file turns a
// full disk into "Input/output error" on the host (a short sendfile); here the failure
// keeps the system's own error, and `failedFile` names the file it concerns: `to` when
// it cannot be created or written (a full disk among them), `from` when it cannot be
// read. A partly written `to` is removed.
std::error_code copy_new_file(const std::filesystem::path& from, const std::filesystem::path& to,
                              std::filesystem::path& failedFile);
// The same; failures throw std::filesystem::filesystem_error ("copy_file") whose first
// path is the file the failure concerns and whose second is the other one.
void copy_new_file(const std::filesystem::path& from, const std::filesystem::path& to);

// Copies a folder tree or one file; an existing target is replaced only by a newer
// source. A missing source, or one that is a link, is left alone, and so are links
// inside the tree (never followed). Failures throw std::filesystem::filesystem_error.
void copy_entry(const std::filesystem::path& from, const std::filesystem::path& to);

// Whether the entry itself is a link to another path: a symbolic link, or on Windows a
// reparse point that stands for another path (a junction, a symbolic link). The
// standard library here cannot tell: MinGW's symlink_status answers like status. Our
// walks, copies and removals never follow such an entry.
bool is_link(const std::filesystem::path& entry);

// Removes a file, a link (the link itself, never what it points to) or a folder tree,
// whose links are removed as links. A missing path is no error. The first failure is
// reported through `ec` and ends the removal.
void remove_tree(const std::filesystem::path& path, std::error_code& ec);

// Makes `to` a link to what the link `from` points to (a junction stays a junction on
// Windows). `to` must not exist.
std::error_code copy_link(const std::filesystem::path& from, const std::filesystem::path& to);

namespace detail {
// Removes one file, empty folder or link (platform halves).
std::error_code remove_one(const std::filesystem::path& path);
} // namespace detail

} // namespace vk
