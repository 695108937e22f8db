/*
 * Sends a job's log lines to three places under the job's mutex: the flushed log file, the log
 * callback, and a tail deque that StepTracker::enter empties at each step. ChildLog sits between a
 * child process and BuildLog. It passes early lines through whole, and past a bound it sends later
 * lines only to the tail while holding the newest for finish. run_command wires a ChildLog into
 * run_process and turns the result into an exit code or an exception. parse_ninja_progress and
 * ProgressMapper turn "[done/total]" lines into an overall fraction taken from the kShares table.
 */
#include "builder/build_log.h"

#include "foundation/text.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace vk::builder {

namespace {

// The stream is in text mode: Windows turns "\n" into CR LF itself, the host port's
// library writes what it is given.
#ifdef _WIN32
constexpr const char* kLineEnd = "\n";
#else
constexpr const char* kLineEnd = "\r\n";
#endif

// Cap on what tail_excerpt returns, both for matching lines and for the fallback.
constexpr std::size_t kExcerptLines = 12;

// lo..hi is the step's slice of the overall 0..1 range, and overall() places local progress x
// inside that slice.
struct StepShare {
    Step step;
    double lo, hi;             // full job
    double exportLo, exportHi; // export-only job
};

// Steps an export-only job never enters map to 1 .. 1 there.
constexpr StepShare kShares[] = {
    {Step::Validate, 0.0, 0.02, 0.0, 0.02}, {Step::Toolchain, 0.02, 0.05, 1.0, 1.0},
    {Step::Extract, 0.05, 0.2, 0.02, 0.7},  {Step::Recompile, 0.2, 0.3, 0.7, 0.9},
    {Step::Configure, 0.3, 0.34, 1.0, 1.0}, {Step::Compile, 0.34, 0.88, 1.0, 1.0},
    {Step::Package, 0.88, 0.9, 1.0, 1.0},   {Step::Verify, 0.9, 0.96, 1.0, 1.0},
    {Step::Export, 0.96, 0.98, 0.9, 1.0},   {Step::Install, 0.98, 1.0, 1.0, 1.0},
    {Step::Done, 1.0, 1.0, 1.0, 1.0},
};

} // namespace

// Holds the lock across both halves, so no other line lands between this line's tail entry and its
// file entry.
void BuildLog::line(const std::string& text) {
    std::lock_guard lock(mutex_);
    push_tail(text);
    write(text);
}

void BuildLog::record(const std::string& text) {
    std::lock_guard lock(mutex_);
    write(text);
}

void BuildLog::keep_in_tail(const std::string& text) {
    std::lock_guard lock(mutex_);
    push_tail(text);
}

// Callers hold mutex_, so the log callback runs under the lock. A closed or failed stream is
// skipped, and the flush after each line keeps the file current.
void BuildLog::write(const std::string& text) {
    if (file_.good()) {
        file_ << text << kLineEnd;
        file_.flush();
    }
    if (callbacks_.log) {
        callbacks_.log(text);
    }
}

// Drops the oldest line once the deque passes kTailLines, so it holds at most the newest 400.
void BuildLog::push_tail(const std::string& text) {
    tail_.push_back(text);
    if (tail_.size() > kTailLines) {
        tail_.pop_front();
    }
}

std::string child_log_left_out_line(std::uint64_t count) {
    return "(... " + std::to_string(count) + " linhas da saida omitidas no log ...)";
}

void ChildLog::line(const std::string& text) {
    // A line passes through whole only if it keeps both the line count and the byte total within
    // the first bounds. The first line that would overflow either bound starts the cut, even if
    // shorter later lines would still fit.
    if (!cut_ && firstLines_ < kChildLogFirstLines &&
        firstBytes_ + text.size() <= kChildLogFirstBytes) {
        ++firstLines_;
        firstBytes_ += text.size();
        log_.line(text);
        return;
    }
    if (!cut_) {
        // Once one line is held, every later one is too: the log keeps the child's order.
        cut_ = true;
        log_.record(kChildLogCutLine);
    }
    log_.keep_in_tail(text);
    last_.push_back(text);
    lastBytes_ += text.size();
    // Evicts from the front until both last bounds hold, and each evicted line counts as left out.
    // A single line over kChildLogLastBytes is evicted at once, leaving last_ empty.
    while (last_.size() > kChildLogLastLines || lastBytes_ > kChildLogLastBytes) {
        lastBytes_ -= last_.front().size();
        last_.pop_front();
        ++leftOut_;
    }
}

// Adds nothing for a child that never passed a bound. Otherwise it writes the left-out count and
// the held lines to the file and callback only, since they are already in the tail.
void ChildLog::finish() {
    if (!cut_) {
        return;
    }
    log_.record(child_log_left_out_line(leftOut_));
    for (const auto& text : last_) {
        log_.record(text);
    }
    cut_ = false;
    last_.clear();
}

std::string tail_excerpt(const std::deque<std::string>& tail) {
    std::string result;
    std::size_t taken = 0;
    for (const auto& line : tail) {
        if (taken == kExcerptLines) {
            break;
        }
        std::string lower = line;
        std::transform(lower.begin(), lower.end(), lower.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        // "error" contains "erro": one test catches both languages.
        if (lower.find("erro") != std::string::npos) {
            result += line + "\n";
            ++taken;
        }
    }
    if (result.empty()) {
        const std::size_t first = tail.size() > kExcerptLines ? tail.size() - kExcerptLines : 0;
        for (std::size_t i = first; i < tail.size(); ++i) {
            result += tail[i] + "\n";
        }
    }
    return result;
}

// Scans kShares for the step. A step not in the table maps to the constant 0 in a full job and 1
// in an export-only one. Example: Compile in a full job at x = 0.5 gives 0.34 + 0.54 * 0.5 = 0.61.
double ProgressMapper::overall(Step step, bool exportOnly, double x) {
    double lo = exportOnly ? 1.0 : 0.0;
    double hi = lo;
    for (const auto& share : kShares) {
        if (share.step == step) {
            lo = exportOnly ? share.exportLo : share.lo;
            hi = exportOnly ? share.exportHi : share.hi;
        }
    }
    return lo + (hi - lo) * x;
}

void ProgressMapper::report(double x, const std::string& text) {
    if (callbacks_.progress) {
        callbacks_.progress(step_, overall(step_, request_.exportOnly, x), text);
    }
}

void StepTracker::enter(Step step) {
    // A null cancel pointer skips the check.
    if (callbacks_.cancel != nullptr && callbacks_.cancel->load()) {
        throw Cancelled{};
    }
    step_ = step;
    // Empties the shared tail so failure excerpts show only this step's lines.
    tail_.clear();
    log_.line(std::string("== ") + step_label(step));
    progress_.report(0.0, step_label(step));
}

int run_command(BuildLog& log, const std::wstring& command, const std::wstring& workDir,
                const EnvironmentMap& env, const LineFunction& onLine, uint32_t timeoutMs) {
    log.line("> " + to_utf8(command));
    ChildLog childLog(log);
    const LineFunction each = [&](const std::string& line) {
        childLog.line(line);
        if (onLine) {
            onLine(line);
        }
    };
    ProcessResult r;
    // Finishes the child log before rethrowing, so the held last lines reach the file even when
    // run_process throws.
    try {
        r = run_process(command, workDir, env, each, log.callbacks().cancel, false, timeoutMs);
    } catch (...) {
        childLog.finish();
        throw;
    }
    childLog.finish();
    // Cancellation is tested before the timeout and the exit code, so a child marked cancelled
    // ends in Cancelled even if it also timed out.
    if (r.cancelled) {
        throw Cancelled{};
    }
    if (r.started && r.timedOut) {
        throw StepError(ErrorKind::Other, "tempo esgotado: " + to_utf8(command));
    }
    if (r.started) {
        return r.exitCode;
    }
    throw StepError(ErrorKind::Other, "nao foi possivel iniciar: " + to_utf8(command));
}

void parse_ninja_progress(ProgressMapper& progress, const std::string& line) {
    if (line.size() <= 2 || line[0] != '[') {
        return;
    }
    unsigned done = 0;
    unsigned total = 0;
    // Needs both numbers, and a total of 0 is skipped to avoid dividing by zero. Example: "[3/10]
    // Building" reports 0.3, which in a full job's Compile step becomes 0.34 + 0.54 * 0.3 = 0.502.
    if (std::sscanf(line.c_str(), "[%u/%u]", &done, &total) != 2 || total == 0) {
        return;
    }
    progress.report(static_cast<double>(done) / total,
                    "compilando " + std::to_string(done) + "/" + std::to_string(total));
}

} // namespace vk::builder
