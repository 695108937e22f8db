/*
 * Records a stop request from SIGINT, SIGTERM or SIGHUP in a lock-free atomic flag that the game
 * polls; the handler does nothing else.
 */
#include "game/console_stop.h"

#include <atomic>
#include <csignal>

namespace vk {
namespace {

std::atomic<bool> g_requested{false};
static_assert(std::atomic<bool>::is_always_lock_free, "the signal handler needs a lock-free flag");

extern "C" void on_signal(int) {
    g_requested.exchange(true);
}

} // namespace

void install_console_stop() {
    struct sigaction action = {};
    action.sa_handler = on_signal;
    sigemptyset(&action.sa_mask);
    // The second signal finds the default action again.
    action.sa_flags = SA_RESETHAND;
    for (const int signal : {SIGINT, SIGTERM, SIGHUP})
        sigaction(signal, &action, nullptr);
}

bool console_stop_requested() {
    return g_requested.load();
}

// There is nothing to wait for here, because the process goes on running after the handler
// returns.
void console_stop_done() {}

} // namespace vk
