// The records that cross a build job: what a front end asks for (`Request`), what it
// gets back (`Result`), how the job reports while it runs (`Callbacks`), the steps of
// a job with their Portuguese labels, the error kinds a failure ends in, the two
// exceptions the job throws to its own top level, and the mapping of operating-system
// error codes onto error kinds.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>

namespace vk::builder {

// The steps of a job in the order they run. The values are stored in `Result.step`
// and shown by the front ends, so they never change.
enum class Step : int {
    Validate = 0,
    Toolchain = 1,
    Extract = 2,
    Recompile = 3,
    Configure = 4,
    Compile = 5,
    Package = 6,
    Verify = 7,
    Export = 8,
    Install = 9,
    Done = 10,
};

// "?" for a value that names no step.
const char* step_label(Step step);

// Error kinds are plain ints: they travel in `StepError`, `Result.errorKind` and the
// result of `classify_error`, and the end-user program maps the kinds from
// `MissingInput` to `Other` onto its own texts.
struct ErrorKind {
    static constexpr int None = 0;
    static constexpr int Cancelled = 1;
    static constexpr int MissingInput = 2;
    static constexpr int DiscNotFound = 3;
    static constexpr int InvalidDisc = 4;
    static constexpr int NoSpace = 5;
    static constexpr int NoPermission = 6;
    static constexpr int PathTooLong = 7;
    static constexpr int Busy = 8;
    static constexpr int Toolchain = 9;
    static constexpr int Data = 10;
    static constexpr int Build = 11;
    static constexpr int Verify = 12;
    static constexpr int Install = 13;
    static constexpr int Other = 14;
};

// One job as a front end describes it. A plain value: the windowed programs copy it
// into their worker thread.
struct Request {
    std::filesystem::path disc1;
    std::filesystem::path disc2;
    std::filesystem::path out;
    std::wstring name = L"Varnok";
    std::string versionLabel;
    std::filesystem::path projectDir;
    std::filesystem::path fromProject;
    bool exportOnly = false;
    std::string buildType = "Release";
    std::filesystem::path kit;
    std::filesystem::path sdl3;
    std::filesystem::path vswhere;
    std::filesystem::path vcvars;
    std::uint32_t verifyVblanks = 120;
    bool clean = false;
    std::optional<bool> portableSaves;
    std::filesystem::path ffmpeg;
};

// The outcome of a job. `step` is written only on failure; success is told by `ok`.
struct Result {
    bool ok = false;
    int errorKind = ErrorKind::None;
    bool cancelled = false;
    Step step = Step::Validate;
    std::string message;
    std::string warning;
    std::filesystem::path installDir;
    std::filesystem::path exePath;
    std::filesystem::path logPath;
    std::filesystem::path projectDir;
    // Set when a failed installation moved the previous installation aside and could
    // not put it back: the folder that holds it now.
    std::filesystem::path previousMovedTo;
};

// Each member may be empty. The job calls `progress` and `log` on its own thread and
// only ever reads the cancel flag.
struct Callbacks {
    std::function<void(Step, double, const std::string&)> progress;
    std::function<void(const std::string&)> log;
    const std::atomic<bool>* cancel = nullptr;
};

// A failure the job itself detected, with the kind the front end shows. Thrown by the
// job's steps and caught only at the top of the job; it never reaches a front end.
class StepError : public std::runtime_error {
  public:
    explicit StepError(const std::string& message)
        : std::runtime_error(message), kind(ErrorKind::Other) {}
    StepError(int kind, const std::string& message) : std::runtime_error(message), kind(kind) {}

    int kind;
};

// The job saw the cancel flag. Deliberately not a std::exception, so that no handler
// meant for failures swallows a cancellation on its way to the top of the job.
struct Cancelled {};

// The error kind of an operating-system failure: disk full gives NoSpace; access
// denied, write-protected or read-only gives NoPermission; anything else gives
// `defaultKind`.
int classify_error(const std::error_code& code, int defaultKind);

} // namespace vk::builder
