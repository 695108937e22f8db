/*
 * Runs the FFmpeg child on POSIX systems. start makes a close-on-exec pipe and a mkstemp error
 * file, spawns the split command with posix_spawnp and may launch the watchdog. read drains the
 * pipe until end of file. finish then closes the pipe, joins the watchdog, reaps the child through
 * wait_for and returns its code with the error tail.
 */
#include "video/ffmpeg_child.h"

#include "foundation/text.h"

#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace vk::builder::video {

namespace {

constexpr int kPipeBytes = 1048576;

// Waits up to `ms` for the child; true when it has ended (its status in `status`). A
// pidfd wakes the wait the moment the child ends; without one (an old kernel) the
// child is looked at every 5 ms.
bool wait_for(pid_t pid, int ms, int& status) {
    struct PidFd {
        int fd;
        ~PidFd() { close_handle(fd); }
    } pidfd{static_cast<int>(syscall(SYS_pidfd_open, pid, 0))};
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
        const pid_t r = waitpid(pid, &status, WNOHANG);
        // EINTR retries; any other waitpid error ends the wait with false.
        if (r == pid || (r < 0 && errno != EINTR)) {
            return r == pid;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                              end - std::chrono::steady_clock::now())
                              .count();
        if (left <= 0) {
            return false;
        }
        if (pidfd.fd >= 0) {
            pollfd p{pidfd.fd, POLLIN, 0};
            // The extra millisecond lets the poll outlast the deadline, so the next pass finds the
            // child ended or no time left instead of spinning.
            poll(&p, 1, static_cast<int>(left) + 1);
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
}

} // namespace

bool ChildProcess::start(const std::wstring& commandLine, std::string* error,
                         const std::atomic<bool>* cancel) {
    int fds[2];
    // O_CLOEXEC keeps both ends out of other spawned children; the dup2 onto descriptor 1 clears
    // the flag for this child's standard output.
    if (pipe2(fds, O_CLOEXEC) != 0) {
        if (error) {
            *error = "CreatePipe falhou";
        }
        return false;
    }
    pipeRead = fds[0];
    NativeHandle pipeWrite = fds[1];
    // A larger pipe lets FFmpeg run ahead of the encoder by about one large frame; the
    // system may refuse the size, and the default then does.
    fcntl(pipeWrite, F_SETPIPE_SZ, kPipeBytes);

    std::error_code ec;
    const std::string pattern = to_utf8(std::filesystem::temp_directory_path(ec) / "vkfXXXXXX");
    // mkstemp rewrites the trailing XXXXXX in place, so the pattern goes into a writable,
    // null-terminated buffer.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    // When no file can be made, the child keeps this process's standard error and tempPath stays
    // empty, so finish reads no tail.
    stderrFile = mkstemp(name.data());
    if (stderrFile >= 0) {
        tempPath = name.data();
        fcntl(stderrFile, F_SETFD, FD_CLOEXEC);
    }

    std::vector<std::string> args;
    for (const std::wstring& a : split_command_line(commandLine)) {
        args.push_back(to_utf8(a));
    }
    std::vector<char*> argv;
    for (std::string& a : args) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Standard input comes from /dev/null, so the child never reads this process's input.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, pipeWrite, 1);
    if (stderrFile >= 0) {
        posix_spawn_file_actions_adddup2(&actions, stderrFile, 2);
    }
    pid_t pid = -1;
    const int rc = args.empty()
                       ? ENOENT
                       : posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent's copy of the write end must close, or read would never see end of file after the
    // child exits.
    close_handle(pipeWrite);
    if (rc != 0) {
        if (error) {
            *error =
                "nao foi possivel executar o FFmpeg (instale o FFmpeg ou informe o caminho): " +
                to_utf8(commandLine);
        }
        return false;
    }
    process = pid;
    if (cancel) {
        // The thread holds a reference to this object, so finish or the destructor must join it
        // first.
        watchdog = std::thread(cancel_watchdog, std::ref(*this), cancel);
    }
    return true;
}

size_t ChildProcess::read(void* buffer, size_t count) {
    for (;;) {
        const ssize_t got = ::read(pipeRead, buffer, count);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        return got > 0 ? size_t(got) : 0;
    }
}

void ChildProcess::terminate() {
    // The check keeps kill away from -1 and 0, which would signal many processes instead of one.
    if (process > 0) {
        kill(process, SIGKILL);
    }
}

bool ChildProcess::running() const {
    return process > 0;
}

int ChildProcess::waitAndClose() {
    int code = -1;
    if (process > 0) {
        int status = 0;
        bool ended = wait_for(process, 30000, status);
        if (!ended) {
            kill(process, SIGKILL);
            ended = wait_for(process, 5000, status);
        }
        if (ended) {
            // A child we ended reports 1, as a terminated Windows process does.
            code = WIFEXITED(status) ? WEXITSTATUS(status) : 1;
        } else {
            code = 259; // still running: the caller treats it as a failure
        }
        // Cleared so a second finish, as from the destructor, returns -1 without waiting.
        process = kNoHandle;
    }
    return code;
}

int ChildProcess::finish(std::string& stderrTail) {
    // Closing the read end first makes a child still writing get SIGPIPE or EPIPE instead of
    // blocking on a full pipe during the wait.
    close_handle(pipeRead);
    stopWatchdog();
    const int code = waitAndClose();
    close_handle(stderrFile);
    stderrTail.clear();
    if (!tempPath.empty()) {
        stderrTail = read_error_tail(tempPath);
        unlink(tempPath.c_str());
        tempPath.clear();
    }
    return code;
}

} // namespace vk::builder::video
