/* 64-bit arithmetic: add with carry, multiplication, division and remainder through
 * libgcc, shifts by variable amounts and comparisons. */
#include "sh4test.h"

/* Exercises 64-bit integer arithmetic and prints every result, so the runs can be compared line by
   line. Edge values come first, then each pair from nums and dens goes through signed and unsigned
   division and remainder, then a xorshift stream shared through g_state feeds one checksum. */
static uint64_t g_state = 0x0123456789ABCDEFull;

static uint64_t next(void)
{
    g_state ^= g_state << 13;
    g_state ^= g_state >> 7;
    g_state ^= g_state << 17;
    return g_state;
}

int main(void)
{
    volatile uint64_t a = 0xFFFFFFFFull;
    out_u64(a + 1u);
    out_u64(a * a);
    volatile int64_t m = INT64_MIN;
    out_i64(m);
    out_i64(m + 1);
    out_i64(-(m + 1));
    out_u64((uint64_t)m - 1u);

    /* nums holds INT64_MIN + 1 rather than INT64_MIN, so dividing by -1 in dens stays in range;
       dens holds no zero. */
    static const int64_t nums[] = {0, 1, -1, 1000000007ll, -1000000007ll, 0x123456789ll, -0x123456789ll, INT64_MAX,
                                   INT64_MIN + 1, 1ll << 40};
    static const int64_t dens[] = {1, -1, 3, -3, 10, 0xFFFFFFFFll, -0x100000000ll, 1000000007ll, 7777777777777ll};
    for (unsigned i = 0; i < sizeof nums / sizeof nums[0]; ++i) {
        for (unsigned j = 0; j < sizeof dens / sizeof dens[0]; ++j) {
            volatile int64_t x = nums[i], y = dens[j];
            out_i64(x / y);
            out_i64(x % y);
            out_u64((uint64_t)x / (uint64_t)y);
            out_u64((uint64_t)x % (uint64_t)y);
        }
    }
    uint64_t acc = 0;
    for (int i = 0; i < 1500; ++i) {
        /* Or-ing 1 keeps y nonzero; shifting by i % 50 first narrows the divisor from 64 bits down
           to 15 bits. */
        uint64_t x = next(), y = next() >> (i % 50) | 1u;
        volatile unsigned s = (unsigned)(x & 63u);
        acc += x / y;
        acc ^= x % y;
        acc += (x << s) ^ (x >> s) ^ (uint64_t)((int64_t)x >> s);
        acc = acc * 0x100000001B3ull + (x < y) + ((int64_t)x < (int64_t)y);
    }
    out_u64(acc);
    volatile int32_t p = -123456, q = 987654;
    out_i64((int64_t)p * q);
    out_u64((uint64_t)(uint32_t)p * (uint32_t)q);
    return 0;
}
