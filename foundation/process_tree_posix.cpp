// The /proc reader behind the host port's runner; see process_tree_posix.h.
#include "foundation/process_tree_posix.h"

#include "foundation/scoped_fd_posix.h"

#include <cerrno>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <signal.h>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace vk {

namespace {

// Skips blanks, then reads one unsigned decimal word; false when there is none.
bool next_number(const char*& p, unsigned long long& value) {
    while (*p == ' ') {
        ++p;
    }
    if (*p < '0' || *p > '9') {
        return false;
    }
    for (value = 0; *p >= '0' && *p <= '9'; ++p) {
        value = value * 10 + static_cast<unsigned>(*p - '0');
    }
    return true;
}

bool skip_word(const char*& p) {
    while (*p == ' ') {
        ++p;
    }
    if (*p == '\0') {
        return false;
    }
    while (*p != ' ' && *p != '\0') {
        ++p;
    }
    return true;
}

} // namespace

// Plain system calls and hand-made text only: a watcher that runs after fork() reads
// /proc through here too.
bool read_process_entry(pid_t pid, ProcessEntry& entry) {
    char path[32] = "/proc/";
    char digits[16];
    int count = 0;
    for (auto n = static_cast<unsigned long>(pid); count == 0 || n != 0; n /= 10) {
        digits[count++] = static_cast<char>('0' + n % 10);
    }
    char* out = path + 6;
    while (count > 0) {
        *out++ = digits[--count];
    }
    for (const char* tail = "/stat"; *tail != '\0';) {
        *out++ = *tail++;
    }
    *out = '\0';
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    char text[1024];
    const ssize_t got = ::read(fd, text, sizeof text - 1);
    ::close(fd);
    if (got <= 0) {
        return false;
    }
    text[got] = '\0';
    // The command name in parentheses may hold blanks and parentheses of its own.
    const char* p = nullptr;
    for (const char* c = text; *c != '\0'; ++c) {
        if (*c == ')') {
            p = c + 1;
        }
    }
    if (p == nullptr) {
        return false;
    }
    while (*p == ' ') {
        ++p;
    }
    entry.state = *p++;
    // Fields 4 and 5, then 22 (the start time); the 16 between are skipped as words.
    unsigned long long parent = 0, group = 0;
    if (entry.state == '\0' || !next_number(p, parent) || !next_number(p, group)) {
        return false;
    }
    for (int field = 6; field < 22; ++field) {
        if (!skip_word(p)) {
            return false;
        }
    }
    if (!next_number(p, entry.start)) {
        return false;
    }
    entry.pid = pid;
    entry.parent = static_cast<pid_t>(parent);
    entry.group = static_cast<pid_t>(group);
    return true;
}

namespace {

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

// Our children, from /proc/self/task/*/children; false when the kernel does not offer
// those files.
bool own_children(std::vector<pid_t>& children) {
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

} // namespace

void become_subreaper() {
    static std::once_flag once;
    std::call_once(once, [] { ::prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0); });
}

ProcessTree::ProcessTree(pid_t root) : root_(root), self_(::getpid()), ownGroup_(::getpgrp()) {
    groups_.insert(root);
}

// A parent is in the tree when it is the root or a member with the same start time as
// when it was taken in.
bool ProcessTree::inTree(pid_t pid, const std::map<pid_t, const ProcessEntry*>& byPid) const {
    if (pid == root_) {
        return true;
    }
    const auto member = members_.find(pid);
    const auto seen = byPid.find(pid);
    return member != members_.end() && seen != byPid.end() && seen->second->start == member->second;
}

// Children of members join the tree, and so do our adopted children in one of its
// groups, until a pass finds no one new.
void ProcessTree::takeInNewMembers(const std::map<pid_t, const ProcessEntry*>& byPid) {
    for (bool grew = true; grew;) {
        grew = false;
        for (const ProcessEntry& e : now_) {
            if (e.pid == root_ || e.pid == self_ || members_.count(e.pid) != 0) {
                continue;
            }
            const bool adopted =
                e.parent == self_ && e.group != ownGroup_ && groups_.count(e.group) != 0;
            if (inTree(e.parent, byPid) || adopted) {
                members_[e.pid] = e.start;
                groups_.insert(e.group);
                grew = true;
            }
        }
    }
}

ProcessTree::State ProcessTree::refresh() {
    now_ = list_processes();
    std::map<pid_t, const ProcessEntry*> byPid;
    for (const ProcessEntry& e : now_) {
        byPid[e.pid] = &e;
    }
    takeInNewMembers(byPid);
    State state;
    for (const ProcessEntry& e : now_) {
        if (e.pid == root_ || !inTree(e.pid, byPid)) {
            continue;
        }
        if (e.parent == self_) {
            // Ours to reap: a member we adopted, waited for by its pid only.
            if (e.ended() && ::waitpid(e.pid, nullptr, WNOHANG) == e.pid) {
                continue;
            }
            state.pending = true;
        } else if (inTree(e.parent, byPid)) {
            // Its parent in the tree reaps it, or dies and hands it to us.
            state.pending = true;
        }
        state.running = state.running || !e.ended();
    }
    return state;
}

void ProcessTree::signal(int sig) const {
    ::kill(-root_, sig);
    for (const ProcessEntry& e : now_) {
        const auto member = members_.find(e.pid);
        if (member != members_.end() && member->second == e.start && !e.ended()) {
            ::kill(e.pid, sig);
        }
    }
}

void ProcessTree::kill() {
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

void ProcessTree::killGroup() {
    ::kill(-root_, SIGKILL);
    const auto giveUp = std::chrono::steady_clock::now() + kKillWait;
    for (;;) {
        std::vector<pid_t> left;
        if (!own_children(left)) {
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

} // namespace vk
