#include "tests/foundation/process_os.h"

#include <filesystem>
#include <fstream>
#include <signal.h>
#include <sstream>
#include <unistd.h>
#include <vector>

namespace vk::test {

void set_binary_stdout() {}

uint32_t current_pid() {
    return static_cast<uint32_t>(getpid());
}

uint32_t start_background(const std::string& arguments) {
    const pid_t pid = fork();
    if (pid == 0) {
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

std::size_t open_handle_count() {
    std::size_t n = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator("/proc/self/fd")) {
        ++n;
    }
    return n;
}

void set_env(const std::string& name, const std::string& value) {
    if (value.empty()) {
        unsetenv(name.c_str());
    } else {
        setenv(name.c_str(), value.c_str(), 1);
    }
}

} // namespace vk::test
