/*
 * Provides the process tests' operating-system services on the host through /proc, fork and exec,
 * signals and the C environment calls. A started copy re-runs the program named by /proc/self/exe
 * with the given words. Whether a process runs combines a signal-0 probe with the state in its
 * /proc stat file. The descendants of a process come from a parent map built over every numeric
 * /proc entry, walked upward from each process.
 */
#include "tests/foundation/process_os.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <signal.h>
#include <sstream>
#include <unistd.h>
#include <vector>

namespace vk::test {

void set_binary_stdout() {}

uint32_t current_pid() {
    return static_cast<uint32_t>(getpid());
}

namespace {

// In the forked child (pid 0) the copy may first lead a new process group, then replaces itself
// with this program; the argument text is split at whitespace, so no word can hold a space. A
// failed execv ends the child with 127 through _exit. A failed fork (-1) gives 0.
uint32_t start_copy(const std::string& arguments, bool ownGroup) {
    const pid_t pid = fork();
    if (pid == 0) {
        if (ownGroup) {
            setpgid(0, 0);
        }
        std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
        std::vector<std::string> words{self};
        std::istringstream in(arguments);
        for (std::string w; in >> w;) {
            words.push_back(w);
        }
        std::vector<char*> argv;
        for (auto& w : words) {
            argv.push_back(w.data());
        }
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    return pid > 0 ? static_cast<uint32_t>(pid) : 0;
}

} // namespace

uint32_t start_background(const std::string& arguments) {
    return start_copy(arguments, false);
}

uint32_t start_detached(const std::string& arguments) {
    return start_copy(arguments, true);
}

void ignore_terminate_request() {
    signal(SIGTERM, SIG_IGN);
}

// Signal 0 only probes that the id exists, and a zombie passes it. So the third field of
// /proc/<pid>/stat is read as well: Z or X, or a file that cannot be read, counts as not running.
bool process_alive(uint32_t pid) {
    if (kill(static_cast<pid_t>(pid), 0) != 0) {
        return false;
    }
    // An orphan that ended may linger as a zombie until someone reaps it.
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string skip, state;
    stat >> skip >> skip >> state;
    return stat && state != "Z" && state != "X";
}

std::vector<uint32_t> descendants(uint32_t pid) {
    std::map<uint32_t, uint32_t> parentOf;
    for (const auto& e : std::filesystem::directory_iterator("/proc")) {
        const std::string name = e.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) {
            continue;
        }
        std::ifstream stat(e.path() / "stat");
        std::string text;
        try {
            text.assign(std::istreambuf_iterator<char>(stat), std::istreambuf_iterator<char>());
        } catch (const std::ios_base::failure&) {
            continue; // the process ended between the listing and the read (ESRCH)
        }
        // The command name sits in parentheses and may itself hold spaces, so fields are read
        // after the last ')': state first, then the parent id.
        const std::size_t close = text.rfind(')');
        if (close == std::string::npos) {
            continue;
        }
        std::istringstream fields(text.substr(close + 1));
        std::string state;
        uint32_t parent = 0;
        if (fields >> state >> parent) {
            parentOf[static_cast<uint32_t>(std::stoul(name))] = parent;
        }
    }
    std::vector<uint32_t> found;
    for (const auto& [child, parent] : parentOf) {
        // Each process climbs its parent chain until it meets pid, reaches 1 or an unknown parent
        // (0), or takes 1000 steps. With parents {30→20, 20→10, 10→1} and pid 10, process 30
        // climbs 20 then 10 and is found; 10 itself stops at 1 and is not.
        for (uint32_t up = parent, steps = 0; up > 1 && steps < 1000; ++steps) {
            if (up == pid) {
                found.push_back(child);
                break;
            }
            const auto next = parentOf.find(up);
            up = next == parentOf.end() ? 0 : next->second;
        }
    }
    return found;
}

std::size_t open_handle_count() {
    std::size_t n = 0;
    // Counts one entry per descriptor listed under /proc/self/fd.
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator("/proc/self/fd")) {
        ++n;
    }
    return n;
}

void set_env(const std::string& name, const std::string& value) {
    // An empty value removes the variable, as the header promises.
    if (value.empty()) {
        unsetenv(name.c_str());
    } else {
        setenv(name.c_str(), value.c_str(), 1);
    }
}

} // namespace vk::test
