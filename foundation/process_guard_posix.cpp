// The watcher behind TreeGuard; see process_guard_posix.h. Everything it does after
// fork() is a plain system call on memory it already has: the program it was forked
// from may have had other threads holding locks (the allocator's among them).
#include "foundation/process_guard_posix.h"

#include "foundation/process_tree_posix.h"

#include <cerrno>
#include <cstdint>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vk {

namespace {

// One message from the program: a run's child started (`open`) or its run is over.
struct Message {
    std::int32_t open;
    std::int32_t pid;
    std::uint64_t start;
};

constexpr int kMaxRuns = 256;
constexpr int kMaxMembers = 4096;
constexpr int kMaxPasses = 1000;

// The watcher's memory. Static, so that nothing is allocated after fork().
struct Watch {
    Message runs[kMaxRuns];
    int runCount;
    pid_t members[kMaxMembers];
    int memberCount;
    pid_t groups[kMaxMembers];
    int groupCount;
};
Watch watch;

// The program's end of the socket; -1 without a watcher.
int programEnd = -1;

bool contains(const pid_t* list, int count, pid_t pid) {
    for (int i = 0; i < count; ++i) {
        if (list[i] == pid) {
            return true;
        }
    }
    return false;
}

void note(const Message& message) {
    for (int i = 0; i < watch.runCount; ++i) {
        if (watch.runs[i].pid == message.pid) {
            watch.runs[i] = watch.runs[--watch.runCount];
            break;
        }
    }
    if (message.open != 0 && watch.runCount < kMaxRuns) {
        watch.runs[watch.runCount++] = message;
    }
}

// Stops a process of a tree and remembers it and its group. A member that moved into
// the program's own group is ended alone, never with that group.
void take_in(const ProcessEntry& e, pid_t programGroup) {
    if (watch.memberCount < kMaxMembers) {
        watch.members[watch.memberCount++] = e.pid;
    }
    if (e.group != programGroup && watch.groupCount < kMaxMembers &&
        !contains(watch.groups, watch.groupCount, e.group)) {
        watch.groups[watch.groupCount++] = e.group;
    }
    ::kill(e.pid, SIGSTOP);
}

pid_t parse_pid(const char* name) {
    pid_t pid = 0;
    for (; *name >= '0' && *name <= '9'; ++name) {
        pid = pid * 10 + (*name - '0');
    }
    return *name == '\0' ? pid : 0;
}

// One pass over /proc; how many members it found that the earlier passes had not.
int find_members(pid_t self, pid_t programGroup) {
    const int dir = ::open("/proc", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) {
        return 0;
    }
    int found = 0;
    alignas(8) char buffer[16384];
    for (ssize_t got; (got = ::getdents64(dir, buffer, sizeof buffer)) > 0;) {
        for (ssize_t offset = 0; offset < got;) {
            const auto* item = reinterpret_cast<const dirent64*>(buffer + offset);
            offset += item->d_reclen;
            const pid_t pid = parse_pid(item->d_name);
            ProcessEntry e;
            if (pid <= 0 || pid == self || contains(watch.members, watch.memberCount, pid) ||
                !read_process_entry(pid, e) || e.ended()) {
                continue;
            }
            if (contains(watch.members, watch.memberCount, e.parent) ||
                contains(watch.groups, watch.groupCount, e.group)) {
                take_in(e, programGroup);
                ++found;
            }
        }
    }
    ::close(dir);
    return found;
}

// The trees of the runs still open, all at once.
void end_open_trees(pid_t programGroup) {
    if (watch.runCount == 0) {
        return;
    }
    for (int i = 0; i < watch.runCount; ++i) {
        const Message& run = watch.runs[i];
        watch.groups[watch.groupCount++] = run.pid;
        ProcessEntry e;
        if (read_process_entry(run.pid, e) && e.start == run.start && !e.ended()) {
            take_in(e, programGroup);
        }
    }
    const pid_t self = ::getpid();
    for (int pass = 0; pass < kMaxPasses && find_members(self, programGroup) > 0; ++pass) {
    }
    for (int i = 0; i < watch.groupCount; ++i) {
        ::kill(-watch.groups[i], SIGKILL);
    }
    for (int i = 0; i < watch.memberCount; ++i) {
        ::kill(watch.members[i], SIGKILL);
    }
}

[[noreturn]] void run_watcher(int socket, pid_t programGroup) {
    ::setsid();
    struct sigaction ignore = {};
    ignore.sa_handler = SIG_IGN;
    for (const int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE}) {
        ::sigaction(sig, &ignore, nullptr);
    }
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    // Every other descriptor goes at once: pipes whose readers wait for their end, the
    // program's own output among them. Nor is any folder kept in use.
    constexpr int kSocket = 3;
    if (socket != kSocket) {
        ::dup2(socket, kSocket);
    }
    ::close_range(0, kSocket - 1, 0);
    ::close_range(kSocket + 1, ~0U, 0);
    if (::chdir("/") != 0) {
        // Nothing holds on to the folder it could not leave but itself.
    }
    for (;;) {
        Message message;
        const ssize_t got = ::recv(kSocket, &message, sizeof message, 0);
        if (got == static_cast<ssize_t>(sizeof message)) {
            note(message);
        } else if (got == 0 || (got < 0 && errno != EINTR)) {
            break;
        }
    }
    end_open_trees(programGroup);
    ::_exit(0);
}

void tell(const Message& message) {
    while (::send(programEnd, &message, sizeof message, MSG_NOSIGNAL) < 0 && errno == EINTR) {
    }
}

} // namespace

void start_tree_watcher() {
    static std::once_flag once;
    std::call_once(once, [] {
        int ends[2];
        if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends) != 0) {
            return;
        }
        const pid_t programGroup = ::getpgrp();
        const pid_t middle = ::fork();
        if (middle == 0) {
            ::close(ends[0]);
            if (::fork() == 0) {
                run_watcher(ends[1], programGroup);
            }
            ::_exit(0);
        }
        ::close(ends[1]);
        if (middle < 0) {
            ::close(ends[0]);
            return;
        }
        while (::waitpid(middle, nullptr, 0) < 0 && errno == EINTR) {
        }
        programEnd = ends[0];
    });
}

TreeGuard::TreeGuard(pid_t root) : root_(root) {
    ProcessEntry entry;
    if (programEnd >= 0 && read_process_entry(root, entry)) {
        tell({1, root, entry.start});
        told_ = true;
    }
}

TreeGuard::~TreeGuard() {
    if (told_) {
        tell({0, root_, 0});
    }
}

} // namespace vk
