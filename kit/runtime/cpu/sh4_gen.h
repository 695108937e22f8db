// The interface the recompiler's generated C++ is compiled against (funcs.h
// includes it): the context, the vk::op functions, the runtime calls and the
// macros that give the generated control flow its meaning.
//
// Calls: a guest call is a host call. VK_RET stores where the guest return goes
// (PR at the RTS) in c->pc; the caller's VK_CALL compares it with the address it
// expects, one predicted compare. Anything else is a non-local transfer: the target
// goes to c->redirect and frames unwind (return) until one can continue there: a
// VK_CALL whose own return address it is, or a function's vk_reenter_ switch
// (VK_CALL_REENTRANT; its cases are the points after calls of setjmp-like
// functions). If no frame can, the top-level loop dispatches the address afresh.
//
// Time: VK_CYCLES adds the cycles of a block; VK_POLL (backward branches),
// VK_IRQ_CHECK and calls check them against the next event; VK_WAIT skips a known
// busy-wait straight to the next event.
#pragma once

#include "cpu/sh4_context.h"
#include "cpu/sh4_memory.h"
#include "cpu/sh4_ops.h"
#include "cpu/sh4_runtime.h"

#include <cstdint>

namespace vk {

// Guards the host stack: guest calls nest on it, so a runaway recursion is
// stopped with the SH-4 address before the host stack overflows.
inline void sh4_enter(Sh4Context* c, uint32_t entry) {
    char probe = 0;
    c->lastFunction = entry;
    if (VK_UNLIKELY(reinterpret_cast<uintptr_t>(&probe) < c->stackLimit))
        sh4_stack_exhausted(c, entry);
    // A guest loop may be made of jumps from function to function: entries are
    // safe points too.
    sh4_poll(c);
}

} // namespace vk

// Tells the compiler that `c` is the one CPU, g_cpu (see sh4_context.h). A debug build
// checks it instead.
#if !defined(NDEBUG)
#define VK_ASSUME_CPU(c) ((c) == &::vk::g_cpu ? (void)0 : ::vk::sh4_not_the_cpu())
#elif defined(_MSC_VER)
#define VK_ASSUME_CPU(c) __assume((c) == &::vk::g_cpu)
#else
#define VK_ASSUME_CPU(c) ((c) == &::vk::g_cpu ? (void)0 : __builtin_unreachable())
#endif

#define VK_FN_ENTER(entry)                                                                         \
    do {                                                                                           \
        VK_ASSUME_CPU(c);                                                                          \
        ::vk::sh4_enter(c, (entry));                                                               \
    } while (0)

#define VK_CYCLES(count) (c->cycles += (count))

#define VK_CALL(call, ret)                                                                         \
    do {                                                                                           \
        call;                                                                                      \
        if (VK_UNLIKELY(c->pc != (ret)) && !::vk::sh4_after_call(c, (ret)))                        \
            return;                                                                                \
        ::vk::sh4_poll(c);                                                                         \
    } while (0)

#define VK_CALL_REENTRANT(call, ret)                                                               \
    do {                                                                                           \
        call;                                                                                      \
        if (VK_UNLIKELY(c->pc != (ret)) && !::vk::sh4_after_call(c, (ret)))                        \
            goto vk_reenter_;                                                                      \
        ::vk::sh4_poll(c);                                                                         \
    } while (0)

#define VK_RET(pc_, tgt)                                                                           \
    do {                                                                                           \
        c->pc = (tgt);                                                                             \
        return;                                                                                    \
    } while (0)

// The RTS of a longjmp-like function: its return address is a point saved earlier,
// not the caller's.
#define VK_LONGJMP_RET(pc_, tgt)                                                                   \
    do {                                                                                           \
        ::vk::sh4_transfer(c, (tgt));                                                              \
        return;                                                                                    \
    } while (0)

// No exception is ever delivered to the program, so an RTE is the jump to SPC that
// the program set up itself.
#define VK_RTE(pc_, tgt)                                                                           \
    do {                                                                                           \
        ::vk::sh4_dispatch(c, (pc_), (tgt));                                                       \
        return;                                                                                    \
    } while (0)

#define VK_EXPECT_TARGET(pc_, tgt, expected)                                                       \
    do {                                                                                           \
        if (VK_UNLIKELY(::vk::sh4_phys(tgt) != ::vk::sh4_phys(expected)))                          \
            ::vk::sh4_bad_target(c, (pc_), (tgt), (expected));                                     \
    } while (0)

#define VK_IRQ_CHECK(next) ::vk::sh4_poll(c)
#define VK_POLL(target) ::vk::sh4_poll(c)
#define VK_WAIT(branch, target) ::vk::sh4_wait(c)
#define VK_WAIT_END(branch) ((void)0)
