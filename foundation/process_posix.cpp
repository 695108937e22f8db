// Host-port runner: posix_spawnp in a process group of its own, /dev/null as input,
// one pipe for both outputs, and the whole group killed on cancel, on time-out and
// again when the run ends, so a background child cannot outlive the run. The child's
// exit is watched through a pidfd, so the poll wakes at once when it ends, and it is
// reaped only after the group was killed: while the zombie stands, its process-group
// number cannot be handed to anyone else.
#include "foundation/process.h"

#include "foundation/text.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <cwctype>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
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
    // A group kill leaves nothing of the tree running; then the child is reaped.
    struct Reaper {
        pid_t pid;
        int status = 0;
        bool reaped = false;
        bool statusRead = false;
        void finish() {
            if (!reaped) {
                ::kill(-pid, SIGKILL);
                pid_t got;
                while ((got = waitpid(pid, &status, 0)) < 0 && errno == EINTR) {
                }
                statusRead = got == pid;
                reaped = true;
            }
        }
        ~Reaper() { finish(); }
    } reaper{pid};

    OutputLineSplitter splitter;
    splitter.onLine = &onLine;
    splitter.utf16 = utf16;
    const auto start = std::chrono::steady_clock::now();
    const auto elapsedMs = [&] {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::steady_clock::now() - start)
            .count();
    };

    char buffer[kReadSize];
    bool pipeOpen = true;
    bool exited = false;
    bool killed = false;
    bool cancelled = false;
    bool timedOut = false;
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
        if (!gotData && exited) {
            break;
        }
        // Checked after every read as well as in silence: a child that prints without
        // pause must still be cancellable and still run into its time-out.
        if (!killed) {
            const bool cancelNow = cancel != nullptr && cancel->load();
            const bool lateNow =
                !cancelNow && timeoutMs != 0 && elapsedMs() > static_cast<long long>(timeoutMs);
            if (cancelNow || lateNow) {
                // After the child itself has ended only its leftovers are ended: the
                // child's own result stands.
                if (!exited) {
                    cancelled = cancelNow;
                    timedOut = lateNow;
                }
                ::kill(-pid, SIGKILL);
                killed = true;
            }
        }
        if (!gotData) {
            pollfd p[2] = {{pidfd.get(), POLLIN, 0}, {pipeOpen ? readEnd.get() : -1, POLLIN, 0}};
            if (pidfd.get() >= 0) {
                poll(p, 2, kPollMs);
            } else {
                // No pidfd (an old kernel): the pipe alone wakes the poll early.
                poll(p + 1, 1, kPollMs);
            }
            exited = has_exited(pid);
        }
    }
    reaper.finish();
    if (!splitter.pending.empty()) {
        splitter.emitLine(std::move(splitter.pending));
        splitter.pending.clear();
    }
    // An exit status that could not be read (someone else reaped the child) stays -1.
    const int code = killed && (cancelled || timedOut) ? 1
                     : reaper.statusRead               ? exit_code_of(reaper.status)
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
