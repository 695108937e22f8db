// The console's control handler of vk-builder under a real console event: Ctrl-C sets
// the cancel flag and is reported as handled, so the program goes on to end its build
// cancelled instead of being ended by the system.
//
// The event is raised in this process: Wine delivers GenerateConsoleCtrlEvent to the
// process that raises it, but not to another process attached to the same console, so
// vk-builder itself cannot be driven this way from a helper.
#include "cli/console.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace vk::cli {
namespace {

// Waits for the handler's thread to set the flag; the limit only turns an event that
// never arrives into a failure instead of a hang.
bool flag_set_within(const std::atomic<bool>& flag, std::chrono::seconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!flag.load()) {
        if (std::chrono::steady_clock::now() > end) {
            return false;
        }
        std::this_thread::yield();
    }
    return true;
}

TEST(ConsoleControlTest, CtrlCSetsTheCancelFlagAndIsHandled) {
    // A console of our own: the test may run without one, or attached to a console it
    // shares with the test runner, which must not see the event.
    FreeConsole();
    if (!AllocConsole()) {
        GTEST_SKIP() << "no console of our own (error " << GetLastError() << ")";
    }
    std::atomic<bool> cancel{false};
    std::atomic<bool> finished{false};
    install_cancel_handler(&cancel, &finished);
    ASSERT_TRUE(GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0)) << GetLastError();
    EXPECT_TRUE(flag_set_within(cancel, std::chrono::seconds(30)));
    // Handled: the process is still here and a second event is answered the same way.
    cancel = false;
    ASSERT_TRUE(GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0)) << GetLastError();
    EXPECT_TRUE(flag_set_within(cancel, std::chrono::seconds(30)));
    FreeConsole();
}

} // namespace
} // namespace vk::cli
