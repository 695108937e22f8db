// The sums of FIPR and FTRV: each result is the exact sum of four products of
// single-precision numbers, rounded once to single precision in the mode of
// FPSCR.RM (to nearest, or to zero as at reset). Rounding every partial sum, as a
// plain C loop would, gives other results in the last place and can overflow to
// infinity where the exact sum is finite; under round to zero a sum beyond the
// largest float is +-FLT_MAX, never infinity.
//
// How: a product of two floats is an integer of at most 48 bits times a power of
// two no smaller than 2^-298 (the smallest denormal squared) and below 2^256, so the
// four of them add exactly in a fixed-point accumulator of 32-bit digits whose unit
// is 2^-298; the sum is rounded once from there. Operands that are infinities or
// NaNs take the host's double arithmetic, which gives the same infinities and NaNs.
#pragma once

#include "cpu/sh4_context.h"

#include <cstdint>

namespace vk::fpu {

// a[0]*b[0] + ... + a[3]*b[3] as a raw single-precision word, with FPSCR's DN
// (denormal operands and results are zeros) and the SH-4's default NaN.
uint32_t dot4(const Sh4Context* c, const uint32_t a[4], const uint32_t b[4]);

} // namespace vk::fpu
