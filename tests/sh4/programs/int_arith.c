/* 32-bit integer arithmetic: wrap-around, signed and unsigned division and
 * remainder (libgcc's helpers on the SH-4), multiplication and comparisons. */
#include "sh4test.h"

/* Exercises 32-bit integer arithmetic and prints each result. Edge values come first, then every
   pair from nums and dens is divided both signed and unsigned, then 2000 rounds driven by the
   linear congruential generator in next fold into one checksum. */
static volatile uint32_t g_seed = 12345u;

static uint32_t next(void)
{
    g_seed = g_seed * 1103515245u + 12345u;
    return g_seed;
}

int main(void)
{
    volatile uint32_t big = 0xFFFFFFFFu;
    out_u32(big + 1u);
    out_u32(big * big);
    out_u32(0u - big);
    volatile int32_t imin = INT32_MIN, imax = INT32_MAX;
    out_i32(imin);
    out_i32(imax);
    out_i32((int32_t)((uint32_t)imax + 1u));
    out_i32(imin / -7);
    out_i32(imin % 7);

    static const int32_t nums[] = {0, 1, -1, 7, -7, 100, -100, 12345, -12345, 2147483647, -2147483647, 65536, -65536};
    static const int32_t dens[] = {1, -1, 2, -2, 3, -3, 7, -7, 10, 255, -256, 65535, 1000000};
    for (unsigned i = 0; i < sizeof nums / sizeof nums[0]; ++i) {
        for (unsigned j = 0; j < sizeof dens / sizeof dens[0]; ++j) {
            volatile int32_t a = nums[i], b = dens[j];
            out_i32(a / b);
            out_i32(a % b);
            out_u32((uint32_t)a / (uint32_t)b);
            out_u32((uint32_t)a % (uint32_t)b);
        }
    }
    uint32_t acc = 0;
    for (int i = 0; i < 2000; ++i) {
        uint32_t x = next(), y = next() | 1u;
        acc += x / y + x % y;
        acc ^= (uint32_t)((int32_t)x / (int32_t)(y >> 3 | 1u));
        /* Setting the top bit makes the divisor negative when read as int32_t, so this takes the
           signed remainder by a negative number. */
        acc += (uint32_t)((int32_t)x % (int32_t)(y | 0x80000000u));
        acc = acc * 31u + (x > y) + ((int32_t)x > (int32_t)y) * 2u;
    }
    out_u32(acc);
    volatile int16_t h = -300;
    volatile uint16_t uh = 65000;
    out_i32(h * h);
    /* The casts keep the product unsigned: 65000 * 65000 = 4225000000 fits in uint32_t but not in
       int. */
    out_u32((uint32_t)uh * uh);
    out_i32((int32_t)h * (int32_t)uh);
    /* The exit code is the checksum's low seven bits. */
    return (int)(acc & 0x7F);
}
