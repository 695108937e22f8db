// What the generated C++ expects of the source kit: the contract between the
// recompiler's output (funcs.h, funcs_NNN.cpp, dispatch.cpp) and the kit's headers
// `cpu/sh4_gen.h` (included by funcs.h) and `mods/mod_api.h` (included by
// dispatch.cpp). The library never includes this file; it is the reference a kit is
// written against, and the recompiler's tests compile generated code against it.
//
// Everything is in namespace vk. Generated code lives in namespace vkg and names the
// kit as `vk::...` or `::vk::...`.
//
// vk::Sh4Context, passed to every generated function as `c`, defined by the kit with at
// least these members (any integer type that takes the assignments shown):
//   r[16]      general registers; assigned u32 constants: `c->r[3] = 0x8C010000u;`
//   t          T bit; tested and copied: `if (c->t)`, `const uint32_t take = c->t;`
//   pr         assigned before calls: `c->pr = 0x8C010010u;`, read by RTS
//   pc         assigned before LDTLB, SLEEP and TRAPA: `c->pc = 0x8C010020u;`
//   spc, ssr   read by RTE: `const uint32_t tgt = c->spc; ::vk::sh4_set_sr(*c, c->ssr);`
//   redirect   a context resume target: `switch (c->redirect)`, `c->redirect = 0;`
//
// Macros, with the exact shapes the generated code uses (their meaning is the kit's):
//   VK_FN_ENTER(entry);                 first statement of every function
//   VK_CYCLES(count);                   opens every basic block (count >= 1)
//   VK_CALL(call, ret);                 a guest call: `call` is `VKG_FN(8C010000)(c)`,
//                                       `VKG_SLOT(8C010000)(c)` or
//                                       `::vk::sh4_dispatch(c, from, target)`; `ret` the
//                                       return address (the call's PC + 4)
//   VK_CALL_REENTRANT(call, ret);       the same in a function with re-entry points; it
//                                       may `goto vk_reenter_;`, a label such functions
//                                       define before a `switch (c->redirect)` whose cases
//                                       `goto` the points and whose default returns
//   VK_RET(pc, tgt);                    RTS: leave the function for `tgt` (c->pr)
//   VK_LONGJMP_RET(pc, tgt);            RTS of a threads.longjmp function
//   VK_RTE(pc, tgt);                    RTE: leave for `tgt` (c->spc) after SR = SSR
//   VK_EXPECT_TARGET(pc, tgt, entry);   before a register branch or call that the
//                                       analysis resolved to `entry`
//   VK_IRQ_CHECK(next);                 after LDC SR, LDC.L SR and PREF
//   VK_WAIT(branch, target);            a backward branch listed in native.esperas
//   VK_WAIT_END(branch);                before the instruction after such a branch
//   VK_POLL(target);                    every other backward branch
// Each expands to a statement; the code puts `;` after the macros that take it above.
// VK_MODS defined and non-zero routes every call through the `slot_XXXXXXXX` pointers
// (funcs.h defines VKG_FN and VKG_SLOT accordingly).
//
// Per-instruction functions: one `vk::op::NAME(c, n, m, imm)` per row of the opcode
// table (recomp/op_table.inc), called with unsigned constants. Rows the generator
// translates itself still need one (MOVA is never called; MOVW_PC and MOVL_PC are called
// with the literal's address as `imm` when it is not inlined; branch rows are called
// when they sit in a delay slot).
#pragma once

#include <cstddef>
#include <cstdint>

namespace vk {

struct Sh4Context;

using Sh4Func = void (*)(Sh4Context*);

struct Sh4FuncEntry {
    uint32_t address; // physical (address & 0x1FFFFFFF)
    Sh4Func function;
};

namespace op {
#define VK_OP(number, name, pattern, mnemonic, operands, imm, flags)                               \
    void name(Sh4Context* c, uint32_t n, uint32_t m, uint32_t immediate);
#include "recomp/op_table.inc"
#undef VK_OP
} // namespace op

// An indirect branch or call from `from` to `target` that the analysis could not tie to
// a function: find it at run time (by physical address) and run it.
void sh4_dispatch(Sh4Context* c, uint32_t from, uint32_t target);
// Control reached an address that was not translated as part of this function.
void sh4_unreachable(Sh4Context* c, uint32_t address);
// An undecodable instruction word.
void sh4_illegal(Sh4Context* c, uint32_t address, uint32_t word);
// A function in a relocated region checks that memory still holds the words it was
// translated from: `count` addresses and their 16-bit words.
void sh4_check_code(Sh4Context* c, const uint32_t* pcs, const uint16_t* words, size_t count);
// The physical address (the low 29 bits); jump-table switches are on its result.
uint32_t sh4_phys(uint32_t address);
void sh4_set_sr(Sh4Context& c, uint32_t value);

// Registration, called once by vkg::register_functions().
void sh4_set_function_table(const Sh4FuncEntry* table, size_t rows); // sorted by address
void sh4_set_reentry_points(const uint32_t* points, size_t count);

namespace mods {

struct Slot {
    uint32_t address; // the full entry address
    Sh4Func* slot;
    Sh4Func function; // the translated original
};

void set_slots(const Slot* slots, size_t count);
// Used by the exported mod examples: VK_MOD(name) { ... } registers a mod.
void replace(uint32_t address, Sh4Func function);
void call_original(uint32_t address, Sh4Context* c);

} // namespace mods

} // namespace vk
