// vk::op: one function per row of the recompiler's opcode table, with the SH-4's
// own semantics. Generated code calls them as vk::op::NAME(c, n, m, imm) with the
// decoded fields as constants, so each call folds into a few host instructions;
// they are defined inline here for that reason.
//
// Conventions: `n` and `m` are the instruction's register fields, `imm` its
// immediate as the decoder scaled and sign-extended it (so ADD_IMM of -4 receives
// 0xFFFFFFFC). Rows with a PC-relative operand (MOVW_PC, MOVL_PC, MOVA) receive the
// resolved address in `imm`. Branch rows exist so that every row has its function,
// but the generated code translates branches itself and never calls them.
//
// FPU: FPSCR.PR selects single or double precision, FPSCR.SZ 32-bit or pair moves,
// at run time, so every FPU row looks at them. Arithmetic is IEEE with round to
// nearest, or round to zero when FPSCR.RM is 1. Where the SH-4 differs from the
// host's IEEE arithmetic the SH-4 wins: FPSCR.DN flushes denormal operands and
// results to zero, NaN results are the SH-4's default quiet NaN (0x7FBFFFFF,
// 0x7FF7FFFFFFFFFFFF), FTRC saturates. Exception flags and traps are not modelled.
#pragma once

#include "cpu/sh4_context.h"
#include "cpu/sh4_fpu_vector.h"
#include "cpu/sh4_memory.h"
#include "cpu/sh4_runtime.h"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace vk {

// --- float helpers (raw words in, raw words out)
namespace fpu {

inline float f32(uint32_t w) {
    float f;
    std::memcpy(&f, &w, 4);
    return f;
}

inline uint32_t w32(float f) {
    uint32_t w;
    std::memcpy(&w, &f, 4);
    return w;
}

inline double f64(uint64_t w) {
    double d;
    std::memcpy(&d, &w, 8);
    return d;
}

inline uint64_t w64(double d) {
    uint64_t w;
    std::memcpy(&w, &d, 8);
    return w;
}

inline constexpr uint32_t kQNaN32 = 0x7FBFFFFFu;
inline constexpr uint64_t kQNaN64 = 0x7FF7FFFFFFFFFFFFull;

// An operand: with FPSCR.DN a denormal counts as zero of its sign.
inline float in32(const Sh4Context* c, uint32_t w) {
    if (VK_UNLIKELY(c->fpscr & kFpscrDn) && (w & 0x7F800000u) == 0)
        w &= 0x80000000u;
    return f32(w);
}

inline double in64(const Sh4Context* c, uint64_t w) {
    if (VK_UNLIKELY(c->fpscr & kFpscrDn) && (w & 0x7FF0000000000000ull) == 0)
        w &= 0x8000000000000000ull;
    return f64(w);
}

inline uint32_t out32(const Sh4Context* c, float f) {
    uint32_t w = w32(f);
    if (VK_UNLIKELY((w & 0x7F800000u) == 0x7F800000u) && (w & 0x007FFFFFu))
        return kQNaN32;
    if (VK_UNLIKELY(c->fpscr & kFpscrDn) && (w & 0x7F800000u) == 0)
        w &= 0x80000000u;
    return w;
}

inline uint64_t out64(const Sh4Context* c, double d) {
    uint64_t w = w64(d);
    if (VK_UNLIKELY((w & 0x7FF0000000000000ull) == 0x7FF0000000000000ull) &&
        (w & 0x000FFFFFFFFFFFFFull))
        return kQNaN64;
    if (VK_UNLIKELY(c->fpscr & kFpscrDn) && (w & 0x7FF0000000000000ull) == 0)
        w &= 0x8000000000000000ull;
    return w;
}

inline double dr(const Sh4Context* c, uint32_t n) {
    return in64(c, (uint64_t(c->fr[n & 14u]) << 32) | c->fr[(n & 14u) + 1]);
}

inline void set_dr(Sh4Context* c, uint32_t n, uint64_t w) {
    c->fr[n & 14u] = static_cast<uint32_t>(w >> 32);
    c->fr[(n & 14u) + 1] = static_cast<uint32_t>(w);
}

// A register of a pair move (FPSCR.SZ = 1): an even number names DRn, an odd one
// XDn-1 of the other bank.
inline uint64_t get_pair(const Sh4Context* c, uint32_t reg) {
    const uint32_t* bank = (reg & 1u) ? c->xf : c->fr;
    const uint32_t i = reg & 14u;
    return (uint64_t(bank[i]) << 32) | bank[i + 1];
}

inline void set_pair(Sh4Context* c, uint32_t reg, uint64_t v) {
    uint32_t* bank = (reg & 1u) ? c->xf : c->fr;
    const uint32_t i = reg & 14u;
    bank[i] = static_cast<uint32_t>(v >> 32);
    bank[i + 1] = static_cast<uint32_t>(v);
}

// A pair to or from memory is two 32-bit transfers: the even register at the
// address, the odd one at the address + 4. On the little-endian guest the 8 bytes
// read as one 64-bit value therefore hold the even register in their low half.
inline void load_pair(Sh4Context* c, uint32_t reg, uint32_t a) {
    const uint64_t v = read64(c, a);
    uint32_t* bank = (reg & 1u) ? c->xf : c->fr;
    const uint32_t i = reg & 14u;
    bank[i] = static_cast<uint32_t>(v);
    bank[i + 1] = static_cast<uint32_t>(v >> 32);
}

inline void store_pair(Sh4Context* c, uint32_t reg, uint32_t a) {
    const uint32_t* bank = (reg & 1u) ? c->xf : c->fr;
    const uint32_t i = reg & 14u;
    write64(c, a, (uint64_t(bank[i + 1]) << 32) | bank[i]);
}

enum class Op { Add, Sub, Mul, Div, Sqrt, Mac };

// Round-to-zero arithmetic, out of line: it switches the host's rounding mode.
VK_NOINLINE float rz32(Op op, float a, float b, float acc);
VK_NOINLINE double rz64(Op op, double a, double b);
VK_NOINLINE float rz_from_int(int32_t v);
VK_NOINLINE float rz_narrow(double d);

// Round to nearest, in the host's default mode. FMAC rounds once and has its own path.
template <class T>
inline T plain(Op op, T a, T b) {
    switch (op) {
    case Op::Add:
        return a + b;
    case Op::Sub:
        return a - b;
    case Op::Mul:
        return a * b;
    case Op::Div:
        return a / b;
    case Op::Sqrt:
        return std::sqrt(a);
    default:
        return a;
    }
}

inline float arith32(const Sh4Context* c, Op op, float a, float b) {
    return VK_UNLIKELY(c->fpscr & kFpscrRm) ? rz32(op, a, b, 0.0f) : plain(op, a, b);
}

inline double arith64(const Sh4Context* c, Op op, double a, double b) {
    return VK_UNLIKELY(c->fpscr & kFpscrRm) ? rz64(op, a, b) : plain(op, a, b);
}

// Every mode but the common one (single precision, no flushing, round to nearest).
VK_NOINLINE void binary_slow(Sh4Context* c, Op op, uint32_t n, uint32_t m);

inline void binary(Sh4Context* c, Op op, uint32_t n, uint32_t m) {
    if (VK_LIKELY((c->fpscr & (kFpscrPr | kFpscrDn | kFpscrRm)) == 0)) {
        // The result is stored as a float and fixed afterwards when it is a NaN, so
        // that the store does not wait for the test.
        const float r = plain(op, f32(c->fr[n]), f32(c->fr[m]));
        std::memcpy(&c->fr[n], &r, 4);
        if (VK_UNLIKELY(r != r))
            c->fr[n] = kQNaN32;
        return;
    }
    binary_slow(c, op, n, m);
}

// FTRC: truncation that saturates (NaN gives the negative limit).
inline uint32_t trunc32(double v) {
    if (v != v)
        return 0x80000000u;
    if (v >= 2147483648.0)
        return 0x7FFFFFFFu;
    if (v <= -2147483649.0)
        return 0x80000000u;
    return static_cast<uint32_t>(static_cast<int32_t>(v));
}

} // namespace fpu

namespace op {

#define VK_OPDEF(NAME)                                                                             \
    inline void NAME([[maybe_unused]] Sh4Context* c, [[maybe_unused]] uint32_t n,                  \
                     [[maybe_unused]] uint32_t m, [[maybe_unused]] uint32_t imm)

inline uint32_t sext8(uint32_t v) {
    return static_cast<uint32_t>(static_cast<int8_t>(v));
}
inline uint32_t sext16(uint32_t v) {
    return static_cast<uint32_t>(static_cast<int16_t>(v));
}

VK_OPDEF(INVALID) {
    sh4_fault(c, "instrucao invalida executada");
}

// --- data transfer
VK_OPDEF(MOV_IMM) {
    c->r[n] = imm;
}
VK_OPDEF(MOVW_PC) {
    c->r[n] = sext16(read16(c, imm));
}
VK_OPDEF(MOVL_PC) {
    c->r[n] = read32(c, imm);
}
VK_OPDEF(MOV) {
    c->r[n] = c->r[m];
}
VK_OPDEF(MOVB_ST) {
    write8(c, c->r[n], c->r[m]);
}
VK_OPDEF(MOVW_ST) {
    write16(c, c->r[n], c->r[m]);
}
VK_OPDEF(MOVL_ST) {
    write32(c, c->r[n], c->r[m]);
}
VK_OPDEF(MOVB_LD) {
    c->r[n] = sext8(read8(c, c->r[m]));
}
VK_OPDEF(MOVW_LD) {
    c->r[n] = sext16(read16(c, c->r[m]));
}
VK_OPDEF(MOVL_LD) {
    c->r[n] = read32(c, c->r[m]);
}
// Pre-decrement stores write the old Rm even when m == n.
VK_OPDEF(MOVB_PREDEC) {
    const uint32_t a = c->r[n] - 1;
    write8(c, a, c->r[m]);
    c->r[n] = a;
}
VK_OPDEF(MOVW_PREDEC) {
    const uint32_t a = c->r[n] - 2;
    write16(c, a, c->r[m]);
    c->r[n] = a;
}
VK_OPDEF(MOVL_PREDEC) {
    const uint32_t a = c->r[n] - 4;
    write32(c, a, c->r[m]);
    c->r[n] = a;
}
// Post-increment loads into their own address register keep the loaded value.
VK_OPDEF(MOVB_POSTINC) {
    const uint32_t v = sext8(read8(c, c->r[m]));
    if (n != m)
        c->r[m] += 1;
    c->r[n] = v;
}
VK_OPDEF(MOVW_POSTINC) {
    const uint32_t v = sext16(read16(c, c->r[m]));
    if (n != m)
        c->r[m] += 2;
    c->r[n] = v;
}
VK_OPDEF(MOVL_POSTINC) {
    const uint32_t v = read32(c, c->r[m]);
    if (n != m)
        c->r[m] += 4;
    c->r[n] = v;
}
VK_OPDEF(MOVB_ST_DISP) {
    write8(c, c->r[n] + imm, c->r[0]);
}
VK_OPDEF(MOVW_ST_DISP) {
    write16(c, c->r[n] + imm, c->r[0]);
}
VK_OPDEF(MOVL_ST_DISP) {
    write32(c, c->r[n] + imm, c->r[m]);
}
VK_OPDEF(MOVB_LD_DISP) {
    c->r[0] = sext8(read8(c, c->r[m] + imm));
}
VK_OPDEF(MOVW_LD_DISP) {
    c->r[0] = sext16(read16(c, c->r[m] + imm));
}
VK_OPDEF(MOVL_LD_DISP) {
    c->r[n] = read32(c, c->r[m] + imm);
}
VK_OPDEF(MOVB_ST_R0) {
    write8(c, c->r[n] + c->r[0], c->r[m]);
}
VK_OPDEF(MOVW_ST_R0) {
    write16(c, c->r[n] + c->r[0], c->r[m]);
}
VK_OPDEF(MOVL_ST_R0) {
    write32(c, c->r[n] + c->r[0], c->r[m]);
}
VK_OPDEF(MOVB_LD_R0) {
    c->r[n] = sext8(read8(c, c->r[m] + c->r[0]));
}
VK_OPDEF(MOVW_LD_R0) {
    c->r[n] = sext16(read16(c, c->r[m] + c->r[0]));
}
VK_OPDEF(MOVL_LD_R0) {
    c->r[n] = read32(c, c->r[m] + c->r[0]);
}
VK_OPDEF(MOVB_ST_GBR) {
    write8(c, c->gbr + imm, c->r[0]);
}
VK_OPDEF(MOVW_ST_GBR) {
    write16(c, c->gbr + imm, c->r[0]);
}
VK_OPDEF(MOVL_ST_GBR) {
    write32(c, c->gbr + imm, c->r[0]);
}
VK_OPDEF(MOVB_LD_GBR) {
    c->r[0] = sext8(read8(c, c->gbr + imm));
}
VK_OPDEF(MOVW_LD_GBR) {
    c->r[0] = sext16(read16(c, c->gbr + imm));
}
VK_OPDEF(MOVL_LD_GBR) {
    c->r[0] = read32(c, c->gbr + imm);
}
VK_OPDEF(MOVA) {
    c->r[0] = imm;
}
VK_OPDEF(MOVT) {
    c->r[n] = c->t;
}
VK_OPDEF(MOVCA) {
    write32(c, c->r[n], c->r[0]);
}
VK_OPDEF(SWAPB) {
    const uint32_t v = c->r[m];
    c->r[n] = (v & 0xFFFF0000u) | ((v & 0xFFu) << 8) | ((v >> 8) & 0xFFu);
}
VK_OPDEF(SWAPW) {
    const uint32_t v = c->r[m];
    c->r[n] = (v >> 16) | (v << 16);
}
VK_OPDEF(XTRCT) {
    c->r[n] = (c->r[m] << 16) | (c->r[n] >> 16);
}

// --- arithmetic
VK_OPDEF(ADD) {
    c->r[n] += c->r[m];
}
VK_OPDEF(ADD_IMM) {
    c->r[n] += imm;
}
VK_OPDEF(ADDC) {
    const uint32_t a = c->r[n], sum = a + c->r[m], res = sum + c->t;
    c->t = (a > sum) | (sum > res);
    c->r[n] = res;
}
VK_OPDEF(ADDV) {
    const uint32_t a = c->r[n], b = c->r[m], s = a + b;
    c->t = (~(a ^ b) & (a ^ s)) >> 31;
    c->r[n] = s;
}
VK_OPDEF(CMPEQ_IMM) {
    c->t = c->r[0] == imm;
}
VK_OPDEF(CMPEQ) {
    c->t = c->r[n] == c->r[m];
}
VK_OPDEF(CMPHS) {
    c->t = c->r[n] >= c->r[m];
}
VK_OPDEF(CMPGE) {
    c->t = static_cast<int32_t>(c->r[n]) >= static_cast<int32_t>(c->r[m]);
}
VK_OPDEF(CMPHI) {
    c->t = c->r[n] > c->r[m];
}
VK_OPDEF(CMPGT) {
    c->t = static_cast<int32_t>(c->r[n]) > static_cast<int32_t>(c->r[m]);
}
VK_OPDEF(CMPPZ) {
    c->t = static_cast<int32_t>(c->r[n]) >= 0;
}
VK_OPDEF(CMPPL) {
    c->t = static_cast<int32_t>(c->r[n]) > 0;
}
VK_OPDEF(CMPSTR) {
    const uint32_t x = c->r[n] ^ c->r[m];
    c->t = ((x & 0xFF000000u) == 0) | ((x & 0x00FF0000u) == 0) | ((x & 0x0000FF00u) == 0) |
           ((x & 0x000000FFu) == 0);
}
// One step of the non-restoring division: shifts T into Rn, then adds or
// subtracts Rm as the old Q and M say; Q takes the quotient bit, T = (Q == M).
VK_OPDEF(DIV1) {
    const uint32_t oldQ = c->q, divisor = c->r[m];
    const uint32_t top = c->r[n] >> 31;
    const uint32_t shifted = (c->r[n] << 1) | c->t;
    uint32_t res, carry;
    if (oldQ == c->m) {
        res = shifted - divisor;
        carry = res > shifted;
    } else {
        res = shifted + divisor;
        carry = res < shifted;
    }
    c->r[n] = res;
    c->q = top ^ carry ^ c->m;
    c->t = c->q == c->m;
}
VK_OPDEF(DIV0S) {
    c->q = c->r[n] >> 31;
    c->m = c->r[m] >> 31;
    c->t = c->q ^ c->m;
}
VK_OPDEF(DIV0U) {
    c->m = c->q = c->t = 0;
}
VK_OPDEF(DMULS) {
    const int64_t p = int64_t(int32_t(c->r[n])) * int64_t(int32_t(c->r[m]));
    c->mach = static_cast<uint32_t>(static_cast<uint64_t>(p) >> 32);
    c->macl = static_cast<uint32_t>(p);
}
VK_OPDEF(DMULU) {
    const uint64_t p = uint64_t(c->r[n]) * uint64_t(c->r[m]);
    c->mach = static_cast<uint32_t>(p >> 32);
    c->macl = static_cast<uint32_t>(p);
}
VK_OPDEF(DT) {
    c->r[n] -= 1;
    c->t = c->r[n] == 0;
}
VK_OPDEF(EXTSB) {
    c->r[n] = sext8(c->r[m]);
}
VK_OPDEF(EXTSW) {
    c->r[n] = sext16(c->r[m]);
}
VK_OPDEF(EXTUB) {
    c->r[n] = c->r[m] & 0xFFu;
}
VK_OPDEF(EXTUW) {
    c->r[n] = c->r[m] & 0xFFFFu;
}
// MAC.L: signed 32x32 into the 64-bit MAC; with S set the sum saturates to 48 bits.
VK_OPDEF(MACL) {
    const int32_t vn = static_cast<int32_t>(read32(c, c->r[n]));
    c->r[n] += 4;
    const int32_t vm = static_cast<int32_t>(read32(c, c->r[m]));
    c->r[m] += 4;
    const int64_t prod = int64_t(vn) * int64_t(vm);
    const uint64_t mac = (uint64_t(c->mach) << 32) | c->macl;
    uint64_t res;
    if (c->s) {
        constexpr int64_t kMax = 0x00007FFFFFFFFFFFll, kMin = -0x0000800000000000ll;
        // The accumulator is a 48-bit value here; the sum of it and a product of at
        // most 2^62 cannot overflow 64 bits.
        const int64_t acc = static_cast<int64_t>(mac << 16) >> 16;
        int64_t sum = acc + prod;
        if (sum > kMax)
            sum = kMax;
        if (sum < kMin)
            sum = kMin;
        res = static_cast<uint64_t>(sum);
    } else {
        res = mac + static_cast<uint64_t>(prod);
    }
    c->mach = static_cast<uint32_t>(res >> 32);
    c->macl = static_cast<uint32_t>(res);
}
// MAC.W: signed 16x16; with S set only MACL accumulates, saturating at 32 bits.
VK_OPDEF(MACW) {
    const int32_t vn = static_cast<int16_t>(read16(c, c->r[n]));
    c->r[n] += 2;
    const int32_t vm = static_cast<int16_t>(read16(c, c->r[m]));
    c->r[m] += 2;
    const int64_t prod = int64_t(vn) * int64_t(vm);
    if (c->s) {
        int64_t sum = int64_t(int32_t(c->macl)) + prod;
        if (sum > 0x7FFFFFFFll)
            sum = 0x7FFFFFFFll;
        if (sum < -0x80000000ll)
            sum = -0x80000000ll;
        c->macl = static_cast<uint32_t>(sum);
    } else {
        const uint64_t res = ((uint64_t(c->mach) << 32) | c->macl) + static_cast<uint64_t>(prod);
        c->mach = static_cast<uint32_t>(res >> 32);
        c->macl = static_cast<uint32_t>(res);
    }
}
VK_OPDEF(MULL) {
    c->macl = c->r[n] * c->r[m];
}
VK_OPDEF(MULSW) {
    c->macl = static_cast<uint32_t>(int32_t(int16_t(c->r[n])) * int32_t(int16_t(c->r[m])));
}
VK_OPDEF(MULUW) {
    c->macl = (c->r[n] & 0xFFFFu) * (c->r[m] & 0xFFFFu);
}
VK_OPDEF(NEG) {
    c->r[n] = 0u - c->r[m];
}
VK_OPDEF(NEGC) {
    const uint32_t tmp = 0u - c->r[m], res = tmp - c->t;
    c->t = (tmp != 0) | (tmp < res);
    c->r[n] = res;
}
VK_OPDEF(SUB) {
    c->r[n] -= c->r[m];
}
VK_OPDEF(SUBC) {
    const uint32_t a = c->r[n], diff = a - c->r[m], res = diff - c->t;
    c->t = (a < diff) | (diff < res);
    c->r[n] = res;
}
VK_OPDEF(SUBV) {
    const uint32_t a = c->r[n], b = c->r[m], d = a - b;
    c->t = ((a ^ b) & (a ^ d)) >> 31;
    c->r[n] = d;
}

// --- logic
VK_OPDEF(AND) {
    c->r[n] &= c->r[m];
}
VK_OPDEF(AND_IMM) {
    c->r[0] &= imm;
}
VK_OPDEF(ANDB) {
    const uint32_t a = c->gbr + c->r[0];
    write8(c, a, read8(c, a) & imm);
}
VK_OPDEF(NOT) {
    c->r[n] = ~c->r[m];
}
VK_OPDEF(OR) {
    c->r[n] |= c->r[m];
}
VK_OPDEF(OR_IMM) {
    c->r[0] |= imm;
}
VK_OPDEF(ORB) {
    const uint32_t a = c->gbr + c->r[0];
    write8(c, a, read8(c, a) | imm);
}
VK_OPDEF(TASB) {
    const uint32_t a = c->r[n], v = read8(c, a);
    c->t = v == 0;
    write8(c, a, v | 0x80u);
}
VK_OPDEF(TST) {
    c->t = (c->r[n] & c->r[m]) == 0;
}
VK_OPDEF(TST_IMM) {
    c->t = (c->r[0] & imm) == 0;
}
VK_OPDEF(TSTB) {
    c->t = (read8(c, c->gbr + c->r[0]) & imm) == 0;
}
VK_OPDEF(XOR) {
    c->r[n] ^= c->r[m];
}
VK_OPDEF(XOR_IMM) {
    c->r[0] ^= imm;
}
VK_OPDEF(XORB) {
    const uint32_t a = c->gbr + c->r[0];
    write8(c, a, read8(c, a) ^ imm);
}

// --- shifts and rotations
VK_OPDEF(ROTL) {
    const uint32_t v = c->r[n];
    c->t = v >> 31;
    c->r[n] = (v << 1) | (v >> 31);
}
VK_OPDEF(ROTR) {
    const uint32_t v = c->r[n];
    c->t = v & 1u;
    c->r[n] = (v >> 1) | (v << 31);
}
VK_OPDEF(ROTCL) {
    const uint32_t v = c->r[n];
    c->r[n] = (v << 1) | c->t;
    c->t = v >> 31;
}
VK_OPDEF(ROTCR) {
    const uint32_t v = c->r[n];
    c->r[n] = (v >> 1) | (c->t << 31);
    c->t = v & 1u;
}
// SHAD/SHLD: a non-negative Rm shifts left by its low five bits; a negative one
// shifts right by 32 minus them (by 32 when they are zero).
VK_OPDEF(SHAD) {
    const uint32_t s = c->r[m], v = c->r[n];
    if (static_cast<int32_t>(s) >= 0)
        c->r[n] = v << (s & 31u);
    else if ((s & 31u) == 0)
        c->r[n] = static_cast<int32_t>(v) < 0 ? 0xFFFFFFFFu : 0u;
    else
        c->r[n] = static_cast<uint32_t>(static_cast<int32_t>(v) >> (32u - (s & 31u)));
}
VK_OPDEF(SHAL) {
    c->t = c->r[n] >> 31;
    c->r[n] <<= 1;
}
VK_OPDEF(SHAR) {
    c->t = c->r[n] & 1u;
    c->r[n] = static_cast<uint32_t>(static_cast<int32_t>(c->r[n]) >> 1);
}
VK_OPDEF(SHLD) {
    const uint32_t s = c->r[m], v = c->r[n];
    if (static_cast<int32_t>(s) >= 0)
        c->r[n] = v << (s & 31u);
    else if ((s & 31u) == 0)
        c->r[n] = 0;
    else
        c->r[n] = v >> (32u - (s & 31u));
}
VK_OPDEF(SHLL) {
    c->t = c->r[n] >> 31;
    c->r[n] <<= 1;
}
VK_OPDEF(SHLR) {
    c->t = c->r[n] & 1u;
    c->r[n] >>= 1;
}
VK_OPDEF(SHLL2) {
    c->r[n] <<= 2;
}
VK_OPDEF(SHLR2) {
    c->r[n] >>= 2;
}
VK_OPDEF(SHLL8) {
    c->r[n] <<= 8;
}
VK_OPDEF(SHLR8) {
    c->r[n] >>= 8;
}
VK_OPDEF(SHLL16) {
    c->r[n] <<= 16;
}
VK_OPDEF(SHLR16) {
    c->r[n] >>= 16;
}

// --- branches: translated by the generator, never called
VK_OPDEF(BF) {
    sh4_branch_as_op(c, "BF");
}
VK_OPDEF(BFS) {
    sh4_branch_as_op(c, "BFS");
}
VK_OPDEF(BT) {
    sh4_branch_as_op(c, "BT");
}
VK_OPDEF(BTS) {
    sh4_branch_as_op(c, "BTS");
}
VK_OPDEF(BRA) {
    sh4_branch_as_op(c, "BRA");
}
VK_OPDEF(BRAF) {
    sh4_branch_as_op(c, "BRAF");
}
VK_OPDEF(BSR) {
    sh4_branch_as_op(c, "BSR");
}
VK_OPDEF(BSRF) {
    sh4_branch_as_op(c, "BSRF");
}
VK_OPDEF(JMP) {
    sh4_branch_as_op(c, "JMP");
}
VK_OPDEF(JSR) {
    sh4_branch_as_op(c, "JSR");
}
VK_OPDEF(RTS) {
    sh4_branch_as_op(c, "RTS");
}

// --- system control
VK_OPDEF(CLRMAC) {
    c->mach = c->macl = 0;
}
VK_OPDEF(CLRS) {
    c->s = 0;
}
VK_OPDEF(CLRT) {
    c->t = 0;
}
VK_OPDEF(LDC_SR) {
    sh4_set_sr(*c, c->r[m]);
}
VK_OPDEF(LDC_GBR) {
    c->gbr = c->r[m];
}
VK_OPDEF(LDC_VBR) {
    c->vbr = c->r[m];
}
VK_OPDEF(LDC_SSR) {
    c->ssr = c->r[m];
}
VK_OPDEF(LDC_SPC) {
    c->spc = c->r[m];
}
VK_OPDEF(LDC_DBR) {
    c->dbr = c->r[m];
}
VK_OPDEF(LDC_BANK) {
    c->rbank[n & 7u] = c->r[m];
}
inline uint32_t pop32(Sh4Context* c, uint32_t m) {
    const uint32_t v = read32(c, c->r[m]);
    c->r[m] += 4;
    return v;
}
VK_OPDEF(LDCL_SR) {
    sh4_set_sr(*c, pop32(c, m));
}
VK_OPDEF(LDCL_GBR) {
    c->gbr = pop32(c, m);
}
VK_OPDEF(LDCL_VBR) {
    c->vbr = pop32(c, m);
}
VK_OPDEF(LDCL_SSR) {
    c->ssr = pop32(c, m);
}
VK_OPDEF(LDCL_SPC) {
    c->spc = pop32(c, m);
}
VK_OPDEF(LDCL_DBR) {
    c->dbr = pop32(c, m);
}
VK_OPDEF(LDCL_BANK) {
    c->rbank[n & 7u] = pop32(c, m);
}
VK_OPDEF(LDS_MACH) {
    c->mach = c->r[m];
}
VK_OPDEF(LDS_MACL) {
    c->macl = c->r[m];
}
VK_OPDEF(LDS_PR) {
    c->pr = c->r[m];
}
VK_OPDEF(LDSL_MACH) {
    c->mach = pop32(c, m);
}
VK_OPDEF(LDSL_MACL) {
    c->macl = pop32(c, m);
}
VK_OPDEF(LDSL_PR) {
    c->pr = pop32(c, m);
}
// No MMU is modelled (the game runs with address translation off): nothing to load.
VK_OPDEF(LDTLB) {}
VK_OPDEF(NOP) {}
// Cache blocks: the runtime has no cache, so invalidating, purging and writing
// back change nothing that the program can see. PREF of a store-queue address
// sends that queue to memory.
VK_OPDEF(OCBI) {}
VK_OPDEF(OCBP) {}
VK_OPDEF(OCBWB) {}
VK_OPDEF(PREF) {
    if ((c->r[n] >> 26) == 0x38u)
        sh4_pref(c, c->r[n]);
}
VK_OPDEF(RTE) {
    sh4_branch_as_op(c, "RTE");
}
VK_OPDEF(SETS) {
    c->s = 1;
}
VK_OPDEF(SETT) {
    c->t = 1;
}
VK_OPDEF(SLEEP) {
    sh4_wait(c);
}
VK_OPDEF(STC_SR) {
    c->r[n] = sh4_get_sr(*c);
}
VK_OPDEF(STC_GBR) {
    c->r[n] = c->gbr;
}
VK_OPDEF(STC_VBR) {
    c->r[n] = c->vbr;
}
VK_OPDEF(STC_SSR) {
    c->r[n] = c->ssr;
}
VK_OPDEF(STC_SPC) {
    c->r[n] = c->spc;
}
VK_OPDEF(STC_SGR) {
    c->r[n] = c->sgr;
}
VK_OPDEF(STC_DBR) {
    c->r[n] = c->dbr;
}
VK_OPDEF(STC_BANK) {
    c->r[n] = c->rbank[m & 7u];
}
inline void push32(Sh4Context* c, uint32_t n, uint32_t v) {
    const uint32_t a = c->r[n] - 4;
    write32(c, a, v);
    c->r[n] = a;
}
VK_OPDEF(STCL_SR) {
    push32(c, n, sh4_get_sr(*c));
}
VK_OPDEF(STCL_GBR) {
    push32(c, n, c->gbr);
}
VK_OPDEF(STCL_VBR) {
    push32(c, n, c->vbr);
}
VK_OPDEF(STCL_SSR) {
    push32(c, n, c->ssr);
}
VK_OPDEF(STCL_SPC) {
    push32(c, n, c->spc);
}
VK_OPDEF(STCL_SGR) {
    push32(c, n, c->sgr);
}
VK_OPDEF(STCL_DBR) {
    push32(c, n, c->dbr);
}
VK_OPDEF(STCL_BANK) {
    push32(c, n, c->rbank[m & 7u]);
}
VK_OPDEF(STS_MACH) {
    c->r[n] = c->mach;
}
VK_OPDEF(STS_MACL) {
    c->r[n] = c->macl;
}
VK_OPDEF(STS_PR) {
    c->r[n] = c->pr;
}
VK_OPDEF(STSL_MACH) {
    push32(c, n, c->mach);
}
VK_OPDEF(STSL_MACL) {
    push32(c, n, c->macl);
}
VK_OPDEF(STSL_PR) {
    push32(c, n, c->pr);
}
VK_OPDEF(TRAPA) {
    sh4_trapa(c, imm);
}

// --- FPU: moves
VK_OPDEF(FMOV) {
    if (c->fpscr & kFpscrSz)
        fpu::set_pair(c, n, fpu::get_pair(c, m));
    else
        c->fr[n] = c->fr[m];
}
inline void fload(Sh4Context* c, uint32_t n, uint32_t a) {
    if (c->fpscr & kFpscrSz)
        fpu::load_pair(c, n, a);
    else
        c->fr[n] = read32(c, a);
}
inline void fstore(Sh4Context* c, uint32_t m, uint32_t a) {
    if (c->fpscr & kFpscrSz)
        fpu::store_pair(c, m, a);
    else
        write32(c, a, c->fr[m]);
}
inline uint32_t fsize(const Sh4Context* c) {
    return (c->fpscr & kFpscrSz) ? 8u : 4u;
}
VK_OPDEF(FMOVS_LD) {
    fload(c, n, c->r[m]);
}
VK_OPDEF(FMOVS_ST) {
    fstore(c, m, c->r[n]);
}
VK_OPDEF(FMOVS_POSTINC) {
    fload(c, n, c->r[m]);
    c->r[m] += fsize(c);
}
VK_OPDEF(FMOVS_PREDEC) {
    const uint32_t a = c->r[n] - fsize(c);
    fstore(c, m, a);
    c->r[n] = a;
}
VK_OPDEF(FMOVS_LD_R0) {
    fload(c, n, c->r[m] + c->r[0]);
}
VK_OPDEF(FMOVS_ST_R0) {
    fstore(c, m, c->r[n] + c->r[0]);
}
VK_OPDEF(FLDI0) {
    c->fr[n] = 0x00000000u;
}
VK_OPDEF(FLDI1) {
    c->fr[n] = 0x3F800000u;
}
VK_OPDEF(FLDS) {
    c->fpul = c->fr[m];
}
VK_OPDEF(FSTS) {
    c->fr[n] = c->fpul;
}
// FABS and FNEG touch bit 31 of the register named, in either precision mode: for
// DRn (n even) that is its sign, and gcc negates a float in an odd FRn with them while
// the FPU is in double mode (after a call), as qemu-sh4 does.
VK_OPDEF(FABS) {
    c->fr[n] &= 0x7FFFFFFFu;
}
VK_OPDEF(FNEG) {
    c->fr[n] ^= 0x80000000u;
}

// --- FPU: arithmetic
VK_OPDEF(FADD) {
    fpu::binary(c, fpu::Op::Add, n, m);
}
VK_OPDEF(FSUB) {
    fpu::binary(c, fpu::Op::Sub, n, m);
}
VK_OPDEF(FMUL) {
    fpu::binary(c, fpu::Op::Mul, n, m);
}
VK_OPDEF(FDIV) {
    fpu::binary(c, fpu::Op::Div, n, m);
}
// FMAC rounds once, as the hardware's fused multiply-add does.
VK_OPDEF(FMAC) {
    if (c->fpscr & kFpscrPr)
        sh4_fpu_reserved(c, "FMAC");
    const float a = fpu::in32(c, c->fr[0]), b = fpu::in32(c, c->fr[m]),
                acc = fpu::in32(c, c->fr[n]);
    const float r =
        VK_UNLIKELY(c->fpscr & kFpscrRm) ? fpu::rz32(fpu::Op::Mac, a, b, acc) : std::fma(a, b, acc);
    c->fr[n] = fpu::out32(c, r);
}
VK_OPDEF(FCMPEQ) {
    if (c->fpscr & kFpscrPr)
        c->t = fpu::dr(c, n) == fpu::dr(c, m);
    else
        c->t = fpu::in32(c, c->fr[n]) == fpu::in32(c, c->fr[m]);
}
VK_OPDEF(FCMPGT) {
    if (c->fpscr & kFpscrPr)
        c->t = fpu::dr(c, n) > fpu::dr(c, m);
    else
        c->t = fpu::in32(c, c->fr[n]) > fpu::in32(c, c->fr[m]);
}
VK_OPDEF(FLOAT) {
    const int32_t v = static_cast<int32_t>(c->fpul);
    if (c->fpscr & kFpscrPr) {
        fpu::set_dr(c, n, fpu::w64(static_cast<double>(v)));
    } else {
        const float f =
            VK_UNLIKELY(c->fpscr & kFpscrRm) ? fpu::rz_from_int(v) : static_cast<float>(v);
        c->fr[n] = fpu::out32(c, f);
    }
}
VK_OPDEF(FTRC) {
    if (c->fpscr & kFpscrPr)
        c->fpul = fpu::trunc32(fpu::dr(c, m));
    else
        c->fpul = fpu::trunc32(fpu::in32(c, c->fr[m]));
}
VK_OPDEF(FSQRT) {
    if (c->fpscr & kFpscrPr)
        fpu::set_dr(c, n, fpu::out64(c, fpu::arith64(c, fpu::Op::Sqrt, fpu::dr(c, n), 0.0)));
    else
        c->fr[n] = fpu::out32(c, fpu::arith32(c, fpu::Op::Sqrt, fpu::in32(c, c->fr[n]), 0.0f));
}
// FSRRA is an approximation on the hardware (within one unit in the last place);
// the exact value is one of the allowed results.
VK_OPDEF(FSRRA) {
    if (c->fpscr & kFpscrPr)
        sh4_fpu_reserved(c, "FSRRA");
    const float v = fpu::in32(c, c->fr[n]);
    c->fr[n] = fpu::out32(c, static_cast<float>(1.0 / std::sqrt(static_cast<double>(v))));
}
VK_OPDEF(FCNVSD) {
    if (!(c->fpscr & kFpscrPr))
        sh4_fpu_reserved(c, "FCNVSD");
    const double d = fpu::in32(c, c->fpul);
    fpu::set_dr(c, n * 2u, fpu::out64(c, d));
}
VK_OPDEF(FCNVDS) {
    if (!(c->fpscr & kFpscrPr))
        sh4_fpu_reserved(c, "FCNVDS");
    const double d = fpu::dr(c, m * 2u);
    const float f = VK_UNLIKELY(c->fpscr & kFpscrRm) ? fpu::rz_narrow(d) : static_cast<float>(d);
    c->fpul = fpu::out32(c, f);
}
// FIPR FVm,FVn: the inner product into FR(4n + 3), rounded once (sh4_fpu_vector.h).
VK_OPDEF(FIPR) {
    if (c->fpscr & kFpscrPr)
        sh4_fpu_reserved(c, "FIPR");
    const uint32_t vn = (n & 3u) * 4u, vm = (m & 3u) * 4u;
    c->fr[vn + 3] = fpu::dot4(c, &c->fr[vm], &c->fr[vn]);
}
// FTRV XMTRX,FVn: XMTRX is XF0-XF15 in column order; each element is rounded once.
VK_OPDEF(FTRV) {
    if (c->fpscr & kFpscrPr)
        sh4_fpu_reserved(c, "FTRV");
    const uint32_t v = (n & 3u) * 4u;
    uint32_t in[4], out[4];
    std::memcpy(in, &c->fr[v], sizeof in);
    for (uint32_t i = 0; i < 4; ++i) {
        const uint32_t row[4] = {c->xf[i], c->xf[i + 4], c->xf[i + 8], c->xf[i + 12]};
        out[i] = fpu::dot4(c, row, in);
    }
    std::memcpy(&c->fr[v], out, sizeof out);
}
// FSCA FPUL,DRn: sine and cosine of the angle in the low 16 bits of FPUL, where
// 0x10000 is a full turn.
VK_OPDEF(FSCA) {
    if (c->fpscr & kFpscrPr)
        sh4_fpu_reserved(c, "FSCA");
    const double angle =
        static_cast<double>(c->fpul & 0xFFFFu) * (6.283185307179586476925 / 65536.0);
    const uint32_t d = (n & 7u) * 2u;
    c->fr[d] = fpu::w32(static_cast<float>(std::sin(angle)));
    c->fr[d + 1] = fpu::w32(static_cast<float>(std::cos(angle)));
}
VK_OPDEF(FRCHG) {
    sh4_set_fpscr(*c, c->fpscr ^ kFpscrFr);
}
VK_OPDEF(FSCHG) {
    c->fpscr ^= kFpscrSz;
}
VK_OPDEF(LDS_FPSCR) {
    sh4_set_fpscr(*c, c->r[m]);
}
VK_OPDEF(LDS_FPUL) {
    c->fpul = c->r[m];
}
VK_OPDEF(LDSL_FPSCR) {
    sh4_set_fpscr(*c, pop32(c, m));
}
VK_OPDEF(LDSL_FPUL) {
    c->fpul = pop32(c, m);
}
VK_OPDEF(STS_FPSCR) {
    c->r[n] = c->fpscr;
}
VK_OPDEF(STS_FPUL) {
    c->r[n] = c->fpul;
}
VK_OPDEF(STSL_FPSCR) {
    push32(c, n, c->fpscr);
}
VK_OPDEF(STSL_FPUL) {
    push32(c, n, c->fpul);
}

#undef VK_OPDEF

} // namespace op
} // namespace vk
