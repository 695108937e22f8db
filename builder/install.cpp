#include "builder/install.h"

#include "builder/install_config.h"
#include "builder/records.h"
#include "foundation/file_util.h"
#include "foundation/text.h"

#include <algorithm>
#include <fstream>
#include <set>
#include <vector>

namespace vk::builder {

namespace fs = std::filesystem;
namespace platform = install_platform;

namespace {

constexpr const char* kPackageList = ".vk-package";
constexpr const char* kInstallMarker = ".vk-install";
constexpr const char* kSettingsFile = "instalacao.toml";

// The installation as a folder name: a trailing separator would leave no name.
fs::path clean_install(const fs::path& install) {
    return install.has_filename() ? install : install.parent_path();
}

// A status that cannot be read counts as absent.
bool exists_quietly(const fs::path& p) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(p, ec));
}

bool is_directory_quietly(const fs::path& p) {
    std::error_code ec;
    return fs::is_directory(fs::status(p, ec));
}

void throw_if(const std::error_code& ec, const fs::path& p) {
    if (ec) {
        throw fs::filesystem_error("instalacao", p, ec);
    }
}

fs::path with_suffix(const fs::path& name, const char* suffix) {
    fs::path result = name;
    result += suffix;
    return result;
}

// The whole file, or nothing when it cannot be read.
bool read_bytes(const fs::path& file, std::string& bytes) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        return false;
    }
    bytes.clear();
    char chunk[16384];
    while (in.read(chunk, sizeof chunk) || in.gcount() > 0) {
        bytes.append(chunk, static_cast<std::size_t>(in.gcount()));
    }
    return !in.bad();
}

// "<N>" + `infix` + 16 lower-case hexadecimal digits: the names of the folders a swap
// and a package leave beside the installation. The journal is outside input, so a name
// of any other shape in it is not followed.
bool is_swap_folder_name(const fs::path& candidate, const fs::path& installName,
                         const char* infix) {
    const platform::Name& text = candidate.native();
    const platform::Name prefix = with_suffix(installName, infix).native();
    if (text.size() != prefix.size() + 16 || text.compare(0, prefix.size(), prefix) != 0) {
        return false;
    }
    return std::all_of(
        text.begin() + static_cast<std::ptrdiff_t>(prefix.size()), text.end(),
        [](auto ch) { return (ch >= '0' && ch <= '9') || (ch >= 'a' && ch <= 'f'); });
}

struct Leftover {
    std::uint64_t marker;
    fs::path dir;
};

// Marked "<N>.old-*" folders in the parent: previous installations that a swap left
// behind. Folders without a marker are not ours to move.
std::vector<Leftover> gather_leftovers(const fs::path& parent, const fs::path& installName,
                                       InstallFileSystem& files) {
    std::vector<Leftover> leftovers;
    const platform::Name prefix = with_suffix(installName, ".old-").native();
    std::error_code ec;
    fs::directory_iterator it(parent, ec);
    if (ec) {
        return leftovers;
    }
    for (const fs::directory_entry& entry : it) {
        const platform::Name name = entry.path().filename().native();
        if (name.compare(0, prefix.size(), prefix) != 0 || !entry.is_directory() ||
            files.is_link(entry.path())) {
            continue;
        }
        if (const std::uint64_t marker = read_install_marker(entry.path())) {
            leftovers.push_back({marker, entry.path()});
        }
    }
    return leftovers;
}

// Puts an interrupted swap's previous installation back at `install` and archives the
// other leftovers.
void recover_leftovers(const fs::path& parent, const fs::path& install, InstallFileSystem& files) {
    const fs::path installName = install.filename();
    std::vector<Leftover> leftovers = gather_leftovers(parent, installName, files);

    if (!exists_quietly(install)) {
        std::string bytes;
        read_bytes(swap_journal_path(install), bytes);
        std::string line = bytes.substr(0, bytes.find('\n'));
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        fs::path named;
        for (const fs::path& candidate : platform::journal_names(line)) {
            if (!line.empty() && is_swap_folder_name(candidate, installName, ".old-")) {
                named = candidate;
                break;
            }
        }
        if (!named.empty() && is_directory_quietly(parent / named) &&
            !files.is_link(parent / named)) {
            throw_if(files.rename(parent / named, install), parent / named);
            std::erase_if(leftovers, [&](const Leftover& l) { return l.dir.filename() == named; });
        }
    }

    if (!exists_quietly(install) && !leftovers.empty()) {
        const auto newest =
            std::max_element(leftovers.begin(), leftovers.end(), [](const auto& a, const auto& b) {
                return a.marker != b.marker ? a.marker < b.marker : a.dir < b.dir;
            });
        throw_if(files.rename(newest->dir, install), newest->dir);
        leftovers.erase(newest);
    }

    if (exists_quietly(install)) {
        for (const Leftover& leftover : leftovers) {
            files.rename(leftover.dir, archive_name(parent, install));
        }
    }
}

// Staging folders "<N>.new-*" other than this job's: a job killed while it carried the
// player's files over, or between the renames of its swap, leaves its package there
// without the marker that would have its staging guard remove it. They hold a whole
// game, but only copies of the player's files, so they go; a folder of another name or
// shape and a link stay. The journal never names one: it names "<N>.old-*" folders only.
void remove_abandoned_staging(const fs::path& parent, const fs::path& install,
                              const fs::path& staged, InstallFileSystem& files,
                              const InstallLog& log) {
    const fs::path installName = install.filename();
    std::vector<fs::path> abandoned;
    std::error_code ec;
    for (fs::directory_iterator it(parent, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path name = it->path().filename();
        std::error_code statusError;
        if (is_swap_folder_name(name, installName, ".new-") && name != staged.filename() &&
            fs::is_directory(it->symlink_status(statusError)) && !files.is_link(it->path())) {
            abandoned.push_back(it->path());
        }
    }
    for (const fs::path& dir : abandoned) {
        const std::error_code failure = files.remove_tree(dir);
        if (!log) {
            continue;
        }
        log(failure ? "AVISO: nao foi possivel remover o pacote abandonado " + to_utf8(dir) + " (" +
                          describe_error(failure) + ")"
                    : "pacote abandonado removido: " + to_utf8(dir));
    }
}

bool is_settings_file(const fs::path& relative) {
    return platform::same_name(relative.generic_string<platform::Name::value_type>(),
                               fs::path(kSettingsFile).native());
}

// The package list and the marker of the staged folder. Both are checked after close:
// a truncated list would make the next installation take package files for the
// user's.
void write_package_files(const fs::path& staged, InstallFileSystem& files) {
    std::string list;
    for (auto it = fs::recursive_directory_iterator(staged);
         it != fs::recursive_directory_iterator(); ++it) {
        const fs::directory_entry& entry = *it;
        if (files.is_link(entry.path())) {
            it.disable_recursion_pending();
            continue;
        }
        if (!entry.is_regular_file()) {
            continue;
        }
        const fs::path relative = entry.path().lexically_relative(staged);
        if (is_settings_file(relative)) {
            continue;
        }
        list += platform::package_line(relative) + "\n";
    }
    list += std::string(kPackageList) + "\n" + kInstallMarker + "\n";
    // The system's error travels with the failure, so that a full disk is told as one.
    if (const std::error_code ec = files.write(staged / kPackageList, list)) {
        throw SwapError("nao foi possivel gravar a lista do pacote", ec);
    }
    if (const std::error_code ec =
            files.write(staged / kInstallMarker, std::to_string(platform::filetime_now()) + "\n")) {
        throw SwapError("nao foi possivel gravar a marca da instalacao", ec);
    }
}

std::set<platform::Name> read_package_list(const fs::path& dir) {
    std::set<platform::Name> keys;
    std::string bytes;
    if (!read_bytes(dir / kPackageList, bytes)) {
        return keys;
    }
    std::size_t start = 0;
    while (start < bytes.size()) {
        std::size_t end = bytes.find('\n', start);
        if (end == std::string::npos) {
            end = bytes.size();
        }
        std::string line = bytes.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (!line.empty()) {
            keys.insert(platform::package_key_from_line(line));
        }
        start = end + 1;
    }
    return keys;
}

// A relative path that stays inside the folder it was taken from.
bool stays_inside(const fs::path& relative) {
    return !relative.empty() && !relative.has_root_path() && *relative.begin() != "..";
}

// Copies the previous installation's user files into the staged folder. Paths are
// taken lexically from the enumeration and links are never entered but carried as
// links (a player's saves kept elsewhere through a junction stay reachable), so nothing
// outside the previous installation is read or written.
void carry_user_files(const fs::path& staged, const fs::path& install,
                      const std::function<bool(const fs::path&)>& isPackageEntry,
                      InstallFileSystem& files) {
    const std::set<platform::Name> keys = read_package_list(install);
    const bool hasList = !keys.empty();
    const auto isPackage = [&](const fs::path& relative) {
        if (hasList) {
            return keys.count(platform::package_key(relative)) != 0;
        }
        return isPackageEntry && isPackageEntry(relative);
    };

    for (auto it = fs::recursive_directory_iterator(install);
         it != fs::recursive_directory_iterator(); ++it) {
        const fs::path relative = it->path().lexically_relative(install);
        const bool link = files.is_link(it->path());
        if (!stays_inside(relative)) {
            it.disable_recursion_pending();
            continue;
        }
        if (!link && it->is_directory()) {
            if (!hasList && isPackage(relative)) {
                it.disable_recursion_pending();
            }
            continue;
        }
        if (link) {
            it.disable_recursion_pending();
        }
        if (isPackage(relative)) {
            continue;
        }
        const fs::path target = staged / relative;
        throw_if(files.create_directories(target.parent_path()), target.parent_path());
        if (!exists_quietly(target)) {
            // A full disk is the new package's, so it names the copy; anything else
            // names the user's file that could not be carried over.
            const std::error_code failed = files.copy(it->path(), target);
            throw_if(failed, classify_error(failed, 0) == ErrorKind::NoSpace ? target : it->path());
        }
    }
}

[[noreturn]] void throw_swap_failure(const fs::path& install, const fs::path& oldDir,
                                     const std::error_code& failure, bool previousInPlace) {
    const std::string cause =
        "nao foi possivel trocar a versao instalada (" + describe_error(failure);
    if (previousInPlace) {
        throw SwapError(cause + "). O jogo esta aberto? A versao anterior foi mantida.", failure);
    }
    const std::string tail = read_install_marker(oldDir) != 0
                                 ? " e volta sozinha na proxima execucao do Builder."
                                 : "; renomeie-a de volta para " + to_utf8(install) + ".";
    throw SwapError(cause + ") nem restaurar a anterior. A versao anterior esta em " +
                        to_utf8(oldDir) + tail,
                    failure, oldDir);
}

} // namespace

InstallTargetState inspect_install_target(const fs::path& base, const std::wstring& name) {
    const fs::path namePath = path_from_utf8(to_utf8(name));
    InstallTargetState state;
    state.dir = base / namePath;
    state.previous = base / with_suffix(namePath, ".anterior");

    if (is_directory_quietly(state.dir)) {
        std::error_code ec;
        const fs::directory_iterator it(state.dir, ec);
        state.non_empty_dir = !ec && it != fs::directory_iterator();
    }
    if (state.non_empty_dir) {
        state.has_marker = read_install_marker(state.dir) != 0;
        state.portable_saves = read_install_config(state.dir, nullptr).saves == 1;
    }
    return state;
}

bool is_package_entry(const fs::path& relative) {
    static const char* const kNames[] = {
        platform::kGameExecutable, "LEIA-ME.txt", "VERSAO.txt", "licencas", ".vk-builder", "data",
    };
    const fs::path first = relative.empty() ? fs::path() : *relative.begin();
    for (const char* name : kNames) {
        if (platform::same_name(first.native(), fs::path(name).native())) {
            return true;
        }
    }
    const auto elements = std::distance(relative.begin(), relative.end());
    return elements == 1 && platform::same_name(relative.extension().native(),
                                                fs::path(platform::kLibraryExtension).native());
}

std::uint64_t read_install_marker(const fs::path& dir) {
    std::ifstream in(dir / kInstallMarker, std::ios::binary);
    std::uint64_t value = 0;
    if (!(in >> value)) {
        return 0;
    }
    return value;
}

fs::path swap_journal_path(const fs::path& install) {
    const fs::path clean = clean_install(install);
    fs::path name = ".";
    name += clean.filename();
    name += ".troca";
    return clean.parent_path() / name;
}

fs::path archive_name(const fs::path& parent, const fs::path& install) {
    fs::path base = clean_install(install).filename();
    base += ".anterior-";
    base += platform::local_stamp();
    base += "-";
    for (;;) {
        fs::path candidate = base;
        candidate += random_hex_token().substr(0, 6);
        std::error_code ec;
        const fs::file_status status = fs::symlink_status(parent / candidate, ec);
        if (ec || !fs::exists(status)) {
            return parent / candidate;
        }
    }
}

void archive_previous_install(const fs::path& parent, const fs::path& install,
                              const fs::path& oldDir) {
    archive_previous_install(parent, install, oldDir, real_install_file_system());
}

void archive_previous_install(const fs::path& parent, const fs::path& install,
                              const fs::path& oldDir, InstallFileSystem& files) {
    fs::path target = parent / with_suffix(clean_install(install).filename(), ".anterior");
    std::error_code ec;
    if (fs::exists(fs::symlink_status(target, ec)) && !ec) {
        if (files.rename(target, archive_name(parent, install))) {
            target = archive_name(parent, install);
        }
    }
    if (const std::error_code failure = files.rename(oldDir, target)) {
        throw ArchiveError("a versao nova foi instalada, mas a anterior nao pode ser guardada em " +
                           to_utf8(target) + " (" + describe_error(failure) +
                           "); ela continua em " + to_utf8(oldDir));
    }
}

void install_package(const fs::path& staged, const fs::path& install,
                     const std::function<bool(const fs::path&)>& isPackageEntry,
                     const std::atomic<bool>* cancel, const InstallLog& log) {
    install_package(staged, install, isPackageEntry, cancel, real_install_file_system(), log);
}

void install_package(const fs::path& stagedPath, const fs::path& installPath,
                     const std::function<bool(const fs::path&)>& isPackageEntry,
                     const std::atomic<bool>* cancel, InstallFileSystem& files,
                     const InstallLog& log) {
    const fs::path staged = clean_install(stagedPath);
    const fs::path install = clean_install(installPath);
    const fs::path parent = install.parent_path();
    const fs::path journal = swap_journal_path(install);

    recover_leftovers(parent, install, files);
    remove_abandoned_staging(parent, install, staged, files, log);
    write_package_files(staged, files);
    if (exists_quietly(install)) {
        carry_user_files(staged, install, isPackageEntry, files);
    }

    if (cancel && cancel->load()) {
        throw SwapCancelled("cancelado antes da troca");
    }

    fs::path oldName = install.filename();
    oldName += ".old-";
    oldName += random_hex_token();
    const fs::path oldDir = parent / oldName;
    const bool hadInstall = exists_quietly(install);
    if (hadInstall) {
        std::string bytes;
        std::error_code ec;
        if (!platform::journal_bytes(oldName, bytes) ||
            (ec = files.write(journal, bytes + "\r\n"))) {
            throw SwapError("nao foi possivel registrar a troca em " + to_utf8(journal), ec);
        }
    }

    std::error_code failure;
    bool movedAside = false;
    if (hadInstall) {
        failure = files.rename(install, oldDir);
        movedAside = !failure;
    }
    if (!failure) {
        failure = files.rename(staged, install);
    }
    if (failure) {
        // What the message says follows what really happened: the previous
        // installation is in place when it was never moved or was moved back.
        bool previousInPlace = !movedAside;
        if (movedAside && !exists_quietly(install) && exists_quietly(oldDir)) {
            previousInPlace = !files.rename(oldDir, install);
        }
        throw_swap_failure(install, oldDir, failure, previousInPlace);
    }

    files.remove(journal);
    if (hadInstall) {
        archive_previous_install(parent, install, oldDir, files);
    }
}

} // namespace vk::builder
