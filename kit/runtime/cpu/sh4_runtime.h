// The runtime's side of the generated code: function table and dispatch, faults,
// status and FPU control registers, events (VBlanks) and the few instructions that
// need more than registers and RAM.
#pragma once

#include "cpu/sh4_context.h"
#include "cpu/sh4_memory.h"

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

namespace vk {

using Sh4Func = void (*)(Sh4Context*);

struct Sh4FuncEntry {
    uint32_t address; // physical (entry & 0x1FFFFFFF); the table is sorted by it
    Sh4Func function;
};

// A fault of the recompiled program: the message names the SH-4 address. Thrown
// through the generated code and caught at the top of the run.
class Sh4Fault : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// --- function table, dispatch, non-local transfers
void sh4_set_function_table(const Sh4FuncEntry* table, size_t rows);
void sh4_set_reentry_points(const uint32_t* points, size_t count);
// The function whose entry is `target` (any P0-P3 mirror), or nullptr.
Sh4Func sh4_find_function(uint32_t target);
// Runs the function at `target`; `from` is the jumping or calling instruction.
void sh4_dispatch(Sh4Context* c, uint32_t from, uint32_t target);
// After a call that did not come back to `ret`: true when this frame goes on at
// `ret`, false when it must unwind (c->redirect holds where to).
bool sh4_after_call(Sh4Context* c, uint32_t ret);
// Starts a non-local transfer to `target`: every frame unwinds until one can
// continue there.
void sh4_transfer(Sh4Context* c, uint32_t target);
bool sh4_is_reentry_point(uint32_t address);
// Mods changed a slot: forget the functions dispatch has looked up.
void sh4_forget_dispatch_cache();

// --- faults (all throw Sh4Fault)
VK_NORETURN void sh4_unreachable(Sh4Context* c, uint32_t address);
VK_NORETURN void sh4_illegal(Sh4Context* c, uint32_t address, uint32_t word);
VK_NORETURN void sh4_fault(Sh4Context* c, const std::string& what);
VK_NORETURN void sh4_bad_target(Sh4Context* c, uint32_t from, uint32_t target, uint32_t expected);
VK_NORETURN void sh4_stack_exhausted(Sh4Context* c, uint32_t entry);
void sh4_check_code(Sh4Context* c, const uint32_t* pcs, const uint16_t* words, size_t count);
// A generated function was handed a context other than g_cpu (a bug in the caller).
VK_NORETURN void sh4_not_the_cpu();

// --- control registers
uint32_t sh4_get_sr(const Sh4Context& c);
void sh4_set_sr(Sh4Context& c, uint32_t value);
void sh4_swap_float_banks(Sh4Context& c);
// gcc's code writes FPSCR around every single-precision sequence: kept inline.
inline void sh4_set_fpscr(Sh4Context& c, uint32_t value) {
    value &= kFpscrWritable;
    if (VK_UNLIKELY((value ^ c.fpscr) & kFpscrFr))
        sh4_swap_float_banks(c);
    c.fpscr = value;
}

// --- time
// Handles every event due at c->cycles (VBlanks, the VBlank limit, the real pace of a
// game outside headless mode) and moves c->deadline to the next one.
void sh4_event(Sh4Context* c);
// A known busy-wait or SLEEP: time jumps to the next event, which is then handled.
void sh4_wait(Sh4Context* c);

// --- instructions with effects beyond registers and RAM
VK_NORETURN void sh4_trapa(Sh4Context* c, uint32_t imm);
void sh4_pref(Sh4Context* c, uint32_t address);
VK_NORETURN void sh4_branch_as_op(Sh4Context* c, const char* name);
VK_NORETURN void sh4_fpu_reserved(Sh4Context* c, const char* name);

inline void sh4_poll(Sh4Context* c) {
    if (VK_UNLIKELY(c->cycles >= c->deadline))
        sh4_event(c);
}

} // namespace vk
