// The machine around the CPU: time (cycles, VBlanks, the VBlank limit of a run), the real-time
// clock, the program's output and the store queues. One per process; the game's start-up code fills
// it, the memory slow paths and the event handler use it.
#pragma once

#include <cstdint>
#include <string>

namespace vk {

struct Machine {
    // 200 MHz at 60 VBlanks a second; the generated code counts one cycle per
    // instruction.
    uint64_t vblankPeriod = 3333333;
    uint64_t nextVblank = 3333333;
    uint32_t vblanks = 0;
    uint32_t vblankLimit = 0; // 0: no limit
    uint32_t rtcStart = 0;    // seconds since 1970 when the program started
    std::string output;       // bytes written to the output port, not yet flushed
    uint32_t storeQueue[2][8] = {};
    uint32_t qacr[2] = {};
    // Called at every VBlank when the game runs at the real pace (outside headless
    // mode, game/pacing.h); it may throw to end the run. Null: no waiting.
    void (*vblankHook)(uint32_t vblanks) = nullptr;
};

extern Machine g_machine;

// Ends the run: the program wrote its exit code to the MMIO window.
struct ProgramExit {
    uint32_t code;
};

// Ends a run: the VBlank limit (--vblanks) was reached.
struct VblankLimitReached {
    uint32_t vblanks;
};

void flush_output();

} // namespace vk
