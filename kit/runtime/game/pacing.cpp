/*
 * Hooks a Pacer into the machine's VBlank. Each guest VBlank then flushes output and sleeps in
 * slices until its real time comes. When the player asks to stop, it throws StopRequested.
 */
#include "game/pacing.h"

#include "cpu/sh4_machine.h"
#include "game/console_stop.h"

#include <algorithm>
#include <optional>
#include <thread>

namespace vk {
namespace {

constexpr uint64_t kVblanksPerSecond = 60;
// How long the game sleeps at most before it looks at the stop request again.
constexpr auto kSlice = std::chrono::milliseconds(20);
constexpr auto kMaxLag = std::chrono::milliseconds(250);

std::optional<Pacer> g_pacer;

void on_vblank(uint32_t vblanks) {
    flush_output();
    g_pacer->vblank(vblanks);
}

} // namespace

Pacer::Pacer(Clock::time_point start, bool (*stop)()) : start_(start), stop_(stop) {}

Pacer::Clock::time_point Pacer::due(uint32_t vblanks) const {
    return start_ + std::chrono::duration_cast<Clock::duration>(std::chrono::nanoseconds(
                        uint64_t(vblanks) * 1'000'000'000ull / kVblanksPerSecond));
}

void Pacer::vblank(uint32_t vblanks) {
    const Clock::time_point when = due(vblanks);
    Clock::time_point now = Clock::now();
    // Moving the start by the lag makes this VBlank due now: 400 ms late, start_ gains 400 ms and
    // no catching up follows.
    if (now - when > kMaxLag)
        start_ += now - when;
    while (!stop_() && now < when) {
        std::this_thread::sleep_for(std::min<Clock::duration>(when - now, kSlice));
        now = Clock::now();
    }
    // Checked after the wait too, so a request raised during the last sleep, or when no sleep was
    // needed, still ends the run.
    if (stop_())
        throw StopRequested{vblanks};
}

void start_real_time_pacing() {
    install_console_stop();
    g_pacer.emplace(Pacer::Clock::now(), console_stop_requested);
    // Set last, after g_pacer exists, so on_vblank always finds a pacer.
    g_machine.vblankHook = on_vblank;
}

} // namespace vk
