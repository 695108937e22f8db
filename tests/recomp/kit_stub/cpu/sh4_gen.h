// The least a kit can be for the generated code to compile: the declarations of
// recomp/kit_interface.h, a context with the members the code touches, and macros of
// the shapes it uses. Macro parameters must not be named like context members: `pc`
// would replace the `pc` of `c->pc`. The recompiler's tests compile generated sets
// against it with -fsyntax-only; nothing here runs.
#pragma once

#include "recomp/kit_interface.h"

#include <cstdint>

namespace vk {
struct Sh4Context {
    uint32_t r[16];
    uint32_t t, pr, pc, spc, ssr, redirect;
};
} // namespace vk

#define VK_FN_ENTER(entry) ((void)(entry))
#define VK_CYCLES(count) ((void)(count))
#define VK_CALL(call, ret)                                                                         \
    do {                                                                                           \
        call;                                                                                      \
        if (c->pc != (ret))                                                                        \
            return;                                                                                \
    } while (0)
#define VK_CALL_REENTRANT(call, ret)                                                               \
    do {                                                                                           \
        call;                                                                                      \
        if (c->pc != (ret))                                                                        \
            goto vk_reenter_;                                                                      \
    } while (0)
#define VK_RET(at, tgt)                                                                            \
    do {                                                                                           \
        (void)(at);                                                                                \
        c->pc = (tgt);                                                                             \
        return;                                                                                    \
    } while (0)
#define VK_LONGJMP_RET(at, tgt) VK_RET(at, tgt)
#define VK_RTE(at, tgt) VK_RET(at, tgt)
#define VK_EXPECT_TARGET(at, tgt, expected) ((void)(at), (void)(tgt), (void)(expected))
#define VK_IRQ_CHECK(next) ((void)(next))
#define VK_WAIT(branch, target) ((void)(branch), (void)(target))
#define VK_WAIT_END(branch) ((void)(branch))
#define VK_POLL(target) ((void)(target))
