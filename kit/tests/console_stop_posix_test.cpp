// The POSIX half of the player's stop request: the signals of Ctrl-C, kill and a
// closed terminal.
#include "game/console_stop.h"

#include <gtest/gtest.h>

#include <csignal>

namespace vk::test {
namespace {

// Ctrl-C, kill and a closed terminal raise the flag instead of ending the process.
TEST(ConsoleStopTest, SignalsRaiseTheStopRequest) {
    install_console_stop();
    EXPECT_FALSE(console_stop_requested());
    std::raise(SIGHUP);
    EXPECT_TRUE(console_stop_requested());
    // SIGTERM and SIGINT are caught too: uncaught, they would end this test.
    std::raise(SIGTERM);
    std::raise(SIGINT);
    EXPECT_TRUE(console_stop_requested());
}

} // namespace
} // namespace vk::test
