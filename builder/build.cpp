// The frame of the build job: set-up, the input checks of step 0, the toolchain and
// recompilation steps, the end of an export-only job and the top-level handlers that
// turn every failure into the Result.
#include "builder/build.h"

#include "builder/build_job.h"
#include "builder/export.h"
#include "builder/install.h"
#include "builder/kit_check.h"
#include "foundation/file_util.h"
#include "foundation/file_write.h"
#include "foundation/process.h"
#include "foundation/reserved_name.h"
#include "foundation/sha256.h"
#include "foundation/text.h"
#include "recomp/recompiler.h"
#include "recomp/write_error.h"

#include <cstdio>
#include <random>
#include <sstream>

namespace vk::builder {

using detail::Job;
namespace fs = std::filesystem;

namespace {

// UTF-8 text of a path, for messages and the log.
std::string utf8(const fs::path& path) {
    return vk::to_utf8(path);
}

// Length of a path in UTF-16 code units, the measure that kMaxFolderUnits and kMaxCacheUnits are
// compared against.
std::size_t units(const fs::path& path) {
    return vk::to_utf16_units(path).size();
}

// The installation name becomes a folder beside the output's own folders: anything
// that is not one plain name would install into the output folder itself, its parent or
// a device. The one rule for reserved names holds on both targets, so a name the host
// port accepts is accepted on Windows too.
bool is_valid_install_name(const std::wstring& name) {
    // An empty name, "." or ".." would resolve to the output folder or its parent. Reserved device
    // names are refused on every platform.
    if (name.empty() || name == L"." || name == L".." ||
        vk::is_windows_reserved_name(vk::to_utf8(name))) {
        return false;
    }
    for (const wchar_t ch : name) {
        // Control characters and every character in this set are refused, so no separator can
        // split the name into more than one path component.
        if (ch < 0x20 || std::wstring_view(L"\\/:*?\"<>|").find(ch) != std::wstring_view::npos) {
            return false;
        }
    }
    return true;
}

// A path as guards and the cache key compare it: lexically normal, without a trailing
// separator, and in the letter case the platform's comparisons use.
fs::path comparable_path(const fs::path& path) {
    // Example: "C:/out/x/../game/" normalises to "C:/out/game/", which has no filename, so the
    // empty last part is dropped to give "C:/out/game". A bare root has no relative path and is
    // kept as it is.
    fs::path normal = path.lexically_normal();
    if (!normal.has_filename() && normal.has_relative_path()) {
        normal = normal.parent_path();
    }
    return fold_path_case(normal);
}

// Whether `folder` lies in (or is) `managed`; a folder that cannot be resolved does not.
bool lies_inside(const fs::path& folder, const fs::path& managed) {
    std::error_code ec1, ec2;
    // weakly_canonical resolves links in the part of the path that exists. A project reached
    // through a link is still found inside the managed folder.
    const fs::path a = fs::weakly_canonical(folder, ec1);
    const fs::path b = fs::weakly_canonical(managed, ec2);
    if (ec1 || ec2) {
        return false;
    }
    const fs::path rel = vk::relative_to(comparable_path(a), comparable_path(b));
    // An empty relative path, or one that starts by climbing out with "..", means the folder lies
    // outside managed.
    return !rel.empty() && *rel.begin() != "..";
}

void check_project_folders(Job& job) {
    // Two projects are checked: the one being built from (the kit) and the one being exported to.
    std::vector<fs::path> projects;
    if (job.fromProject()) {
        projects.push_back(job.kit);
    }
    if (!job.request.projectDir.empty()) {
        std::error_code ec;
        projects.push_back(fs::absolute(job.request.projectDir, ec));
    }
    // The installation and the .vk-build work folder are the folders this job replaces or deletes.
    const fs::path managed[] = {job.out / job.installName(), job.out / ".vk-build"};
    for (const fs::path& project : projects) {
        for (const fs::path& folder : managed) {
            if (lies_inside(project, folder)) {
                throw StepError(ErrorKind::Other, "a pasta do projeto nao pode ficar dentro de " +
                                                      utf8(folder) +
                                                      " (o Builder troca ou apaga essa pasta)");
            }
        }
    }
}

// The output folder holds the work folder and the staging folders beside the
// installation: inside an installation they would be carried into every later one as
// the user's files. Neither may the installation path be taken by something that is
// not a folder. Both are refused before anything is written.
void check_output_folder(Job& job) {
    std::error_code ec;
    // If the path cannot be resolved, the walk below uses it as given.
    fs::path folder = fs::weakly_canonical(job.out, ec);
    if (ec) {
        folder = job.out;
    }
    // Walks from the output folder up to the root, so an installation marker on the folder itself
    // or on any ancestor is found. The loop ends after the root, which has no relative path.
    for (fs::path dir = folder;; dir = dir.parent_path()) {
        if (read_install_marker(dir) != 0) {
            const std::string parent = utf8(dir.parent_path());
            // If the folder itself is an installation, the message suggests its parent. If an
            // ancestor is, the message names that ancestor.
            if (dir == folder) {
                throw StepError(ErrorKind::Other,
                                "a pasta de saida " + utf8(job.out) +
                                    " e uma instalacao feita pelo Builder; escolha a pasta que "
                                    "a contem (" +
                                    parent + ")");
            }
            throw StepError(ErrorKind::Other, "a pasta de saida " + utf8(job.out) +
                                                  " fica dentro da instalacao " + utf8(dir) +
                                                  "; escolha outra pasta, por exemplo " + parent);
        }
        if (!dir.has_relative_path()) {
            break;
        }
    }
    const fs::path install = job.out / job.installName();
    // symlink_status sees a link itself, while status follows it. A plain file or a dangling link
    // is refused. A link that leads to a folder passes.
    const fs::file_status status = fs::symlink_status(install, ec);
    if (fs::exists(status) && !fs::is_directory(fs::status(install, ec))) {
        throw StepError(ErrorKind::Other,
                        "a instalacao " + utf8(install) +
                            " ja existe e nao e uma pasta; escolha outra pasta de saida");
    }
}

void remove_stale_staging(Job& job) {
    // Staging folders start with the installation name followed by ".new-". Only those that also
    // hold a .vk-stage marker are removed, so a user's folder with a similar name stays.
    const std::string prefix = vk::to_utf8(job.request.name) + ".new-";
    std::error_code ec;
    // An error while listing the folder ends the loop without failing the job.
    for (fs::directory_iterator it(job.out, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code entryError;
        if (!it->is_directory(entryError)) {
            continue;
        }
        if (utf8(it->path().filename()).rfind(prefix, 0) == 0 &&
            fs::exists(it->path() / ".vk-stage", entryError)) {
            vk::remove_tree(it->path(), entryError);
        }
    }
}

} // namespace

namespace detail {

void write_job_file(const fs::path& file, const std::string& bytes) {
    // A write error becomes a filesystem_error. build() then reports it with the file path and a
    // kind classified from the error code.
    if (const std::error_code ec = vk::write_file(file, bytes)) {
        throw fs::filesystem_error("write", file, ec);
    }
}

namespace {

// Both discs, or a project to build from.
void check_discs_chosen(const Request& request) {
    // Building from a project needs no discs. Otherwise the disc images are required.
    if (request.disc1.empty() && request.fromProject.empty()) {
        throw StepError(ErrorKind::MissingInput, "escolha as imagens CDI dos dois discos");
    }
    // If exactly one of the two discs is given, the error asks for both.
    if (request.disc1.empty() != request.disc2.empty()) {
        throw StepError(ErrorKind::MissingInput,
                        "escolha as imagens CDI dos dois discos (disco 1 e disco 2)");
    }
}

void check_discs_exist(const Request& request) {
    for (const fs::path& disc : {request.disc1, request.disc2}) {
        std::error_code ec;
        // Empty entries are skipped, because a build from a project leaves both empty.
        if (!disc.empty() && !fs::is_regular_file(disc, ec)) {
            throw StepError(ErrorKind::DiscNotFound, "imagem nao encontrada: " + utf8(disc));
        }
    }
}

// A project built from must be whole, and cannot be exported to in the same job.
void check_source_project(const Job& job) {
    if (!job.fromProject()) {
        return;
    }
    // A non-empty text from check_project_complete is the reason the project is incomplete, and it
    // is passed on as the message.
    const std::string incomplete = check_project_complete(job.kit);
    if (!incomplete.empty()) {
        throw StepError(ErrorKind::Other, incomplete);
    }
    if (!job.request.projectDir.empty()) {
        throw StepError(ErrorKind::Other,
                        "escolha entre exportar um projeto e compilar a partir de um projeto");
    }
}

// An export-only job needs a project folder to export to, and discs (not a project) to
// export from.
void check_export_only(const Job& job) {
    const Request& request = job.request;
    if (request.exportOnly && (request.projectDir.empty() || job.fromProject())) {
        throw StepError(ErrorKind::MissingInput,
                        "so exportar: escolha a pasta do projeto (e o CDI de origem)");
    }
}

void check_build_type(const Request& request) {
    // Only these two exact spellings pass; the comparison is case-sensitive.
    if (request.buildType != "Release" && request.buildType != "Debug") {
        throw StepError(ErrorKind::Other,
                        "tipo de build desconhecido: " + request.buildType + " (Release ou Debug)");
    }
}

void check_output_chosen(const Request& request) {
    if (request.out.empty()) {
        throw StepError(ErrorKind::MissingInput, "escolha a pasta de saida");
    }
}

void check_install_name(const Request& request) {
    if (!is_valid_install_name(request.name)) {
        throw StepError(ErrorKind::Other, "nome de instalacao invalido");
    }
}

// The Builder's own folder: the kit and SDL3 must fit the path limit and be whole.
void check_builder_folder(const Job& job) {
    // Whichever of the kit and SDL3 paths is longer is the one compared with kMaxFolderUnits.
    if (std::max(units(job.kit), units(job.sdl3)) > kMaxFolderUnits) {
        throw StepError(ErrorKind::Other,
                        "o Builder esta numa pasta com caminho longo demais (maximo " +
                            std::to_string(kMaxFolderUnits) +
                            " caracteres). Mova a pasta do Builder para um caminho mais curto.");
    }
    // check_source_kit returns empty text when the kit is whole. Otherwise its reason is reported
    // together with the advice to reinstall.
    const std::string kitProblem = check_source_kit(job.kit, job.sdl3);
    if (!kitProblem.empty()) {
        throw StepError(ErrorKind::Other, kitProblem + " (reinstale o Builder)");
    }
}

void check_output_path_length(const Job& job) {
    if (units(job.out) > kMaxFolderUnits) {
        throw StepError(ErrorKind::PathTooLong,
                        "o caminho da pasta de saida e longo demais (" +
                            std::to_string(units(job.out)) + " caracteres; maximo " +
                            std::to_string(kMaxFolderUnits) +
                            "). Escolha uma pasta mais curta, por exemplo C:\\Jogos\\Varnok.");
    }
}

// The output folder, writable, and the work folder inside it.
void create_output_folders(Job& job) {
    std::error_code ec;
    // create_directories does nothing when the folder already exists. A path that exists but is
    // not a folder fails the is_directory test even with no error code.
    fs::create_directories(job.out, ec);
    std::error_code dirError;
    if (ec || !fs::is_directory(job.out, dirError)) {
        throw StepError(classify_error(ec, ErrorKind::NoPermission),
                        "nao foi possivel criar a pasta de saida " + utf8(job.out) + " (" +
                            vk::describe_error(ec) + ")");
    }
    // ensure_writable creates a probe file, so a folder that exists but cannot be written fails
    // here, before any work starts.
    ensure_writable(job.out);
    fs::create_directories(job.work, ec);
    if (ec) {
        throw StepError(classify_error(ec, ErrorKind::NoPermission),
                        "nao foi possivel criar " + utf8(job.work) + " (" + vk::describe_error(ec) +
                            ")");
    }
}

void lock_output_folder(Job& job) {
    // The lock file sits in the work folder, so two jobs with the same output folder shut each
    // other out. If acquire fails, another run holds the lock.
    if (!job.lock.acquire(job.work / ".vk-lock")) {
        throw StepError(ErrorKind::Busy, "outra execucao do Builder esta usando " + utf8(job.out) +
                                             "; espere ela terminar");
    }
}

// The log opens with what the job works on, and the compile cache it chose.
void open_job_log(Job& job) {
    job.logFile.open(job.work / "builder.log", std::ios::out | std::ios::trunc);
    job.line("Varnok Builder, " + vk::local_time_text("%Y-%m-%d %H:%M:%S"));
    job.line("imagem: " + utf8(job.request.disc1));
    job.line("saida: " + utf8(job.out));
    job.line("kit: " + utf8(job.kit));
    // The cache folder is chosen after the log is open, so the choice is logged. The output
    // folder's path is then written into the cache as .vk-out.
    job.cache = choose_cache_dir(job.out, job.work);
    job.line("cache de compilacao: " + utf8(job.cache));
    write_job_file(job.cache / ".vk-out", utf8(job.out) + "\n");
}

} // namespace

void validate_step(Job& job) {
    const Request& request = job.request;
    job.tracker.enter(Step::Validate);
    // The checks up to check_output_folder only read the request and the file system, and they
    // throw before anything is written. From create_output_folders on, folders are created, locked
    // and cleaned.
    check_discs_chosen(request);
    check_discs_exist(request);
    // Without an output folder the managed folders cannot be formed. check_output_chosen below
    // reports that case.
    if (!request.out.empty()) {
        check_project_folders(job);
    }
    check_source_project(job);
    check_export_only(job);
    check_build_type(request);
    check_output_chosen(request);
    check_install_name(request);
    check_builder_folder(job);
    check_output_path_length(job);
    // This check runs before create_output_folders, so an output folder inside an installation is
    // refused before it is created.
    check_output_folder(job);
    create_output_folders(job);
    lock_output_folder(job);
    // Stale staging folders are removed only once the lock is held. A staging folder of another
    // run that holds the lock is therefore left alone.
    remove_stale_staging(job);
    open_job_log(job);
}

void toolchain_step(Job& job) {
    // An export-only job compiles nothing, so no toolchain is looked up.
    if (job.request.exportOnly) {
        return;
    }
    job.tracker.enter(Step::Toolchain);
    try {
        // Every line that find_toolchain reports goes to the job log. A runtime_error from it
        // becomes a Toolchain error.
        job.toolchain = find_toolchain({job.request.vswhere, job.request.vcvars},
                                       [&job](const std::string& text) { job.line(text); });
    } catch (const std::runtime_error& e) {
        throw StepError(ErrorKind::Toolchain, e.what());
    }
}

namespace {

// A project's generated C++ replaces the cache's copy wherever the two differ: an edit
// must be compiled even when the cache copy happens to be newer.
void mirror_project_sources(const fs::path& source, const fs::path& target) {
    fs::create_directories(target);
    std::error_code ec;
    // First pass: a top-level entry of the target with no entry of the same name in the source is
    // deleted, so the cache keeps nothing the project dropped.
    for (fs::directory_iterator it(target, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code ignored;
        if (!fs::exists(source / it->path().filename(), ignored)) {
            vk::remove_tree(it->path(), ignored);
        }
    }
    for (auto it = fs::recursive_directory_iterator(source);
         it != fs::recursive_directory_iterator(); ++it) {
        const fs::directory_entry& entry = *it;
        // Links in the source are neither copied nor followed into.
        if (vk::is_link(entry.path())) {
            it.disable_recursion_pending();
            continue;
        }
        const fs::path to = target / vk::relative_to(entry.path(), source);
        if (entry.is_directory()) {
            fs::create_directories(to);
        } else if (entry.is_regular_file()) {
            std::error_code sizeError;
            // Sizes are compared first, so both files are hashed only when they are the same size.
            if (fs::file_size(to, sizeError) == entry.file_size() && !sizeError &&
                vk::sha256_file(to) == vk::sha256_file(entry.path())) {
                continue;
            }
            // The old copy is removed first, because copy_file with default options fails when the
            // target exists.
            fs::remove(to, sizeError);
            fs::copy_file(entry.path(), to);
        }
    }
}

void log_lines(Job& job, const std::string& text) {
    // Splits the text at newlines, so each line becomes its own log entry.
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        job.line(line);
    }
}

} // namespace

void recompile_step(Job& job) {
    job.tracker.enter(Step::Recompile);
    if (job.fromProject()) {
        // When building from a project, its generated folder is mirrored into the cache and no
        // recompilation runs.
        const fs::path source = job.kit / "generated";
        mirror_project_sources(source, job.cache / "generated");
        job.line("usando o C++ do projeto: " + utf8(source));
    } else {
        recomp::RecompRequest recompRequest;
        // The executable recompiled is 1ST_READ.BIN, taken from the data folder that data_step
        // prepared earlier in run_job.
        recompRequest.config = job.kit / "config" / "varnok.toml";
        recompRequest.executable = job.dataDir() / "disc" / "1ST_READ.BIN";
        recompRequest.generatedDir = job.cache / "generated";
        recompRequest.analysisDir = job.work / "analysis";
        std::ostringstream recompLog;
        try {
            const recomp::RecompResult done =
                recomp::recompile(recompRequest, recompLog, job.callbacks.cancel);
            // Only dispatch.cpp is written when no function was found: nothing to build.
            if (done.files == 0 || done.functions == 0) {
                throw std::runtime_error("nenhum arquivo gerado");
            }
        } catch (const recomp::RecompCancelled&) {
            // The recompiler's log is copied into the job log on all three paths: cancel, failure
            // and success.
            log_lines(job, recompLog.str());
            throw Cancelled{};
        } catch (const std::exception& e) {
            log_lines(job, recompLog.str());
            // A generated file that could not be written: a full disk is told as one.
            const auto* written = dynamic_cast<const recomp::WriteError*>(&e);
            throw StepError(written ? classify_error(written->code, ErrorKind::Other)
                                    : ErrorKind::Other,
                            std::string("falha na recompilacao: ") + e.what());
        }
        log_lines(job, recompLog.str());
    }
    // Both branches end here. The version label comes from the request, or else the kit's VERSION
    // file, or else "dev".
    job.toml = find_toml_sources(job.kit, job.sdl3);
    job.versionLabel = job.request.versionLabel;
    if (job.versionLabel.empty()) {
        job.versionLabel = vk::read_text_trimmed(job.kit / "VERSION");
    }
    if (job.versionLabel.empty()) {
        job.versionLabel = "dev";
    }
}

void export_step(Job& job) {
    job.tracker.enter(Step::Export);
    // The project folder is made absolute, so result.projectDir does not depend on the working
    // directory.
    const fs::path project = fs::absolute(job.request.projectDir);
    ExportSources sources;
    sources.kit = job.kit;
    sources.sdl3 = job.sdl3;
    sources.toml = job.toml;
    // The export reads the generated C++ from the cache and functions.tsv from the analysis
    // folder. Both come from recompile_step.
    sources.generatedDir = job.cache / "generated";
    sources.functionsTsv = job.work / "analysis" / "functions.tsv";
    sources.version = job.versionLabel;
    sources.resources = job.out;
    try {
        export_project(
            sources, project, [&job](const std::string& text) { job.line(text); },
            job.callbacks.cancel);
    } catch (const ExportCancelled&) {
        throw Cancelled{};
    } catch (const std::exception& e) {
        throw StepError(ErrorKind::Other, std::string("falha ao exportar o projeto: ") + e.what());
    }
    // A cancel that arrives after export_project returns is still honoured before the result is
    // set.
    if (job.cancelRequested()) {
        throw Cancelled{};
    }
    job.result.projectDir = project;
}

} // namespace detail

namespace {

void run_job(Job& job) {
    detail::validate_step(job);
    detail::toolchain_step(job);
    detail::data_step(job);
    detail::recompile_step(job);
    // An export-only job ends after the export. The install and exe paths that build() filled in
    // are cleared, since nothing was installed.
    if (job.request.exportOnly) {
        detail::export_step(job);
        job.result.installDir.clear();
        job.result.exePath.clear();
        job.step = Step::Done;
        job.line("OK (so exportar): projeto em " + utf8(job.result.projectDir) + "; recursos em " +
                 utf8(job.dataDir()));
        job.progress.report(1.0, step_label(Step::Done));
        job.result.ok = true;
        return;
    }
    // Each step throws to abort, so a step runs only when every earlier one has returned.
    detail::configure_step(job);
    fs::path exe;
    detail::compile_step(job, exe);
    detail::package_step(job, exe);
    detail::verify_step(job);
    // In a full build with a project folder, the export comes after verification and before the
    // install.
    if (!job.request.projectDir.empty()) {
        detail::export_step(job);
    }
    detail::install_step(job);
    // With the staging path cleared, ~StagingDir skips its removal.
    job.staging.path.clear();
    job.step = Step::Done;
    job.line("OK: " + utf8(job.result.exePath));
    job.line(job.versionLine);
    job.progress.report(1.0, step_label(Step::Done));
    job.result.ok = true;
}

// Stores the kind, the step the job had reached and the message in the Result.
void fail(Job& job, int kind, const std::string& message) {
    job.result.errorKind = kind;
    job.result.step = job.step;
    job.result.message = message;
}

} // namespace

Result build(const Request& request, const Callbacks& callbacks) {
    Result result;
    Job job(request, callbacks, result);
    std::error_code ec;
    // The paths are made absolute once here, and every step reads them from the job.
    job.out = request.out.empty() ? fs::path() : fs::absolute(request.out, ec);
    job.kit = job.fromProject()
                  ? fs::absolute(request.fromProject, ec)
                  : (request.kit.empty() ? fs::path() : fs::absolute(request.kit, ec));
    // SDL3 defaults to the kit's third_party/SDL3. A build from a project always uses that folder,
    // even when sdl3 is given.
    job.sdl3 = request.sdl3.empty() || job.fromProject() ? job.kit / "third_party" / "SDL3"
                                                         : fs::absolute(request.sdl3, ec);
    job.work = job.out / ".vk-build";
    // The install, exe and log paths are filled in before the job runs, so the Result names them
    // even when the job fails.
    result.installDir = job.out / job.installName();
    result.exePath = result.installDir / install_platform::kGameExecutable;
    result.logPath = job.work / "builder.log";

    try {
        run_job(job);
    } catch (const Cancelled&) {
        result.cancelled = true;
        fail(job, ErrorKind::Cancelled,
             "cancelado pelo usuario; a versao instalada anterior foi "
             "mantida");
        job.line("cancelado");
    } catch (const StepError& e) {
        fail(job, e.kind, e.what());
        job.line(std::string("ERRO (") + step_label(job.step) + "): " + e.what());
    } catch (const fs::filesystem_error& e) {
        // A filesystem error during Install falls back to the Install kind, and one during any
        // other step falls back to Other.
        const int fallback = job.step == Step::Install ? ErrorKind::Install : ErrorKind::Other;
        fail(job, classify_error(e.code(), fallback),
             std::string(step_label(job.step)) + ": " + vk::describe_error(e.code()) + " (" +
                 utf8(e.path1()) + ")");
        job.line("ERRO: " + result.message);
    } catch (const std::exception& e) {
        fail(job, ErrorKind::Other, std::string(step_label(job.step)) + ": " + e.what());
        job.line("ERRO: " + result.message);
    } catch (...) {
        // Whatever a component throws, the job ends with a Result.
        fail(job, ErrorKind::Other, std::string(step_label(job.step)) + ": erro desconhecido");
        job.line("ERRO: " + result.message);
    }
    return result;
}

fs::path choose_cache_dir(const fs::path& out, const fs::path& work) {
    // The public overload checks ownership with owned_by_current_user.
    return choose_cache_dir(out, work, owned_by_current_user);
}

namespace {

// A cache folder runs its CMake build tree and its kit copies as the player: a folder
// some other account made (or could replace, owning a folder above it) is not used.
bool owned_from_base(const fs::path& base, const fs::path& candidate,
                     const std::function<bool(const fs::path&)>& ownedByUser) {
    // The candidate, its parent (base/build) and the base itself must all pass ownedByUser.
    return ownedByUser(candidate) && ownedByUser(candidate.parent_path()) && ownedByUser(base);
}

} // namespace

fs::path choose_cache_dir(const fs::path& out, const fs::path& work,
                          const std::function<bool(const fs::path&)>& ownedByUser) {
    // Computes a 32-bit FNV-1a hash over the UTF-16 units of the comparable output path. Spellings
    // of the same folder that differ only in case, separators or a trailing slash map to the same
    // eight-hex-digit cache folder.
    uint32_t hash = 2166136261u;
    for (const char16_t unit : vk::to_utf16_units(comparable_path(out))) {
        hash ^= unit;
        hash *= 16777619u;
    }
    char hashText[9];
    std::snprintf(hashText, sizeof hashText, "%08x", hash);

    // Bases are tried in this order: VK_BUILDER_CACHE, then the system cache bases, then the work
    // folder. The first usable one wins.
    std::vector<fs::path> bases;
    const std::wstring fromEnv = vk::get_env(L"VK_BUILDER_CACHE");
    if (!fromEnv.empty()) {
        // The job's children run in other folders: a relative base is the folder it names
        // from where the builder started.
        const fs::path base = vk::path_from_utf8(vk::to_utf8(fromEnv));
        std::error_code ec;
        const fs::path absolute = fs::absolute(base, ec);
        bases.push_back(ec ? base : absolute);
    }
    for (const fs::path& base : system_cache_bases()) {
        bases.push_back(base);
    }
    bases.push_back(work);
    for (const fs::path& base : bases) {
        const fs::path candidate = base / "build" / hashText;
        // A candidate is skipped when its path has characters outside the ANSI code page or is
        // longer than kMaxCacheUnits.
        if (!vk::fits_ansi_code_page(vk::from_utf8(vk::to_utf8(candidate))) ||
            units(candidate) > detail::kMaxCacheUnits) {
            continue;
        }
        std::error_code ec;
        fs::create_directories(candidate, ec);
        // A candidate is skipped when it could not be created or fails the ownership check along
        // base, build and hash.
        if (ec || !owned_from_base(base, candidate, ownedByUser)) {
            continue;
        }
        try {
            ensure_writable(candidate);
        } catch (const StepError&) {
            continue;
        }
        return candidate;
    }
    throw StepError(ErrorKind::Other,
                    "nenhuma pasta de cache de compilacao utilizavel (o caminho precisa ser curto "
                    "e so ter caracteres da pagina de codigo do Windows). Defina VK_BUILDER_CACHE "
                    "com uma pasta como C:\\QXCache.");
}

void ensure_writable(const fs::path& folder) {
    // Two random words make the probe name unlikely to clash with an existing file or with another
    // run's probe.
    std::random_device source;
    const unsigned first = source();
    const unsigned second = source();
    char token[17];
    // A buffer of 17 holds the 16 hex digits plus the terminator.
    std::snprintf(token, sizeof token, "%08x%08x", second, first);
    const std::error_code ec = probe_new_file(folder / (std::string(".vk-probe-") + token));
    if (ec) {
        throw StepError(classify_error(ec, ErrorKind::NoPermission),
                        "sem permissao de gravacao em " + utf8(folder) + " (erro " +
                            std::to_string(ec.value()) + "). Escolha outra pasta de saida.");
    }
}

// Joins the prefix with the SHA-256 of both manifests, so the stamp changes whenever either
// manifest changes.
std::string data_ok_stamp(const std::string& prefix, const fs::path& dataDir) {
    return prefix + " " + vk::sha256_file(dataDir / "disc.manifest") + " " +
           vk::sha256_file(dataDir / "arquivos.manifest");
}

StagingDir::~StagingDir() {
    std::error_code ec;
    // Without the .vk-stage marker inside, the path is left in place by this destructor.
    if (!path.empty() && fs::exists(path / ".vk-stage", ec)) {
        vk::remove_tree(path, ec);
    }
}

} // namespace vk::builder
