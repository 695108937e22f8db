// How one build job reports: its log (`builder.log`, a tail of the current step's
// lines for error excerpts, and the front end's log callback), the mapping of each
// step's local progress onto the job's overall fraction, the step entry, and the way
// the job runs its own children (including reading Ninja's "[done/total]" lines).
//
// `builder.log` is UTF-8 text, one entry per line, CR LF line ends, each line flushed
// as soon as it is written so the file is current while a long compile runs. The
// objects here live on the stack of one job and hold references to each other and to
// the job's records; one mutex per job guards the stream, the tail and the log
// callback, so a front end's callback must never call back into the job.
#pragma once

#include "builder/records.h"
#include "foundation/process.h"

#include <cstdint>
#include <deque>
#include <fstream>
#include <mutex>
#include <string>

namespace vk::builder {

// Lines of the current step kept for failure excerpts.
inline constexpr std::size_t kTailLines = 400;

// What one child run adds to `builder.log` (and hands the log callback): every line, as
// it comes, up to its first `kChildLogFirstLines` lines or `kChildLogFirstBytes` bytes,
// far more than a chatty compile prints. A child that passes either bound prints without
// end (a boot test without a VBlank limit once wrote 10 MB a second into the log): one
// line says at once that the rest is cut, and its end brings the count left out and the
// last lines, at most `kChildLogLastLines` and `kChildLogLastBytes`.
inline constexpr std::size_t kChildLogFirstLines = 100000;
inline constexpr std::size_t kChildLogFirstBytes = 16 * 1024 * 1024;
inline constexpr std::size_t kChildLogLastLines = 300;
inline constexpr std::size_t kChildLogLastBytes = 1024 * 1024;

// The line that marks the cut, and the one before the last lines.
inline constexpr const char* kChildLogCutLine =
    "(... saida longa demais: o resto dela fica fora do log; as suas ultimas linhas seguem "
    "quando o processo terminar ...)";
std::string child_log_left_out_line(std::uint64_t count);

class BuildLog {
  public:
    // `file` is a text-mode stream that may be closed (then only the tail and the
    // callback receive the lines).
    BuildLog(std::mutex& mutex, std::ofstream& file, std::deque<std::string>& tail,
             const Callbacks& callbacks)
        : mutex_(mutex), file_(file), tail_(tail), callbacks_(callbacks) {}

    void line(const std::string& text);
    // The two halves of `line`, for a child's output that the log keeps only in part:
    // the file and the callback, and the tail.
    void record(const std::string& text);
    void keep_in_tail(const std::string& text);

    const Callbacks& callbacks() const { return callbacks_; }

  private:
    void write(const std::string& text);
    void push_tail(const std::string& text);

    std::mutex& mutex_;
    std::ofstream& file_;
    std::deque<std::string>& tail_;
    const Callbacks& callbacks_;
};

// The log of one child run, bounded as `kChildLogFirstLines` and the others say: lines go
// to the log as they come until the child passes a bound; then the cut line goes at once,
// and every later line reaches only the tail (so failure excerpts still show the child's
// last lines) and is held, the last of them, until `finish` writes how many were left
// out and then the held lines.
class ChildLog {
  public:
    explicit ChildLog(BuildLog& log) : log_(log) {}

    void line(const std::string& text);
    void finish();

  private:
    BuildLog& log_;
    bool cut_ = false;
    std::size_t firstLines_ = 0;
    std::size_t firstBytes_ = 0;
    std::deque<std::string> last_;
    std::size_t lastBytes_ = 0;
    std::uint64_t leftOut_ = 0;
};

// What failure messages append from the tail: the first 12 lines that contain "erro"
// in any case (so "error" too), else the last 12 lines; each line ends with "\n".
std::string tail_excerpt(const std::deque<std::string>& tail);

class ProgressMapper {
  public:
    ProgressMapper(const Step& step, const Request& request, const Callbacks& callbacks)
        : step_(step), request_(request), callbacks_(callbacks) {}

    // Step-local progress x (not clamped) as the job's overall fraction.
    void report(double x, const std::string& text);

    // The overall fraction of local progress x in a step of a full or export-only job.
    static double overall(Step step, bool exportOnly, double x);

  private:
    const Step& step_;
    const Request& request_;
    const Callbacks& callbacks_;
};

class StepTracker {
  public:
    StepTracker(const Callbacks& callbacks, Step& step, std::deque<std::string>& tail,
                BuildLog& log, ProgressMapper& progress)
        : callbacks_(callbacks), step_(step), tail_(tail), log_(log), progress_(progress) {}

    // Throws `Cancelled` when the flag is set, before anything else changes.
    void enter(Step step);

  private:
    const Callbacks& callbacks_;
    Step& step_;
    std::deque<std::string>& tail_;
    BuildLog& log_;
    ProgressMapper& progress_;
};

// Runs one child of the job: logs "> " and the command, logs its output lines as
// `ChildLog` bounds them (and hands every line to `onLine` when set), honours the job's
// cancel flag. Returns the exit code for the caller to judge; throws `Cancelled`, or
// `StepError` of kind `ErrorKind::Other` for a child that did not start ("nao foi
// possivel iniciar: ") or ran into `timeoutMs` ("tempo esgotado: "). `env` empty: the
// child inherits the job's environment.
int run_command(BuildLog& log, const std::wstring& command, const std::wstring& workDir,
                const EnvironmentMap& env, const LineFunction& onLine, uint32_t timeoutMs);

// The per-line function of the compile run: a "[done/total]" line reports done/total.
void parse_ninja_progress(ProgressMapper& progress, const std::string& line);

} // namespace vk::builder
