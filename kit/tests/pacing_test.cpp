// The real pace of a game outside headless mode: when each VBlank is due, waiting for
// it, a game that fell behind, and the player's stop request.
#include "cpu/sh4_machine.h"
#include "game/pacing.h"

#include <gtest/gtest.h>

namespace vk::test {
namespace {

using Clock = Pacer::Clock;
using std::chrono::milliseconds;
using std::chrono::nanoseconds;

bool never() {
    return false;
}
bool always() {
    return true;
}

TEST(PacingTest, VblankNIsDueNSixtiethsOfASecondAfterTheStart) {
    const Clock::time_point start = Clock::now();
    const Pacer pacer(start, never);
    struct Case {
        uint32_t vblanks;
        nanoseconds after;
    };
    const Case cases[] = {{0, nanoseconds(0)},
                          {1, nanoseconds(16'666'666)},
                          {60, nanoseconds(1'000'000'000)},
                          {120, nanoseconds(2'000'000'000)},
                          {216000, nanoseconds(3'600'000'000'000)}, // an hour, no drift
                          {0xFFFFFFFFu, nanoseconds(71'582'788'250'000'000)}};
    for (const Case& k : cases)
        EXPECT_EQ(pacer.due(k.vblanks) - start, k.after) << k.vblanks;
}

TEST(PacingTest, WaitsUntilTheVblankIsDue) {
    Pacer pacer(Clock::now(), never);
    for (uint32_t n = 1; n <= 3; ++n) {
        pacer.vblank(n);
        EXPECT_GE(Clock::now(), pacer.due(n)) << n;
    }
}

TEST(PacingTest, AGameThatFellBehindCarriesOnFromNow) {
    const Clock::time_point longAgo = Clock::now() - std::chrono::seconds(10);
    Pacer pacer(longAgo, never);
    const Clock::time_point before = Clock::now();
    pacer.vblank(60); // due 9 s ago
    // The schedule moved: VBlank 60 is now due no earlier than the call, and the next
    // one a sixtieth of a second later rather than 9 s in the past.
    EXPECT_GE(pacer.due(60), before);
    EXPECT_EQ(pacer.due(61) - pacer.due(60), nanoseconds(16'666'666));
    // A small lag is caught up instead.
    Pacer late(Clock::now() - milliseconds(100), never);
    late.vblank(1);
    EXPECT_LT(late.due(1), Clock::now() - milliseconds(50));
}

TEST(PacingTest, AStopRequestEndsTheRunAtTheVblank) {
    // Due in an hour: the request must end the wait at once.
    Pacer pacer(Clock::now() + std::chrono::hours(1), always);
    try {
        pacer.vblank(7);
        FAIL() << "no StopRequested";
    } catch (const StopRequested& stop) {
        EXPECT_EQ(stop.vblanks, 7u);
    }
}

} // namespace
} // namespace vk::test
