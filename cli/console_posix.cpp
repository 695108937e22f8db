/*
 * POSIX console support: the words are argv after the program name, each read as UTF-8, and
 * SIGINT, SIGTERM and SIGHUP each raise the cancel flag that install_cancel_handler was given.
 */
#include "cli/console.h"

#include "foundation/text.h"

#include <csignal>

namespace vk::cli {

namespace {

std::atomic<bool>* gCancel = nullptr;

extern "C" void on_signal(int) {
    if (gCancel != nullptr) {
        gCancel->exchange(true);
    }
}

} // namespace

void console_init() {}

std::vector<std::wstring> console_words(int argc, char** argv) {
    std::vector<std::wstring> words;
    for (int i = 1; i < argc; ++i) {
        words.push_back(vk::from_utf8(argv[i]));
    }
    return words;
}

void install_cancel_handler(std::atomic<bool>* cancel, std::atomic<bool>*) {
    // Stored before any handler is installed, so a signal that arrives at once already finds the
    // flag.
    gCancel = cancel;
    struct sigaction action {};
    action.sa_handler = on_signal;
    sigemptyset(&action.sa_mask);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        sigaction(signal, &action, nullptr);
    }
}

} // namespace vk::cli
