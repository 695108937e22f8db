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
// permissions on the host. The library's copy_file turns a full disk into
// "Input/output error" on the host (a short sendfile); here the failure keeps the
// system's own error, and `failedFile` names the file it concerns: `to` when it cannot
// be created or written (a full disk among them), `from` when it cannot be read. A
// partly written `to` is removed.
std::error_code copy_new_file(const std::filesystem::path& from, const std::filesystem::path& to,
                              std::filesystem::path& failedFile);
// The same; failures throw std::filesystem::filesystem_error ("copy_file") whose first
// path is the file the failure concerns and whose second is the other one.
void copy_new_file(const std::filesystem::path& from, const std::filesystem::path& to);

// Copies a folder tree or one file; an existing target is replaced only by a newer
// source. A missing source, or one that is a link, is left alone. Failures throw
// std::filesystem::filesystem_error.
void copy_entry(const std::filesystem::path& from, const std::filesystem::path& to);

} // namespace vk
