// The game outside headless mode runs at the console's pace: VBlank n is due n/60 s
// after the start by the host's clock, and the game thread sleeps until then
// instead of running ahead (a headless run skips the waiting). At every VBlank the
// program's output so far is written out and the player's request to stop
// (console_stop.h) is looked at, also while sleeping.
#pragma once

#include <chrono>
#include <cstdint>

namespace vk {

// Ends a run at the real pace: the player asked to stop (Ctrl-C, console closed).
struct StopRequested {
    uint32_t vblanks;
};

class Pacer {
  public:
    using Clock = std::chrono::steady_clock;

    // `stop` tells whether the player asked to stop.
    Pacer(Clock::time_point start, bool (*stop)());

    // VBlank `vblanks` has come in the program's time: waits until it is due.
    // Throws StopRequested when the player asked to stop. A game that fell behind by
    // more than a quarter of a second (a slow stretch, the host suspended) carries on
    // from now instead of racing to catch up.
    void vblank(uint32_t vblanks);

    // When VBlank `vblanks` is due.
    Clock::time_point due(uint32_t vblanks) const;

  private:
    Clock::time_point start_;
    bool (*stop_)();
};

// Paces the process's machine (g_machine) from now on, with the console's stop
// request installed.
void start_real_time_pacing();

} // namespace vk
