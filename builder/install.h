// Installation folders: the inspection the windowed programs run before a build, and
// the installation of a staged package, which swaps it into place while keeping the
// user's own files and the previous installation.
//
// With I the installation folder, P its parent and N its name, these names live on
// disk:
//   I/.vk-package            package list: one path per line, relative to I, '/' as
//                            separator, UTF-8, each line ended by LF; then the lines
//                            ".vk-package" and ".vk-install". Files not listed are
//                            the user's and are carried into every later installation.
//   I/.vk-install            install marker: the install time as 100-ns intervals since
//                            1601-01-01 UTC (a Windows FILETIME) in decimal, then LF.
//   P/.N.troca               swap journal: the name of the folder holding the previous
//                            installation during the swap in UTF-8, then CR LF. Older
//                            Windows builders wrote one byte per character (Latin-1);
//                            such journals are still read.
//   P/N.old-<16 hex>         the previous installation while the swap runs
//   P/N.anterior             the installation before the current one
//   P/N.anterior-<YYYYmmdd-HHMMSS>-<6 hex>   older archives and archived leftovers
//   P/N.new-<16 hex>         the staged package; one that a killed job left behind
//                            (no marker: it was taken off when the installation began)
//                            is removed by the next installation, after the journal
//                            has put an interrupted swap's previous installation back
//
// The swap is: journal written; I renamed to N.old-*; the staged folder renamed to I;
// journal removed; N.old-* renamed to N.anterior. A swap interrupted between the two
// renames leaves the journal and a marked N.old-* folder, which the next installation
// into the same place puts back before anything else.
#pragma once

#include "builder/install_fs.h"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

namespace vk::builder {

// What an installation folder looks like before a build.
struct InstallTargetState {
    bool non_empty_dir = false;
    bool has_marker = false;
    bool portable_saves = false;
    std::filesystem::path dir;
    std::filesystem::path previous;
};

// A failed swap, with the code of the failed operation (value 0 when there is none).
// `movedTo` is set when the previous installation was moved aside and could not be
// put back: it names the folder that holds it now.
class SwapError : public std::runtime_error {
  public:
    SwapError(const std::string& message, std::error_code code, std::filesystem::path movedTo = {})
        : std::runtime_error(message), code_(code), movedTo_(std::move(movedTo)) {}
    const std::error_code& code() const { return code_; }
    const std::filesystem::path& movedTo() const { return movedTo_; }

  private:
    std::error_code code_;
    std::filesystem::path movedTo_;
};

// The cancel flag was set before the swap began; nothing was swapped.
class SwapCancelled : public std::runtime_error {
  public:
    explicit SwapCancelled(const std::string& message) : std::runtime_error(message) {}
};

// The new version is installed; only setting the previous one aside failed.
class ArchiveError : public std::runtime_error {
  public:
    explicit ArchiveError(const std::string& message) : std::runtime_error(message) {}
};

// `base`/`name`; does not throw for a missing folder.
InstallTargetState inspect_install_target(const std::filesystem::path& base,
                                          const std::wstring& name);

// Lines for the job's log.
using InstallLog = std::function<void(const std::string&)>;

// Installs the staged folder as `install`. `isPackageEntry` decides, for a previous
// installation without a package list, which of its entries were the package's (may
// be empty: then everything is the user's). The cancel flag is read once, before the
// swap. Abandoned staging folders it removes are named in `log` (may be empty).
// Throws SwapCancelled, SwapError, ArchiveError, std::runtime_error or
// std::filesystem::filesystem_error.
void install_package(const std::filesystem::path& staged, const std::filesystem::path& install,
                     const std::function<bool(const std::filesystem::path&)>& isPackageEntry,
                     const std::atomic<bool>* cancel, const InstallLog& log = {});
void install_package(const std::filesystem::path& staged, const std::filesystem::path& install,
                     const std::function<bool(const std::filesystem::path&)>& isPackageEntry,
                     const std::atomic<bool>* cancel, InstallFileSystem& files,
                     const InstallLog& log = {});

// Whether an entry of an installation without a package list was the package's.
bool is_package_entry(const std::filesystem::path& relative);

// The value of `dir`/.vk-install; 0 when there is no usable marker.
std::uint64_t read_install_marker(const std::filesystem::path& dir);

std::filesystem::path swap_journal_path(const std::filesystem::path& install);

// A free `parent`/N.anterior-<local time>-<6 hex>.
std::filesystem::path archive_name(const std::filesystem::path& parent,
                                   const std::filesystem::path& install);

// Moves `oldDir` to `parent`/N.anterior, first moving an existing N.anterior aside.
// Throws ArchiveError.
void archive_previous_install(const std::filesystem::path& parent,
                              const std::filesystem::path& install,
                              const std::filesystem::path& oldDir);
void archive_previous_install(const std::filesystem::path& parent,
                              const std::filesystem::path& install,
                              const std::filesystem::path& oldDir, InstallFileSystem& files);

// The system's lower-casing of the text.
std::wstring lower_copy(std::wstring text);

// Platform halves (install_win32.cpp, install_posix.cpp).
namespace install_platform {

using Name = std::filesystem::path::string_type;

// "Varnok.exe" / "Varnok" and ".dll" / ".so".
extern const char* const kGameExecutable;
extern const char* const kLibraryExtension;

// Windows file names compare without regard to case; host names that differ only in
// case name different files, so the host compares them exactly.
bool same_name(const Name& a, const Name& b);
// The key under which a relative path is looked up in a package list, and the key a
// list line stands for (folded with lower_copy on Windows, unchanged on the host).
Name package_key(const std::filesystem::path& relative);
Name package_key_from_line(const std::string& line);
// The line a relative path takes in a package list.
std::string package_line(const std::filesystem::path& relative);

// The journal's bytes for a folder name (false when the name cannot be recorded), and
// the names the bytes of the journal's first line can stand for, most likely first.
bool journal_bytes(const std::filesystem::path& name, std::string& bytes);
std::vector<std::filesystem::path> journal_names(const std::string& bytes);

// 100-ns intervals since 1601-01-01 UTC.
std::uint64_t filetime_now();
// Local time as "%Y%m%d-%H%M%S".
std::string local_stamp();

} // namespace install_platform

} // namespace vk::builder
