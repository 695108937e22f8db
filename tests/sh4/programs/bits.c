/* Bit tricks and extensions: population count, leading and trailing zeros by loops,
 * bit reversal, byte swaps, sign and zero extension of bytes and halfwords through
 * memory and registers. */
#include "sh4test.h"

/* These helpers stay out of line: Debian's gcc 12 for the SH-4 drops the first shift
 * of popcount (and reuses a stale T bit in clz) when it inlines them into the loop
 * below with -O2 (qemu-sh4 and the
 * recompiled program agree on the wrong result), a fault of that compiler, not of
 * the code under test. */
__attribute__((noinline)) static uint32_t popcount(uint32_t x)
{
    x = x - ((x >> 1) & 0x55555555u);
    x = (x & 0x33333333u) + ((x >> 2) & 0x33333333u);
    return (((x + (x >> 4)) & 0x0F0F0F0Fu) * 0x01010101u) >> 24;
}

__attribute__((noinline)) static uint32_t clz(uint32_t x)
{
    uint32_t n = 0;
    if (x == 0)
        return 32;
    while (!(x & 0x80000000u)) {
        x <<= 1;
        ++n;
    }
    return n;
}

__attribute__((noinline)) static uint32_t reverse(uint32_t x)
{
    x = ((x >> 1) & 0x55555555u) | ((x & 0x55555555u) << 1);
    x = ((x >> 2) & 0x33333333u) | ((x & 0x33333333u) << 2);
    x = ((x >> 4) & 0x0F0F0F0Fu) | ((x & 0x0F0F0F0Fu) << 4);
    x = ((x >> 8) & 0x00FF00FFu) | ((x & 0x00FF00FFu) << 8);
    return (x >> 16) | (x << 16);
}

static volatile uint8_t g_bytes[8] = {0x80, 0x7F, 0xFF, 0x01, 0x00, 0xC3, 0x3C, 0xAA};
static volatile uint16_t g_halves[4] = {0x8000, 0x7FFF, 0xFFFF, 0x1234};

int main(void)
{
    uint32_t x = 0xDEADBEEFu, acc = 0;
    for (int i = 0; i < 300; ++i) {
        acc += popcount(x) + clz(x) * 3u + reverse(x);
        acc ^= __builtin_bswap32(x) + (x & -x) + (x & (x - 1u));
        x = x * 2654435761u + 0x9E3779B9u;
        if (i % 50 == 0) {
            out_u32(popcount(x));
            out_u32(clz(x >> (i % 32)));
            out_u32(reverse(x));
            out_u32(__builtin_bswap32(x));
        }
    }
    out_u32(acc);
    for (int i = 0; i < 8; ++i) {
        out_i32((int8_t)g_bytes[i]);
        out_u32(g_bytes[i]);
        out_i32((int32_t)(int8_t)(g_bytes[i] + 1));
    }
    for (int i = 0; i < 4; ++i) {
        out_i32((int16_t)g_halves[i]);
        out_u32(g_halves[i]);
        out_u32((uint16_t)(g_halves[i] * 3u));
        out_i32((int16_t)(g_halves[i] ^ 0x8001u));
    }
    volatile uint32_t w = 0x12345678u;
    out_u32(((w & 0xFFu) << 24) | ((w >> 8) & 0xFFFFu));
    out_u32((uint16_t)w | ((uint32_t)(uint8_t)(w >> 24) << 16));
    return 0;
}
