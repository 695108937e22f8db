// The SH-4 processor state that recompiled code works on, passed to every generated
// function as `c`.
//
// Status register: T, S, Q and M live in fields of their own (the generated code
// tests `c->t` after every compare); `sr` keeps the other bits (MD, RB, BL, FD,
// IMASK). Read the whole register with sh4_get_sr and write it with sh4_set_sr,
// which also switch the general register banks.
//
// Register banks: `r` always holds the bank in use, `rbank` the other one (what
// LDC/STC Rn_BANK reach). Bank 1 is in use only when SR.MD and SR.RB are both set;
// a write of SR that changes that swaps them, and SR keeps RB as written. The same holds for
// the float banks: `fr` is the bank FPSCR.FR selects, `xf` the other (XF0-XF15,
// the XMTRX of FTRV); FRCHG and writes of FPSCR swap them. Float registers are raw
// 32-bit words; a double DRn is the pair fr[n] (high word) and fr[n + 1] (low).
#pragma once

#include <cstdint>

namespace vk {

// Bits of SR kept in Sh4Context::sr.
inline constexpr uint32_t kSrMd = 0x40000000u;
inline constexpr uint32_t kSrRb = 0x20000000u;
inline constexpr uint32_t kSrBl = 0x10000000u;
inline constexpr uint32_t kSrFd = 0x00008000u;
inline constexpr uint32_t kSrImask = 0x000000F0u;
inline constexpr uint32_t kSrWritable = 0x700083F3u; // MD RB BL FD M Q IMASK S T

// FPSCR.
inline constexpr uint32_t kFpscrRm = 0x00000003u;
inline constexpr uint32_t kFpscrDn = 0x00040000u;
inline constexpr uint32_t kFpscrPr = 0x00080000u;
inline constexpr uint32_t kFpscrSz = 0x00100000u;
inline constexpr uint32_t kFpscrFr = 0x00200000u;
inline constexpr uint32_t kFpscrWritable = 0x003FFFFFu;

// Value of Sh4Context::pc while a non-local transfer unwinds the host stack: odd, so
// it never equals the return address a call expects.
inline constexpr uint32_t kPcUnwinding = 1u;

struct Sh4Context {
    uint32_t r[16] = {};
    uint32_t t = 0;
    uint32_t s = 0;
    uint32_t q = 0;
    uint32_t m = 0;
    uint32_t sr = kSrMd | kSrRb | kSrImask; // without T, S, Q, M
    uint32_t gbr = 0;
    uint32_t vbr = 0;
    uint32_t ssr = 0;
    uint32_t spc = 0;
    uint32_t sgr = 0;
    uint32_t dbr = 0;
    uint32_t mach = 0;
    uint32_t macl = 0;
    uint32_t pr = 0;
    uint32_t fpscr = 0x00040001u; // the reset value: DN set, round to zero
    uint32_t fpul = 0;
    uint32_t fr[16] = {};
    uint32_t xf[16] = {};
    uint32_t rbank[8] = {};

    // Where the last guest return went (VK_RET) and, while unwinding, kPcUnwinding.
    uint32_t pc = 0;
    // Target of a non-local transfer in progress (longjmp, a return to an address
    // no caller expects); 0 when none.
    uint32_t redirect = 0;

    // Time: one cycle per instruction, as VK_CYCLES counts them. `deadline` is the
    // cycle of the next event (VBlank); the generated code compares against it at
    // its safe points.
    uint64_t cycles = 0;
    uint64_t deadline = 0;

    // Entry of the function entered last, for fault messages.
    uint32_t lastFunction = 0;
    // Lowest host stack address the generated code may reach before the runtime
    // stops it (calls nest on the host stack).
    uintptr_t stackLimit = 0;
};

// The one CPU of the process; the game runs the program on it. Generated code
// receives it as `c`, and VK_FN_ENTER tells the compiler so: the register file
// and guest RAM are then two distinct objects, and a guest store no longer forces
// every guest register to be read again from memory.
extern Sh4Context g_cpu;

} // namespace vk
