// Steps `Step::Configure` to `Step::Install` of a full build job: source folders the compiler tools
// can use, the CMake configure and compile runs, the package in a staging folder, the three runs
// that test the built game, and the swap into the installation.
#include "builder/build_job.h"

#include "builder/export.h"
#include "builder/install.h"
#include "builder/install_config.h"
#include "foundation/file_util.h"
#include "foundation/file_write.h"
#include "foundation/process.h"
#include "foundation/text.h"

#include <cerrno>
#include <set>
#include <vector>

namespace vk::builder::detail {

namespace {

// Short local spellings of the foundation conversions and quoting that the command lines below use
// throughout.
std::string utf8(const fs::path& path) {
    return vk::to_utf8(path);
}
std::wstring wide(const std::string& text) {
    return vk::from_utf8(text);
}
std::wstring q(const std::wstring& text) {
    return vk::quote_arg(text);
}
// A path is taken to UTF-8 and then to wide text before quoting, the same route wide_path takes.
std::wstring q(const fs::path& path) {
    return vk::quote_arg(wide(utf8(path)));
}

// Whether the compiler tools can be handed the folder where it is.
bool usable_by_tools(const fs::path& folder) {
    // Both tests must pass: every character fits the ANSI code page, and the UTF-16 length is at
    // most kMaxCacheUnits. A folder failing either is copied into the cache by usable_sources.
    return vk::fits_ansi_code_page(wide(utf8(folder))) &&
           vk::to_utf16_units(folder).size() <= kMaxCacheUnits;
}

// Debug and other build types keep separate incremental folders, so switching type does not
// discard the other's build.
fs::path build_folder(const Job& job) {
    return job.cache / (job.request.buildType == "Debug" ? "cmake-debug" : "cmake");
}

// Newline-joined kit, SDL3 and toml folders, toolchain install folder and MSVC version.
// configure_step compares it with build/.vk-kit, and any difference discards the incremental
// build.
std::string kit_stamp(const Job& job) {
    return utf8(job.kit) + "\n" + utf8(job.sdl3) + "\n" + utf8(job.toml) + "\n" +
           utf8(job.toolchain.installDir) + "\n" + job.toolchain.msvcVersion;
}

// The staging marker is what lets the job's guard, or the next job, remove a staging
// folder; a folder whose marker cannot be written (a full disk) goes at once instead.
bool mark_staging(const fs::path& staging, const std::string& bytes, std::error_code& ec) {
    // Cleared so that a failure which sets no errno reports EIO instead of a stale value.
    errno = 0;
    std::ofstream out(staging / ".vk-stage", std::ios::binary | std::ios::trunc);
    out << bytes;
    out.close();
    // Tested after close, so both the write and the close must have succeeded.
    if (out) {
        return true;
    }
    ec = std::error_code(errno != 0 ? errno : EIO, std::generic_category());
    std::error_code ignored;
    // The folder's own removal error is dropped; ec keeps the marker's error for the caller.
    vk::remove_tree(staging, ignored);
    return false;
}

// Writes a one-byte marker so the folder can be removed later. If even that fails, mark_staging
// removes the folder at once, and either outcome is accepted.
void mark_staging_for_removal(const fs::path& staging) {
    std::error_code ec;
    mark_staging(staging, "x", ec);
}

struct SourceFolders {
    fs::path kit, sdl3, toml;
};

// Each of the three folders is judged on its own, and only an unusable one is copied into the
// cache. The kit copies only kKitItems, so the result may mix original and cached folders.
SourceFolders usable_sources(Job& job) {
    SourceFolders folders{job.kit, job.sdl3, job.toml};
    if (!usable_by_tools(folders.kit)) {
        const fs::path target = job.cache / "kit";
        job.line("copiando o kit para " + utf8(target));
        for (const char* item : kKitItems) {
            vk::copy_entry(job.kit / item, target / item);
        }
        folders.kit = target;
    }
    if (!usable_by_tools(folders.sdl3)) {
        const fs::path target = job.cache / "sdl3";
        job.line("copiando as fontes do SDL3 para " + utf8(target));
        vk::copy_entry(job.sdl3, target);
        folders.sdl3 = target;
    }
    if (!usable_by_tools(folders.toml)) {
        const fs::path target = job.cache / "tomlplusplus";
        job.line("copiando as fontes do toml++ para " + utf8(target));
        vk::copy_entry(job.toml, target);
        folders.toml = target;
    }
    return folders;
}

// Removes cache/mods first, so a job not from a project, or a kit without mods, leaves no mods
// from an earlier job.
void copy_mods(Job& job) {
    const fs::path mods = job.cache / "mods";
    std::error_code ec;
    vk::remove_tree(mods, ec);
    if (!job.fromProject() || !fs::is_directory(job.kit / "mods", ec)) {
        return;
    }
    fs::create_directories(mods);
    // Only regular files at the top of the kit's mods folder are copied; subfolders such as assets
    // go into the package in package_step.
    for (const fs::directory_entry& entry : fs::directory_iterator(job.kit / "mods")) {
        if (entry.is_regular_file()) {
            vk::copy_new_file(entry.path(), mods / entry.path().filename());
        }
    }
    int count = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator(mods)) {
        if (entry.path().extension() == ".cpp") {
            ++count;
        }
    }
    job.line("mods em C++: " + std::to_string(count));
}

// A project job turns VK_MODS on and points it at cache/mods. Any other job passes OFF with an
// empty folder, and since -D sets the cache entry, this replaces whatever an earlier configure
// stored.
std::wstring configure_command(const Job& job, const SourceFolders& src, const fs::path& build) {
    const std::wstring mods =
        job.fromProject()
            ? L" -DVK_MODS=ON " + q(L"-DVK_MODS_DIR=" + cmake_path(job.cache / "mods"))
            : std::wstring(L" -DVK_MODS=OFF -DVK_MODS_DIR=");
    // Each -D that carries a path is quoted as one argument. The FETCHCONTENT_SOURCE_DIR values
    // point at local sources, and FETCHCONTENT_FULLY_DISCONNECTED keeps CMake from fetching
    // anything.
    return q(job.toolchain.cmake) + L" -S " + q(src.kit) + L" -B " + q(build) + L" -G Ninja" +
           L" " + q(L"-DCMAKE_MAKE_PROGRAM=" + cmake_path(job.toolchain.ninja)) +
           L" -DCMAKE_BUILD_TYPE=" + wide(job.request.buildType) +
           compiler_arguments(job.toolchain) +
           L" -DBUILD_TESTS=OFF -DVK_BUILD_TOOLS=OFF -DVK_BUILD_WINDOW=ON" + L" " +
           q(L"-DVK_GENERATED_DIR=" + cmake_path(job.cache / "generated")) + L" " +
           q(L"-DFETCHCONTENT_SOURCE_DIR_SDL3=" + cmake_path(src.sdl3)) + L" " +
           q(L"-DFETCHCONTENT_SOURCE_DIR_TOMLPLUSPLUS=" + cmake_path(src.toml)) +
           L" -DFETCHCONTENT_FULLY_DISCONNECTED=ON" + L" " +
           q(L"-DVK_VERSION_OVERRIDE=" + wide(job.versionLabel)) + mods;
}

std::wstring wide_path(const fs::path& path) {
    return wide(utf8(path));
}

} // namespace

void configure_step(Job& job) {
    job.tracker.enter(Step::Configure);
    const SourceFolders src = usable_sources(job);
    copy_mods(job);
    const fs::path build = build_folder(job);
    const std::string stamp = kit_stamp(job);
    std::error_code ec;
    // A clean request, or a stamp that differs from the current one, empties the build folder
    // before configuring.
    if (job.request.clean || vk::read_text_trimmed(build / ".vk-kit") != stamp) {
        // The message appears only when there was a folder to discard.
        if (fs::exists(build, ec)) {
            job.line("build incremental descartado (kit, compilador ou pedido)");
        }
        vk::remove_tree(build, ec);
        if (ec) {
            throw StepError(ErrorKind::Other, "nao foi possivel limpar " + utf8(build) + " (" +
                                                  vk::describe_error(ec) + ")");
        }
    }
    fs::create_directories(build);
    const int code = run_command(job.log, configure_command(job, src, build), wide_path(build),
                                 job.toolchain.env, nullptr, 0);
    // The excerpt comes from the tail, which holds only this step's lines since tracker.enter
    // cleared it.
    if (code != 0) {
        throw StepError(ErrorKind::Build,
                        "a configuracao do CMake falhou:\n" + tail_excerpt(job.tail));
    }
    // Written only after a successful configure. A failed configure that started from an emptied
    // folder leaves no stamp, so the next job starts empty again.
    write_job_file(build / ".vk-kit", stamp);
}

void compile_step(Job& job, fs::path& exe) {
    job.tracker.enter(Step::Compile);
    const fs::path build = build_folder(job);
    const std::wstring command =
        q(job.toolchain.cmake) + L" --build " + q(build) + L" --target Varnok";
    // Ninja's "[done/total]" lines move this step's progress; the compile builds only the Varnok
    // target.
    const LineFunction ninja = [&job](const std::string& line) {
        parse_ninja_progress(job.progress, line);
    };
    if (run_command(job.log, command, wide_path(build), job.toolchain.env, ninja, 0) != 0) {
        throw StepError(ErrorKind::Build, "a compilacao falhou:\n" + tail_excerpt(job.tail));
    }
    exe = build / "app" / install_platform::kGameExecutable;
    std::error_code ec;
    // An exit code of 0 without the executable is still a failure, of kind Other.
    if (!fs::is_regular_file(exe, ec)) {
        throw StepError(ErrorKind::Other, "a compilacao nao produziu " + utf8(exe));
    }
}

namespace {

fs::path make_staging_folder(Job& job) {
    const std::string stem = vk::to_utf8(job.request.name) + ".new-";
    // Name "<request name>.new-<token>" under job.out. create_directory returns false without an
    // error when the name exists, which leads to a new token, up to 16 tries; any real error stops
    // at once.
    for (int attempt = 0; attempt < 16; ++attempt) {
        const fs::path candidate = job.out / vk::path_from_utf8(stem + vk::random_hex_token());
        std::error_code ec;
        if (fs::create_directory(candidate, ec)) {
            return candidate;
        }
        if (ec) {
            throw StepError(classify_error(ec, ErrorKind::Other),
                            "nao foi possivel criar o pacote em " + utf8(job.out) + " (" +
                                vk::describe_error(ec) + ")");
        }
    }
    throw StepError(ErrorKind::Other, "nao foi possivel criar uma pasta de pacote exclusiva");
}

void write_install_settings(Job& job, const fs::path& staging) {
    InstallConfig config;
    // Called only when the request's portableSaves is set, so saves becomes 1 or 0 from its value.
    config.saves = *job.request.portableSaves ? 1 : 0;
    // The player's subtitle choice of the previous installation survives the rebuild;
    // only where the saves live comes from the job.
    std::error_code ec;
    // The subtitle language is read only when the current installation has instalacao.toml, and
    // otherwise keeps InstallConfig's default.
    if (fs::is_regular_file(job.result.installDir / "instalacao.toml", ec)) {
        config.subtitleLanguage =
            read_install_config(job.result.installDir, nullptr).subtitleLanguage;
    }
    std::string error;
    std::error_code code;
    if (!write_install_config(staging, config, &error, &code)) {
        throw StepError(classify_error(code, ErrorKind::Other), error);
    }
    job.line(std::string("saves: ") +
             (*job.request.portableSaves ? "portatil (saves\\ na instalacao)" : "Documentos"));
}

// Mirrors job.dataDir() into staging/data, making hard links where it can and copies where it
// cannot, and logs both counts.
void link_data(Job& job, const fs::path& staging) {
    const fs::path target = staging / "data";
    fs::create_directories(target);
    const fs::path data = fs::weakly_canonical(job.dataDir());
    uint64_t links = 0, copies = 0;
    for (auto it = fs::recursive_directory_iterator(job.dataDir());
         it != fs::recursive_directory_iterator(); ++it) {
        const fs::directory_entry& entry = *it;
        // A link, to a file or a folder, is neither entered nor placed in the package.
        if (vk::is_link(entry.path())) {
            it.disable_recursion_pending();
            continue;
        }
        // Both sides go through weakly_canonical, so the relative path is taken between paths of
        // the same form.
        const fs::path rel = vk::relative_to(fs::weakly_canonical(entry.path()), data);
        const fs::path to = target / rel;
        if (entry.is_directory()) {
            fs::create_directories(to);
            continue;
        }
        std::error_code ec;
        fs::create_hard_link(entry.path(), to, ec);
        // When the file system refuses a hard link, for instance when staging and data are on
        // different volumes, the file is copied instead.
        if (ec) {
            vk::copy_new_file(entry.path(), to);
            ++copies;
        } else {
            ++links;
        }
    }
    job.line("dados no pacote: " + std::to_string(links) + " links, " + std::to_string(copies) +
             " copias");
}

} // namespace

void package_step(Job& job, const fs::path& exe) {
    job.tracker.enter(Step::Package);
    const fs::path staging = make_staging_folder(job);
    std::error_code markError;
    // A failed marker has already removed the folder, so job.staging.path is set only for a marked
    // folder that the guard may remove.
    if (!mark_staging(staging, "pacote temporario do Varnok Builder\n", markError)) {
        throw fs::filesystem_error("montando o pacote", staging / ".vk-stage", markError);
    }
    job.staging.path = staging;

    fs::create_directories(staging / "licencas");
    vk::copy_new_file(exe, staging / install_platform::kGameExecutable);
    std::error_code ec;
    // An empty crtDir means no run-time DLLs go into the package.
    if (!job.toolchain.crtDir.empty()) {
        for (const fs::directory_entry& entry : fs::directory_iterator(job.toolchain.crtDir)) {
            // A folder named like a DLL is not one of the run-time's files.
            if (entry.is_regular_file(ec) &&
                vk::to_upper_ascii(utf8(entry.path().extension())) == ".DLL") {
                vk::copy_new_file(entry.path(), staging / entry.path().filename());
            }
        }
    }
    vk::copy_new_file(job.kit / "tools" / "dist" / "LEIA-ME.txt", staging / "LEIA-ME.txt");
    vk::copy_new_file(job.kit / "LICENSE", staging / "licencas" / "VarnokRecompiled-MIT.txt");
    // The SDL3 and toml++ licences are copied only when present, unlike the kit's LEIA-ME and
    // LICENSE.
    if (fs::is_regular_file(job.sdl3 / "LICENSE.txt", ec)) {
        vk::copy_new_file(job.sdl3 / "LICENSE.txt", staging / "licencas" / "SDL3-zlib.txt");
    }
    if (fs::is_regular_file(job.toml / "LICENSE", ec)) {
        vk::copy_new_file(job.toml / "LICENSE", staging / "licencas" / "tomlplusplus-MIT.txt");
    }
    if (job.request.portableSaves) {
        write_install_settings(job, staging);
    }
    link_data(job, staging);
    // Asset mods go into the package only for a project job whose kit has mods/assets.
    if (job.fromProject() && fs::is_directory(job.kit / "mods" / "assets", ec)) {
        fs::create_directories(staging / "mods" / "assets");
        vk::copy_entry(job.kit / "mods" / "assets", staging / "mods" / "assets");
        job.line("mods de arquivos copiados para o pacote");
    }
}

namespace {

// Every entry of the staging folder, relative to it: the package as the test runs of
// the game find it. Links are entries of their own, never entered.
std::set<fs::path> package_entries(const fs::path& staging) {
    std::set<fs::path> entries;
    for (auto it = fs::recursive_directory_iterator(staging);
         it != fs::recursive_directory_iterator(); ++it) {
        if (vk::is_link(it->path())) {
            it.disable_recursion_pending();
        }
        entries.insert(it->path().lexically_relative(staging));
    }
    return entries;
}

// The test runs have the staging folder as their working folder. What they leave there
// (a memory card or a settings file a game makes on its first boot) is not the
// package's: installed and listed as a package file, it would replace the player's own
// file at the next rebuild. So it goes before the package is finished.
void remove_run_leftovers(Job& job, const fs::path& staging, const std::set<fs::path>& package) {
    // Entries are gathered first and removed afterwards, so the removals never run under the live
    // iterator. An entry missing from the snapshot is removed whole, so its contents are not
    // visited.
    std::vector<fs::path> leftovers;
    for (auto it = fs::recursive_directory_iterator(staging);
         it != fs::recursive_directory_iterator(); ++it) {
        if (package.count(it->path().lexically_relative(staging)) == 0) {
            leftovers.push_back(it->path());
            it.disable_recursion_pending();
        } else if (vk::is_link(it->path())) {
            it.disable_recursion_pending();
        }
    }
    for (const fs::path& leftover : leftovers) {
        job.line("deixado pelos testes do jogo, nao instalado: " +
                 utf8(leftover.lexically_relative(staging).generic_u8string()));
        std::error_code ec;
        vk::remove_tree(leftover, ec);
        // A leftover that cannot be removed stops the package with a filesystem_error.
        if (ec) {
            throw fs::filesystem_error("removendo o que os testes deixaram", leftover, ec);
        }
    }
}

void check_version(Job& job, const std::wstring& exe, const std::wstring& dir) {
    // Two tries, each starting from an empty versionLine. Success needs exit code 0 and "Varnok"
    // in the first non-empty line. The first failure is logged and retried, and the second throws.
    for (int attempt = 0; attempt < 2; ++attempt) {
        job.versionLine.clear();
        const LineFunction keepFirst = [&job](const std::string& line) {
            if (job.versionLine.empty() && !line.empty()) {
                job.versionLine = line;
            }
        };
        // An empty environment map lets the game inherit the job's environment rather than the
        // toolchain's, with a 60 s limit.
        const int code = run_command(job.log, exe + L" --version", dir, {}, keepFirst, 60000);
        if (code == 0 && job.versionLine.find("Varnok") != std::string::npos) {
            return;
        }
        const std::string what = "--version sem a linha esperada (codigo " + std::to_string(code) +
                                 ", primeira linha \"" + job.versionLine + "\")";
        if (attempt == 0) {
            job.line(what + ": tentando de novo");
            continue;
        }
        job.line(what);
        throw StepError(ErrorKind::Other,
                        "o executavel compilado nao respondeu a --version (codigo " +
                            std::to_string(code) + ", saida \"" + job.versionLine + "\")");
    }
}

} // namespace

void verify_step(Job& job) {
    job.tracker.enter(Step::Verify);
    const fs::path staging = job.staging.path;
    const std::wstring dir = wide_path(staging);
    const std::wstring exe = q(staging / install_platform::kGameExecutable);
    // The snapshot is taken before any test run, so anything the runs create is later told apart
    // as a leftover.
    const std::set<fs::path> package = package_entries(staging);
    check_version(job, exe, dir);

    job.progress.report(0.1, "conferindo os dados do pacote");
    if (run_command(job.log, exe + L" --verify-data", dir, {}, nullptr, 600000) != 0) {
        throw StepError(ErrorKind::Verify,
                        "os dados do pacote nao conferem:\n" + tail_excerpt(job.tail));
    }

    job.progress.report(0.4, "boot de teste (sem o CDI)");
    bool reached = false;
    const LineFunction watch = [&reached](const std::string& line) {
        // rfind at position 0 is a prefix test: the line must start with this 30-character phrase.
        if (line.size() >= 30 && line.rfind("ok: limite de VBlanks atingido", 0) == 0) {
            reached = true;
        }
    };
    const std::wstring boot = exe + L" --headless --vblanks " +
                              std::to_wstring(job.request.verifyVblanks) + L" --rtc 1700000000";
    const int code = run_command(job.log, boot, dir, {}, watch, 600000);
    // Both are required, so a run that exits with 0 without reaching the VBlank limit still fails.
    if (code != 0 || !reached) {
        throw StepError(ErrorKind::Verify,
                        "o executavel compilado falhou no boot de teste (codigo " +
                            std::to_string(code) + "):\n" + tail_excerpt(job.tail));
    }
    // Runs after the last test run, and VERSAO.txt is written after it, so the new file is not
    // taken for a leftover.
    remove_run_leftovers(job, staging, package);

    // Written in text mode on Windows; the host writes the same CR LF bytes itself.
    std::string text = job.versionLine +
                       "\nDistribuicao: compilada pelo Varnok Builder (uso local; "
                       "nao publicar)\nMontada em: " +
                       vk::local_time_text("%Y-%m-%d %H:%M") + "\n" +
                       compiler_description(job.toolchain);
    std::string crlf;
    // Puts a CR before each LF, for example "a\nb" becomes "a\r\nb".
    for (const char ch : text) {
        if (ch == '\n') {
            crlf += '\r';
        }
        crlf += ch;
    }
    write_job_file(staging / "VERSAO.txt", crlf);
}

void install_step(Job& job) {
    job.tracker.enter(Step::Install);
    const fs::path staging = job.staging.path;
    std::error_code ec;
    // The marker goes before the swap so the installed folder does not carry it; each failure path
    // below writes it back so the staging folder stays removable.
    fs::remove(staging / ".vk-stage", ec);
    try {
        install_package(staging, job.result.installDir, is_package_entry, job.callbacks.cancel,
                        [&job](const std::string& text) { job.line(text); });
    } catch (const ArchiveError& e) {
        // An ArchiveError does not stop the job: the install counts as done, with the warning kept
        // in the result and the log.
        job.result.warning = e.what();
        job.line(std::string("AVISO: ") + e.what());
    } catch (const SwapCancelled&) {
        mark_staging_for_removal(staging);
        throw Cancelled{};
    } catch (const SwapError& e) {
        mark_staging_for_removal(staging);
        // Records where the previous installation was moved, so the result can report it.
        job.result.previousMovedTo = e.movedTo();
        throw StepError(classify_error(e.code(), ErrorKind::Install), e.what());
    } catch (const fs::filesystem_error&) {
        // Classified and named by the job's own handler: a full disk stays a full disk.
        mark_staging_for_removal(staging);
        throw;
    } catch (const std::exception& e) {
        mark_staging_for_removal(staging);
        // Any other standard exception becomes an Install error, after the staging folder has been
        // marked for removal.
        throw StepError(ErrorKind::Install, e.what());
    }
}

} // namespace vk::builder::detail
