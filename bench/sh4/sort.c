/* Benchmark: quicksort of 200000 integers, several rounds, with a checksum. */
#include "sh4test.h"

#define N 200000
static int32_t g_v[N];

/* Partitions around the middle element. It then recurses into the smaller side and loops over the
   larger one, so the recursion depth grows with the logarithm of the range length. */
static void quicksort(int32_t *v, int32_t lo, int32_t hi)
{
    while (lo < hi) {
        int32_t p = v[lo + (hi - lo) / 2], i = lo, j = hi;
        while (i <= j) {
            while (v[i] < p)
                ++i;
            while (v[j] > p)
                --j;
            if (i <= j) {
                int32_t t = v[i];
                v[i] = v[j];
                v[j] = t;
                ++i;
                --j;
            }
        }
        /* Example: partitioning 0..9 ending with j = 3 and i = 5 gives j - lo = 3 and hi - i = 4.
           The left side is recursed into and lo becomes 5. */
        if (j - lo < hi - i) {
            quicksort(v, lo, j);
            lo = i;
        } else {
            quicksort(v, i, hi);
            hi = j;
        }
    }
}

int main(void)
{
    uint32_t s = 12345u, check = 0;
    for (int round = 0; round < 6; ++round) {
        for (int i = 0; i < N; ++i) {
            s ^= s << 13;
            s ^= s >> 17;
            s ^= s << 5;
            /* Shifting right by one keeps values below 2^31. Subtracting 0x20000000 then gives
               both negative and positive keys. */
            g_v[i] = (int32_t)(s >> 1) - 0x20000000;
        }
        quicksort(g_v, 0, N - 1);
        /* Every 997th element of the sorted array feeds the checksum, so the printed value depends
           on the sorted order. */
        for (int i = 0; i < N; i += 997)
            check = check * 31u + (uint32_t)g_v[i];
    }
    out_u32(check);
    return 0;
}
