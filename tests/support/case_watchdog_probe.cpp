// A case that never ends, for the check that the case watchdog names it and ends the
// program (tests/CMakeLists.txt runs it with a one-second bound).
#include <gtest/gtest.h>

#include <future>

TEST(CaseWatchdogProbe, WaitsForever) {
    std::promise<void> never;
    never.get_future().wait();
}
