// Host-port runner: posix_spawnp in a process group of its own, /dev/null as input,
// one pipe for both outputs. The child's exit is watched through a pidfd, so the poll
// wakes at once when it ends.
//
// On cancel and on time-out the runner takes the child's tree from /proc (see
// process_tree_posix.h for why a group kill is not enough), asks the child's group
// politely first (SIGTERM: Ninja then stops its own commands), waits a short grace
// while it keeps reading the pipe, and then sends SIGKILL to every process of the tree
// still running. The run's child is reaped last, after its tree.
//
// A run whose child ends on its own kills what is left of the child's group, so a
// background child cannot outlive the run, and reaps those of them that came to us.
//
// A watcher (process_guard_posix.h) ends the tree when this program dies during a run.
#include "foundation/process.h"

#include "foundation/process_guard_posix.h"
#include "foundation/process_tree_posix.h"
#include "foundation/scoped_fd_posix.h"
#include "foundation/text.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cwctype>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

extern char** environ;

namespace vk {

namespace {

constexpr int kPollMs = 15;
constexpr std::size_t kReadSize = 8192;

// How long a tree asked to end with SIGTERM has before SIGKILL.
constexpr auto kEndGrace = std::chrono::milliseconds(2000);

class FileActions {
  public:
    FileActions() { ok_ = posix_spawn_file_actions_init(&actions_) == 0; }
    ~FileActions() {
        if (ok_) {
            posix_spawn_file_actions_destroy(&actions_);
        }
    }
    FileActions(const FileActions&) = delete;
    FileActions& operator=(const FileActions&) = delete;
    bool ok() const { return ok_; }
    posix_spawn_file_actions_t* get() { return &actions_; }

  private:
    posix_spawn_file_actions_t actions_{};
    bool ok_ = false;
};

class SpawnAttributes {
  public:
    SpawnAttributes() { ok_ = posix_spawnattr_init(&attr_) == 0; }
    ~SpawnAttributes() {
        if (ok_) {
            posix_spawnattr_destroy(&attr_);
        }
    }
    SpawnAttributes(const SpawnAttributes&) = delete;
    SpawnAttributes& operator=(const SpawnAttributes&) = delete;
    bool ok() const { return ok_; }
    posix_spawnattr_t* get() { return &attr_; }

  private:
    posix_spawnattr_t attr_{};
    bool ok_ = false;
};

// NULL-terminated array of C strings over owned storage; it stays where it was made,
// since the pointers lead into its strings.
struct CStringArray {
    std::vector<std::string> storage;
    std::vector<char*> pointers;

    explicit CStringArray(std::vector<std::string> strings) : storage(std::move(strings)) {
        for (auto& s : storage) {
            pointers.push_back(s.data());
        }
        pointers.push_back(nullptr);
    }
    CStringArray(const CStringArray&) = delete;
    CStringArray& operator=(const CStringArray&) = delete;
};

bool is_blank(wchar_t c) {
    return c == L' ' || c == L'\t';
}

// The child has ended (left as a zombie: only observed, not reaped).
bool has_exited(pid_t pid) {
    siginfo_t info{};
    if (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0) {
        return errno == ECHILD;
    }
    return info.si_pid == pid;
}

int exit_code_of(int status) {
    if (WIFEXITED(status)) {
        return WEXITSTATUS(status);
    }
    if (WIFSIGNALED(status)) {
        return 128 + WTERMSIG(status);
    }
    return -1;
}

std::vector<std::string> argument_strings(const std::vector<std::wstring>& words) {
    std::vector<std::string> strings;
    for (const auto& w : words) {
        strings.push_back(to_utf8(w));
    }
    return strings;
}

std::vector<std::string> environment_strings(const EnvironmentMap& env) {
    std::vector<std::string> strings;
    for (const auto& [name, value] : env) {
        strings.push_back(to_utf8(name) + "=" + to_utf8(value));
    }
    return strings;
}

// /dev/null as input, the pipe as both outputs, no other descriptor, and the working
// folder when one is given.
bool set_up_file_actions(FileActions& actions, int input, int output, const std::string& dir) {
    return posix_spawn_file_actions_adddup2(actions.get(), input, 0) == 0 &&
           posix_spawn_file_actions_adddup2(actions.get(), output, 1) == 0 &&
           posix_spawn_file_actions_adddup2(actions.get(), output, 2) == 0 &&
           posix_spawn_file_actions_addclosefrom_np(actions.get(), 3) == 0 &&
           (dir.empty() || posix_spawn_file_actions_addchdir_np(actions.get(), dir.c_str()) == 0);
}

// A process group of its own (the tree is ended through it), SIGINT, SIGTERM and
// SIGPIPE at their defaults whatever this program does with them, and no signal
// blocked.
bool set_up_attributes(SpawnAttributes& attributes) {
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGINT);
    sigaddset(&defaults, SIGTERM);
    sigaddset(&defaults, SIGPIPE);
    sigset_t none;
    sigemptyset(&none);
    return posix_spawnattr_setflags(attributes.get(), POSIX_SPAWN_SETPGROUP |
                                                          POSIX_SPAWN_SETSIGDEF |
                                                          POSIX_SPAWN_SETSIGMASK) == 0 &&
           posix_spawnattr_setpgroup(attributes.get(), 0) == 0 &&
           posix_spawnattr_setsigdefault(attributes.get(), &defaults) == 0 &&
           posix_spawnattr_setsigmask(attributes.get(), &none) == 0;
}

// Starts the child with the pipe's write end as its output; `readEnd` receives the other
// end. False when it did not start.
bool spawn_child(const std::vector<std::wstring>& words, const std::wstring& workDir,
                 const EnvironmentMap& env, ScopedFd& readEnd, pid_t& pid) {
    const CStringArray argv(argument_strings(words));
    const CStringArray envp(environment_strings(env));
    // Close-on-exec everywhere, so that runs on other threads never hand our pipe to
    // their children.
    ScopedFd writeEnd;
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        return false;
    }
    *readEnd.out() = fds[0];
    *writeEnd.out() = fds[1];
    ScopedFd nul(::open("/dev/null", O_RDONLY | O_CLOEXEC));
    if (nul.get() < 0) {
        return false;
    }
    FileActions actions;
    SpawnAttributes attributes;
    if (!actions.ok() || !attributes.ok() ||
        !set_up_file_actions(actions, nul.get(), writeEnd.get(), to_utf8(workDir)) ||
        !set_up_attributes(attributes)) {
        return false;
    }
    return posix_spawnp(&pid, argv.pointers[0], actions.get(), attributes.get(),
                        argv.pointers.data(), env.empty() ? environ : envp.pointers.data()) == 0;
}

// On every way out of a started run, a callback that throws included: whatever is left
// of the tree is killed and reaped, then the child itself.
class TreeReaper {
  public:
    TreeReaper(pid_t pid, ProcessTree& tree) : pid_(pid), tree_(tree) {}
    ~TreeReaper() { finish(false); }
    TreeReaper(const TreeReaper&) = delete;
    TreeReaper& operator=(const TreeReaper&) = delete;

    // A child that ended on its own leaves only its group to end; any other, its tree.
    void finish(bool endedOnItsOwn) {
        if (reaped_) {
            return;
        }
        reaped_ = true;
        try {
            if (endedOnItsOwn) {
                tree_.killGroup();
            } else {
                tree_.kill();
            }
        } catch (...) {
            ::kill(-pid_, SIGKILL); // out of memory for the picture of the tree
        }
        pid_t got;
        while ((got = waitpid(pid_, &status_, 0)) < 0 && errno == EINTR) {
        }
        statusRead_ = got == pid_;
    }

    // -1 when the status could not be read (someone else reaped the child).
    int exitCode() const { return statusRead_ ? exit_code_of(status_) : -1; }

  private:
    pid_t pid_;
    ProcessTree& tree_;
    int status_ = 0;
    bool reaped_ = false;
    bool statusRead_ = false;
};

// Reads a started child's output until the run is over, and ends the child's tree on
// cancel or time-out. Running: no end was asked for. Ending: the tree was asked to end
// (SIGTERM) and gets until `killAt_`. Killed: the grace is over and SIGKILL went to
// every process of the tree.
class ChildWatch {
  public:
    ChildWatch(pid_t pid, int readEnd, int pidfd, ProcessTree& tree, OutputLineSplitter& splitter,
               const std::atomic<bool>* cancel, uint32_t timeoutMs)
        : pid_(pid), readEnd_(readEnd), pidfd_(pidfd), tree_(tree), splitter_(splitter),
          cancel_(cancel), timeoutMs_(timeoutMs), start_(Clock::now()) {}

    // Until the child has ended and its output pauses, or, once its end was asked for,
    // until its tree is gone or the wait for it is given up.
    void run() {
        for (;;) {
            const bool gotData = pipeOpen_ && readOutput();
            if (phase_ == Phase::Running) {
                if (!gotData && exited_) {
                    return;
                }
                checkCancelAndTimeout();
            } else if (Clock::now() >= nextLook_) {
                if (lookAtEndingTree()) {
                    return;
                }
            }
            if (!gotData) {
                waitForEvent();
            }
        }
    }

    // What the tree wrote before it ended: read once it is reaped, to the pipe's end.
    void drain() {
        while (pipeOpen_) {
            pollfd p{readEnd_, POLLIN, 0};
            const ssize_t got = poll(&p, 1, 0) > 0 ? ::read(readEnd_, buffer_, sizeof buffer_) : 0;
            if (got > 0) {
                splitter_.append(buffer_, static_cast<std::size_t>(got));
            } else if (got == 0 || errno != EINTR) {
                pipeOpen_ = false;
            }
        }
    }

    bool endedOnItsOwn() const { return phase_ == Phase::Running; }
    bool cancelled() const { return cancelled_; }
    bool timedOut() const { return timedOut_; }

  private:
    using Clock = std::chrono::steady_clock;
    enum class Phase { Running, Ending, Killed };

    // One read when output is waiting; true when it brought some.
    bool readOutput() {
        pollfd p{readEnd_, POLLIN, 0};
        if (poll(&p, 1, 0) <= 0) {
            return false;
        }
        const ssize_t got = ::read(readEnd_, buffer_, sizeof buffer_);
        if (got > 0) {
            splitter_.append(buffer_, static_cast<std::size_t>(got));
            return true;
        }
        if (got == 0 || (errno != EINTR && errno != EAGAIN)) {
            pipeOpen_ = false;
        }
        return false;
    }

    // Checked after every read as well as in silence: a child that prints without pause
    // must still be cancellable and still run into its time-out.
    void checkCancelAndTimeout() {
        const bool cancelNow = cancel_ != nullptr && cancel_->load();
        const bool lateNow =
            !cancelNow && timeoutMs_ != 0 && elapsedMs() > static_cast<long long>(timeoutMs_);
        if (!cancelNow && !lateNow) {
            return;
        }
        if (exited_) {
            // After the child itself has ended only its leftovers are ended: the child's
            // own result stands.
            if (!leftoversKilled_) {
                ::kill(-pid_, SIGKILL);
                leftoversKilled_ = true;
            }
            return;
        }
        cancelled_ = cancelNow;
        timedOut_ = lateNow;
        tree_.refresh();
        ::kill(-pid_, SIGTERM);
        phase_ = Phase::Ending;
        killAt_ = Clock::now() + kEndGrace;
    }

    // One look at a tree being ended; true when the run is over. The output is still
    // read meanwhile, so that nothing of the tree blocks on a full pipe while it ends.
    bool lookAtEndingTree() {
        const auto now = Clock::now();
        nextLook_ = now + std::chrono::milliseconds(kPollMs);
        const ProcessTree::State state = tree_.refresh();
        // A process that SIGKILL does not end (stuck in the kernel) is left to the final
        // kill; the run does not wait for it forever.
        if ((exited_ && !state.running) || (phase_ == Phase::Killed && now >= giveUpAt_)) {
            return true;
        }
        if (phase_ == Phase::Ending && now >= killAt_) {
            tree_.signal(SIGKILL);
            phase_ = Phase::Killed;
            giveUpAt_ = now + kKillWait;
        } else if (phase_ == Phase::Killed) {
            tree_.signal(SIGKILL); // anything that started before the kill reached it
        }
        return false;
    }

    // Until the child ends, output arrives or a poll interval has passed.
    void waitForEvent() {
        pollfd p[2] = {{pidfd_, POLLIN, 0}, {pipeOpen_ ? readEnd_ : -1, POLLIN, 0}};
        if (pidfd_ >= 0 && !exited_) {
            poll(p, 2, kPollMs);
        } else {
            // No pidfd (an old kernel), or a child that has ended while the rest of its
            // tree is still being ended: the pipe alone wakes the poll early.
            poll(p + 1, 1, kPollMs);
        }
        exited_ = has_exited(pid_);
    }

    long long elapsedMs() const {
        return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start_).count();
    }

    pid_t pid_;
    int readEnd_;
    int pidfd_;
    ProcessTree& tree_;
    OutputLineSplitter& splitter_;
    const std::atomic<bool>* cancel_;
    uint32_t timeoutMs_;
    Clock::time_point start_;
    char buffer_[kReadSize];
    bool pipeOpen_ = true;
    bool exited_ = false;
    bool leftoversKilled_ = false;
    bool cancelled_ = false;
    bool timedOut_ = false;
    Phase phase_ = Phase::Running;
    Clock::time_point killAt_, giveUpAt_, nextLook_;
};

} // namespace

void close_handle(NativeHandle& handle) {
    if (handle >= 0) {
        ::close(handle);
    }
    handle = -1;
}

std::vector<std::wstring> split_command_line(const std::wstring& commandLine) {
    std::vector<std::wstring> args;
    std::size_t i = 0;
    const std::size_t n = commandLine.size();
    // The program name: up to the first blank, or between quotes; backslashes are
    // plain characters there, as in a Windows path.
    {
        std::wstring program;
        bool quoted = false;
        for (; i < n; ++i) {
            const wchar_t c = commandLine[i];
            if (c == L'"') {
                quoted = !quoted;
            } else if (!quoted && is_blank(c)) {
                break;
            } else {
                program += c;
            }
        }
        args.push_back(std::move(program));
    }
    for (;;) {
        while (i < n && is_blank(commandLine[i])) {
            ++i;
        }
        if (i >= n) {
            break;
        }
        std::wstring arg;
        bool quoted = false;
        for (; i < n; ++i) {
            const wchar_t c = commandLine[i];
            if (c == L'\\') {
                std::size_t run = 0;
                while (i < n && commandLine[i] == L'\\') {
                    ++run;
                    ++i;
                }
                if (i < n && commandLine[i] == L'"') {
                    arg.append(run / 2, L'\\');
                    if (run % 2 == 1) {
                        arg += L'"';
                        continue; // the loop's ++i steps over the escaped quote
                    }
                } else {
                    arg.append(run, L'\\');
                }
                --i;
                continue;
            }
            if (c == L'"') {
                // Inside quotes, "" stands for one literal quote.
                if (quoted && i + 1 < n && commandLine[i + 1] == L'"') {
                    arg += L'"';
                    ++i;
                } else {
                    quoted = !quoted;
                }
                continue;
            }
            if (!quoted && is_blank(c)) {
                break;
            }
            arg += c;
        }
        args.push_back(std::move(arg));
    }
    return args;
}

ProcessResult run_process(const std::wstring& commandLine, const std::wstring& workDir,
                          const EnvironmentMap& env, const LineFunction& onLine,
                          const std::atomic<bool>* cancel, bool utf16, uint32_t timeoutMs) {
    start_tree_watcher();
    become_subreaper();
    const std::vector<std::wstring> words = split_command_line(commandLine);
    if (words.empty() || words.front().empty()) {
        return {};
    }
    ScopedFd readEnd;
    pid_t pid = 0;
    if (!spawn_child(words, workDir, env, readEnd, pid)) {
        return {};
    }
    // Declared before the reaper, so that the watcher lets the tree go only after the
    // runner has ended it.
    TreeGuard guard(pid);
    ScopedFd pidfd(static_cast<int>(syscall(SYS_pidfd_open, pid, 0)));
    ProcessTree tree(pid);
    TreeReaper reaper(pid, tree);
    OutputLineSplitter splitter;
    splitter.onLine = &onLine;
    splitter.utf16 = utf16;
    ChildWatch watch(pid, readEnd.get(), pidfd.get(), tree, splitter, cancel, timeoutMs);
    watch.run();
    reaper.finish(watch.endedOnItsOwn());
    watch.drain();
    splitter.finish();
    // A child the runner ended reports 1, whatever its status says.
    const bool endedByRunner = watch.cancelled() || watch.timedOut();
    return {endedByRunner ? 1 : reaper.exitCode(), true, watch.cancelled(), watch.timedOut()};
}

EnvironmentMap read_environment() {
    EnvironmentMap env;
    if (environ == nullptr) {
        return env;
    }
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string text(*entry);
        const std::size_t eq = text.size() >= 2 ? text.find('=', 1) : std::string::npos;
        if (eq == std::string::npos) {
            continue;
        }
        env[from_utf8(text.substr(0, eq))] = from_utf8(text.substr(eq + 1));
    }
    return env;
}

std::wstring get_env(const wchar_t* name) {
    const char* value = std::getenv(to_utf8(std::wstring(name)).c_str());
    if (value == nullptr) {
        return {};
    }
    const std::wstring wide = from_utf8(value);
    // Measured in UTF-16 units, as the Windows limit is.
    std::size_t units = 0;
    for (const wchar_t c : wide) {
        units += static_cast<uint32_t>(c) > 0xFFFF ? 2 : 1;
    }
    if (units == 0 || units >= 260) {
        return {};
    }
    return wide;
}

int compare_ordinal_ignore_case(const std::wstring& a, const std::wstring& b) {
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        const auto x = static_cast<uint32_t>(std::towupper(a[i]));
        const auto y = static_cast<uint32_t>(std::towupper(b[i]));
        if (x != y) {
            return x < y ? -1 : 1;
        }
    }
    return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

} // namespace vk
