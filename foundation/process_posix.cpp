// Host-port runner: posix_spawnp in a process group of its own, /dev/null as input,
// one pipe for both outputs. The child's exit is watched through a pidfd, so the poll
// wakes at once when it ends.
//
// Ending a tree. A group kill is not enough: Ninja starts each command in a process
// group of its own, so the compilers of a cancelled build would outlive it. On cancel
// and on time-out the runner therefore takes the tree from /proc (every descendant of
// the child, by parent links), asks the child's group politely first (SIGTERM: Ninja
// then stops its own commands), waits a short grace while it keeps reading the pipe,
// and then sends SIGKILL to every process of the tree still running. The program is a
// child subreaper, so a descendant whose parent died is handed to us rather than to
// init and is found again: the tree keeps every process it has seen, by pid and start
// time, and takes in our adopted children that sit in one of the tree's process groups.
//
// Reaping. A subreaper must reap what it adopts, but other parts of the program wait
// for children of their own (the film code's FFmpeg, other runs on other threads), so
// the runner never waits for "any child": it waits by pid, and only for processes of
// its own tree that /proc shows as our children. Those are descendants of this run's
// child, or adopted processes in a group of this tree, never a process the program
// started elsewhere: those have parents outside the tree and sit in the program's own
// group or in groups of their own. The run's child is reaped last, after its tree: while
// its zombie stands, its pid and process-group number cannot be handed to anyone else.
//
// A run whose child ends on its own kills what is left of the child's group, so a
// background child cannot outlive the run, and reaps those of them that came to us.
#include "foundation/process.h"

#include "foundation/text.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <cwctype>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <poll.h>
#include <set>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace vk {

namespace {

constexpr int kPollMs = 15;
constexpr std::size_t kReadSize = 8192;

class ScopedFd {
  public:
    ScopedFd() = default;
    explicit ScopedFd(int fd) : fd_(fd) {}
    ~ScopedFd() { close_handle(fd_); }
    ScopedFd(const ScopedFd&) = delete;
    ScopedFd& operator=(const ScopedFd&) = delete;
    int get() const { return fd_; }
    int* out() { return &fd_; }
    void close() { close_handle(fd_); }

  private:
    int fd_ = -1;
};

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

// NULL-terminated array of C strings over owned storage.
struct CStringArray {
    std::vector<std::string> storage;
    std::vector<char*> pointers;

    void finish() {
        pointers.clear();
        for (auto& s : storage) {
            pointers.push_back(s.data());
        }
        pointers.push_back(nullptr);
    }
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

// How long a tree asked to end with SIGTERM has before SIGKILL, and how long the runner
// waits for killed processes to be gone before it gives up on reaping them.
constexpr auto kEndGrace = std::chrono::milliseconds(2000);
constexpr auto kKillWait = std::chrono::milliseconds(5000);

// One process as /proc/<pid>/stat shows it.
struct ProcessEntry {
    pid_t pid = 0;
    pid_t parent = 0;
    pid_t group = 0;
    char state = 0;
    unsigned long long start = 0; // clock ticks after boot: tells a reused pid apart
    bool ended() const { return state == 'Z' || state == 'X'; }
};

bool read_process_entry(pid_t pid, ProcessEntry& entry) {
    char path[40];
    std::snprintf(path, sizeof path, "/proc/%d/stat", static_cast<int>(pid));
    ScopedFd fd(::open(path, O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) {
        return false;
    }
    char text[1024];
    const ssize_t got = ::read(fd.get(), text, sizeof text - 1);
    if (got <= 0) {
        return false;
    }
    text[got] = '\0';
    // The command name in parentheses may hold blanks and parentheses of its own.
    const char* rest = std::strrchr(text, ')');
    if (rest == nullptr) {
        return false;
    }
    int parent = 0, group = 0;
    // Fields 3 to 5, then 22 (the start time); the 16 between are skipped as words.
    if (std::sscanf(
            rest + 1,
            " %c %d %d %*s %*s %*s %*s %*s %*s %*s %*s %*s %*s %*s %*s %*s %*s %*s %*s %llu",
            &entry.state, &parent, &group, &entry.start) != 4) {
        return false;
    }
    entry.pid = pid;
    entry.parent = parent;
    entry.group = group;
    return true;
}

std::vector<ProcessEntry> list_processes() {
    std::vector<ProcessEntry> all;
    DIR* dir = ::opendir("/proc");
    if (dir == nullptr) {
        return all;
    }
    while (const dirent* item = ::readdir(dir)) {
        char* end = nullptr;
        const long pid = std::strtol(item->d_name, &end, 10);
        ProcessEntry entry;
        if (pid > 0 && *end == '\0' && read_process_entry(static_cast<pid_t>(pid), entry)) {
            all.push_back(entry);
        }
    }
    ::closedir(dir);
    return all;
}

// The processes of one run's tree: the child (the root), every descendant seen so far
// and our adopted children in one of the tree's groups. See the top of the file.
class ProcessTree {
  public:
    explicit ProcessTree(pid_t root) : root_(root), self_(::getpid()), ownGroup_(::getpgrp()) {
        groups_.insert(root);
    }

    struct State {
        bool running = false; // a member other than the root has not ended
        bool pending = false; // a member other than the root is still to be reaped
    };

    // Takes in what /proc shows of the tree now and reaps the members we adopted that
    // have ended.
    State refresh() {
        now_ = list_processes();
        std::map<pid_t, const ProcessEntry*> byPid;
        for (const ProcessEntry& e : now_) {
            byPid[e.pid] = &e;
        }
        // A parent is in the tree when it is the root or a member with the same start
        // time as when it was taken in.
        const auto inTree = [&](pid_t pid) {
            if (pid == root_) {
                return true;
            }
            const auto member = members_.find(pid);
            const auto seen = byPid.find(pid);
            return member != members_.end() && seen != byPid.end() &&
                   seen->second->start == member->second;
        };
        for (bool grew = true; grew;) {
            grew = false;
            for (const ProcessEntry& e : now_) {
                if (e.pid == root_ || e.pid == self_ || members_.count(e.pid) != 0) {
                    continue;
                }
                const bool adopted =
                    e.parent == self_ && e.group != ownGroup_ && groups_.count(e.group) != 0;
                if (inTree(e.parent) || adopted) {
                    members_[e.pid] = e.start;
                    groups_.insert(e.group);
                    grew = true;
                }
            }
        }
        State state;
        for (const ProcessEntry& e : now_) {
            if (e.pid == root_ || !inTree(e.pid)) {
                continue;
            }
            if (e.parent == self_) {
                // Ours to reap: a member we adopted, waited for by its pid only.
                if (e.ended() && ::waitpid(e.pid, nullptr, WNOHANG) == e.pid) {
                    continue;
                }
                state.pending = true;
            } else if (inTree(e.parent)) {
                // Its parent in the tree reaps it, or dies and hands it to us.
                state.pending = true;
            }
            state.running = state.running || !e.ended();
        }
        return state;
    }

    // Sends the signal to the root's group and to every member that has not ended, as
    // the last refresh saw them.
    void signal(int sig) const {
        ::kill(-root_, sig);
        for (const ProcessEntry& e : now_) {
            const auto member = members_.find(e.pid);
            if (member != members_.end() && member->second == e.start && !e.ended()) {
                ::kill(e.pid, sig);
            }
        }
    }

    // SIGKILL to everything of the tree, then the members are reaped as they end.
    void kill() {
        const auto giveUp = std::chrono::steady_clock::now() + kKillWait;
        for (;;) {
            const State state = refresh();
            signal(SIGKILL);
            if (!state.pending || std::chrono::steady_clock::now() > giveUp) {
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    // The end of a run whose child ended on its own: SIGKILL to the child's group, and
    // the members of that group it left behind, which come to us, are reaped. Only our
    // own children are read from /proc here, which costs far less than the whole list.
    void killGroup() {
        ::kill(-root_, SIGKILL);
        const auto giveUp = std::chrono::steady_clock::now() + kKillWait;
        for (;;) {
            std::vector<pid_t> left;
            if (!ownChildren(left)) {
                kill();
                return;
            }
            std::erase_if(left, [&](pid_t pid) {
                ProcessEntry e;
                return pid == root_ || !read_process_entry(pid, e) || e.group != root_ ||
                       e.parent != self_;
            });
            if (left.empty() || std::chrono::steady_clock::now() > giveUp) {
                return;
            }
            for (const pid_t pid : left) {
                // Killed with the group: its end is a matter of moments.
                while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
                }
            }
        }
    }

  private:
    // Our children, from /proc/self/task/*/children; false when the kernel does not
    // offer those files.
    static bool ownChildren(std::vector<pid_t>& children) {
        DIR* dir = ::opendir("/proc/self/task");
        if (dir == nullptr) {
            return false;
        }
        bool readable = true;
        while (const dirent* item = ::readdir(dir)) {
            if (item->d_name[0] == '.') {
                continue;
            }
            const std::string file = std::string("/proc/self/task/") + item->d_name + "/children";
            ScopedFd fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
            if (fd.get() < 0) {
                // A thread that ended meanwhile has no file any more.
                readable = readable && errno == ENOENT;
                continue;
            }
            std::string text;
            char chunk[512];
            ssize_t got;
            while ((got = ::read(fd.get(), chunk, sizeof chunk)) > 0) {
                text.append(chunk, static_cast<std::size_t>(got));
            }
            const char* p = text.c_str();
            char* end = nullptr;
            for (long pid; (pid = std::strtol(p, &end, 10)) > 0; p = end) {
                children.push_back(static_cast<pid_t>(pid));
            }
        }
        ::closedir(dir);
        return readable;
    }

    pid_t root_;
    pid_t self_;
    pid_t ownGroup_;
    std::map<pid_t, unsigned long long> members_; // pid to start time
    std::set<pid_t> groups_;
    std::vector<ProcessEntry> now_;
};

// Descendants that lose their parent come to us instead of init (see the top of the
// file); process-wide, set once.
void become_subreaper() {
    static std::once_flag once;
    std::call_once(once, [] { ::prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0); });
}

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
    become_subreaper();
    const std::vector<std::wstring> words = split_command_line(commandLine);
    if (words.empty() || words.front().empty()) {
        return {};
    }
    CStringArray argv;
    for (const auto& w : words) {
        argv.storage.push_back(to_utf8(w));
    }
    argv.finish();
    CStringArray envp;
    for (const auto& [name, value] : env) {
        envp.storage.push_back(to_utf8(name) + "=" + to_utf8(value));
    }
    envp.finish();

    // Close-on-exec everywhere, so that runs on other threads never hand our pipe to
    // their children.
    ScopedFd readEnd, writeEnd;
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        return {};
    }
    *readEnd.out() = fds[0];
    *writeEnd.out() = fds[1];
    ScopedFd nul(::open("/dev/null", O_RDONLY | O_CLOEXEC));
    if (nul.get() < 0) {
        return {};
    }

    FileActions actions;
    SpawnAttributes attributes;
    if (!actions.ok() || !attributes.ok()) {
        return {};
    }
    const std::string dir = to_utf8(workDir);
    if (posix_spawn_file_actions_adddup2(actions.get(), nul.get(), 0) != 0 ||
        posix_spawn_file_actions_adddup2(actions.get(), writeEnd.get(), 1) != 0 ||
        posix_spawn_file_actions_adddup2(actions.get(), writeEnd.get(), 2) != 0 ||
        posix_spawn_file_actions_addclosefrom_np(actions.get(), 3) != 0 ||
        (!dir.empty() && posix_spawn_file_actions_addchdir_np(actions.get(), dir.c_str()) != 0)) {
        return {};
    }
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGINT);
    sigaddset(&defaults, SIGTERM);
    sigaddset(&defaults, SIGPIPE);
    sigset_t none;
    sigemptyset(&none);
    if (posix_spawnattr_setflags(attributes.get(), POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF |
                                                       POSIX_SPAWN_SETSIGMASK) != 0 ||
        posix_spawnattr_setpgroup(attributes.get(), 0) != 0 ||
        posix_spawnattr_setsigdefault(attributes.get(), &defaults) != 0 ||
        posix_spawnattr_setsigmask(attributes.get(), &none) != 0) {
        return {};
    }

    pid_t pid = 0;
    const int spawned =
        posix_spawnp(&pid, argv.pointers[0], actions.get(), attributes.get(), argv.pointers.data(),
                     env.empty() ? environ : envp.pointers.data());
    writeEnd.close();
    if (spawned != 0) {
        return {};
    }
    ScopedFd pidfd(static_cast<int>(syscall(SYS_pidfd_open, pid, 0)));
    ProcessTree tree(pid);
    // On every way out, a callback that throws included: whatever is left of the tree
    // is killed and reaped, then the child itself.
    struct Reaper {
        pid_t pid;
        ProcessTree& tree;
        int status = 0;
        bool reaped = false;
        bool statusRead = false;
        bool endedOnItsOwn = false;
        void finish() {
            if (reaped) {
                return;
            }
            reaped = true;
            try {
                if (endedOnItsOwn) {
                    tree.killGroup();
                } else {
                    tree.kill();
                }
            } catch (...) {
                ::kill(-pid, SIGKILL); // out of memory for the picture of the tree
            }
            pid_t got;
            while ((got = waitpid(pid, &status, 0)) < 0 && errno == EINTR) {
            }
            statusRead = got == pid;
        }
        ~Reaper() { finish(); }
    } reaper{pid, tree};

    OutputLineSplitter splitter;
    splitter.onLine = &onLine;
    splitter.utf16 = utf16;
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    const auto elapsedMs = [&] {
        return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
    };

    char buffer[kReadSize];
    bool pipeOpen = true;
    bool exited = false;
    bool leftoversKilled = false;
    bool cancelled = false;
    bool timedOut = false;
    // Ending: the tree was asked to end (SIGTERM) and gets until `killAt`; killed: the
    // grace is over and SIGKILL went to every process of the tree.
    enum class Phase { Running, Ending, Killed } phase = Phase::Running;
    Clock::time_point killAt, giveUpAt, nextLook;
    for (;;) {
        bool gotData = false;
        if (pipeOpen) {
            pollfd p{readEnd.get(), POLLIN, 0};
            if (poll(&p, 1, 0) > 0) {
                const ssize_t got = ::read(readEnd.get(), buffer, sizeof buffer);
                if (got > 0) {
                    splitter.append(buffer, static_cast<std::size_t>(got));
                    gotData = true;
                } else if (got == 0 || (errno != EINTR && errno != EAGAIN)) {
                    pipeOpen = false;
                }
            }
        }
        if (phase == Phase::Running) {
            if (!gotData && exited) {
                break;
            }
            // Checked after every read as well as in silence: a child that prints
            // without pause must still be cancellable and still run into its time-out.
            const bool cancelNow = cancel != nullptr && cancel->load();
            const bool lateNow =
                !cancelNow && timeoutMs != 0 && elapsedMs() > static_cast<long long>(timeoutMs);
            if ((cancelNow || lateNow) && exited) {
                // After the child itself has ended only its leftovers are ended: the
                // child's own result stands.
                if (!leftoversKilled) {
                    ::kill(-pid, SIGKILL);
                    leftoversKilled = true;
                }
            } else if (cancelNow || lateNow) {
                cancelled = cancelNow;
                timedOut = lateNow;
                tree.refresh();
                ::kill(-pid, SIGTERM);
                phase = Phase::Ending;
                killAt = Clock::now() + kEndGrace;
            }
        } else if (Clock::now() >= nextLook) {
            // The output is still read meanwhile, so that nothing of the tree blocks on
            // a full pipe while it ends.
            const auto now = Clock::now();
            nextLook = now + std::chrono::milliseconds(kPollMs);
            const ProcessTree::State state = tree.refresh();
            // A process that SIGKILL does not end (stuck in the kernel) is left to the
            // final kill; the run does not wait for it forever.
            if ((exited && !state.running) || (phase == Phase::Killed && now >= giveUpAt)) {
                break;
            }
            if (phase == Phase::Ending && now >= killAt) {
                tree.signal(SIGKILL);
                phase = Phase::Killed;
                giveUpAt = now + kKillWait;
            } else if (phase == Phase::Killed) {
                tree.signal(SIGKILL); // anything that started before the kill reached it
            }
        }
        if (!gotData) {
            pollfd p[2] = {{pidfd.get(), POLLIN, 0}, {pipeOpen ? readEnd.get() : -1, POLLIN, 0}};
            if (pidfd.get() >= 0 && !exited) {
                poll(p, 2, kPollMs);
            } else {
                // No pidfd (an old kernel), or a child that has ended while the rest of
                // its tree is still being ended: the pipe alone wakes the poll early.
                poll(p + 1, 1, kPollMs);
            }
            exited = has_exited(pid);
        }
    }
    reaper.endedOnItsOwn = phase == Phase::Running;
    reaper.finish();
    // What the tree wrote before it ended.
    while (pipeOpen) {
        pollfd p{readEnd.get(), POLLIN, 0};
        const ssize_t got = poll(&p, 1, 0) > 0 ? ::read(readEnd.get(), buffer, sizeof buffer) : 0;
        if (got > 0) {
            splitter.append(buffer, static_cast<std::size_t>(got));
        } else if (got == 0 || errno != EINTR) {
            pipeOpen = false;
        }
    }
    if (!splitter.pending.empty()) {
        splitter.emitLine(std::move(splitter.pending));
        splitter.pending.clear();
    }
    // An exit status that could not be read (someone else reaped the child) stays -1.
    const int code = cancelled || timedOut ? 1
                     : reaper.statusRead   ? exit_code_of(reaper.status)
                                           : -1;
    return {code, true, cancelled, timedOut};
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
