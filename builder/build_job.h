// The state of one build job and its steps, shared by the files that implement
// `build`. Everything lives on the stack of one `build` call.
#pragma once

#include "builder/build.h"
#include "builder/build_log.h"
#include "builder/job_files.h"
#include "builder/records.h"
#include "builder/toolchain.h"
#include "foundation/text.h"

#include <deque>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>

namespace vk::builder::detail {

namespace fs = std::filesystem;

// The label of a prepared-data stamp: format 2, then the two disc labels.
inline constexpr const char* kStampPrefix = "2 varnok_v1006_a varnok_v1006_b";
inline constexpr const char* kDisc1Label = "varnok_v1006_a";
inline constexpr const char* kDisc2Label = "varnok_v1006_b";
// Longest kit and output folder, in UTF-16 units; longest cache folder.
inline constexpr std::size_t kMaxFolderUnits = 200;
inline constexpr std::size_t kMaxCacheUnits = 90;

struct Job {
    Job(const Request& request, const Callbacks& callbacks, Result& result)
        : request(request), callbacks(callbacks), result(result),
          log(logMutex, logFile, tail, callbacks), progress(step, request, callbacks),
          tracker(callbacks, step, tail, log, progress) {}

    const Request& request;
    const Callbacks& callbacks;
    Result& result;

    // Declared first so that it is released last, after the log file is closed.
    JobLock lock;
    std::mutex logMutex;
    std::ofstream logFile;
    std::deque<std::string> tail;
    Step step = Step::Validate;
    BuildLog log;
    ProgressMapper progress;
    StepTracker tracker;

    fs::path out; // absolute
    fs::path kit; // the project folder when building from a project
    fs::path sdl3;
    fs::path work;  // <out>/.vk-build
    fs::path cache; // the compile cache folder
    fs::path toml;
    Toolchain toolchain;
    std::string versionLabel;
    std::string versionLine; // the game's answer to --version

    // Declared last so that it acts first: the staging folder goes before the log closes.
    StagingDir staging;

    void line(const std::string& text) { log.line(text); }
    fs::path dataDir() const { return work / "data"; }
    // The installation name as a path; never from the wide string itself, which the
    // host's C locale cannot convert when it holds non-ASCII characters.
    fs::path installName() const { return vk::path_from_utf8(vk::to_utf8(request.name)); }
    bool fromProject() const { return !request.fromProject.empty(); }
    bool cancelRequested() const { return callbacks.cancel != nullptr && callbacks.cancel->load(); }
};

// Writes one of the job's own small files (`.vk-out`, `.vk-kit`, `VERSAO.txt`); a write
// that fails throws with the system's error and the file's name, which the job
// classifies (a full disk is told as a full disk).
void write_job_file(const fs::path& file, const std::string& bytes);

void validate_step(Job& job);
void toolchain_step(Job& job);
void data_step(Job& job);
void recompile_step(Job& job);
void export_step(Job& job);
void configure_step(Job& job);
void compile_step(Job& job, fs::path& exe);
void package_step(Job& job, const fs::path& exe);
void verify_step(Job& job);
void install_step(Job& job);

} // namespace vk::builder::detail
