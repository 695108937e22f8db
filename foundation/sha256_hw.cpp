/*
 * Runs SHA-256 block compression on the x86 SHA instructions. sha256_hw_available detects support
 * once and caches the answer. sha256_hw_blocks is compiled for those instruction sets alone. It
 * repacks the state into the register layout the instructions use, runs each block as sixteen
 * groups of four rounds, and repacks the result.
 */
#include "foundation/sha256_hw.h"

#include <cpuid.h>
#include <immintrin.h>

namespace vk::detail {

namespace {

// All three flags are required, because the routine also uses shuffles and blends from SSSE3 and
// SSE4.1.
bool detect() {
    unsigned a = 0, b = 0, c = 0, d = 0;
    if (!__get_cpuid_count(7, 0, &a, &b, &c, &d)) {
        return false;
    }
    const bool sha = (b >> 29) & 1;
    if (!__get_cpuid(1, &a, &b, &c, &d)) {
        return false;
    }
    const bool ssse3 = (c >> 9) & 1;
    const bool sse41 = (c >> 19) & 1;
    return sha && ssse3 && sse41;
}

} // namespace

bool sha256_hw_available() {
    // A static local, so detect runs once, and C++ makes that initialisation thread-safe.
    static const bool available = detect();
    return available;
}

__attribute__((target("sha,ssse3,sse4.1"))) void
sha256_hw_blocks(uint32_t state[8], const uint8_t* data, size_t blocks) {
    const __m128i byteSwap = _mm_set_epi64x(0x0c0d0e0f08090a0bULL, 0x0405060700010203ULL);

    // The instructions want the state as ABEF and CDGH.
    __m128i tmp = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&state[0]));
    __m128i state1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&state[4]));
    tmp = _mm_shuffle_epi32(tmp, 0xB1);
    state1 = _mm_shuffle_epi32(state1, 0x1B);
    __m128i state0 = _mm_alignr_epi8(tmp, state1, 8);
    state1 = _mm_blend_epi16(state1, tmp, 0xF0);

    for (; blocks > 0; --blocks, data += 64) {
        // Saved so the block's result can be added to the state it began from, as compress_one
        // does.
        const __m128i savedAbef = state0;
        const __m128i savedCdgh = state1;
        __m128i w[4];
        for (int i = 0; i < 4; ++i) {
            w[i] = _mm_shuffle_epi8(
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + 16 * i)), byteSwap);
        }
        // w is a ring of four vectors of four words each, and group g reads slot g & 3.
        for (int g = 0; g < 16; ++g) {
            // _mm_load_si128 requires kRound to be 16-byte aligned.
            __m128i m = _mm_add_epi32(
                w[g & 3], _mm_load_si128(reinterpret_cast<const __m128i*>(&kRound[4 * g])));
            state1 = _mm_sha256rnds2_epu32(state1, state0, m);
            // Each rnds2 runs two rounds on the low two words of m; this shuffle brings the upper
            // two down for the second.
            m = _mm_shuffle_epi32(m, 0x0E);
            state0 = _mm_sha256rnds2_epu32(state0, state1, m);
            // At g = 0, slot w[0] is overwritten with words 16 to 19, which group 4 uses; groups
            // 12 to 15 need no new words.
            if (g < 12) {
                // Words of group g+4 from the four groups before it.
                __m128i x = _mm_sha256msg1_epu32(w[g & 3], w[(g + 1) & 3]);
                x = _mm_add_epi32(x, _mm_alignr_epi8(w[(g + 3) & 3], w[(g + 2) & 3], 4));
                w[g & 3] = _mm_sha256msg2_epu32(x, w[(g + 3) & 3]);
            }
        }
        state0 = _mm_add_epi32(state0, savedAbef);
        state1 = _mm_add_epi32(state1, savedCdgh);
    }

    // From ABEF and CDGH back to the A..D and E..H order of state.
    tmp = _mm_shuffle_epi32(state0, 0x1B);
    state1 = _mm_shuffle_epi32(state1, 0xB1);
    state0 = _mm_blend_epi16(tmp, state1, 0xF0);
    state1 = _mm_alignr_epi8(state1, tmp, 8);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(&state[0]), state0);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(&state[4]), state1);
}

} // namespace vk::detail
