/* Multiply-accumulate loops: 16-bit samples into 32- and 64-bit sums, a fixed-point
 * FIR filter, integer dot products, and a float dot product kept in order. */
#include "sh4test.h"

/* Fills sample, coefficient and float arrays from one linear congruential generator, then runs
   several multiply-accumulate loops over them. These are 32- and 64-bit integer sums, a 16-tap FIR
   filter and float and double dot products, each reduced to printed values. */
#define N 256

static int16_t g_x[N], g_h[16];
static int32_t g_a[N], g_b[N];
static float g_fa[N], g_fb[N];

int main(void)
{
    uint32_t s = 1;
    for (int i = 0; i < N; ++i) {
        s = s * 1103515245u + 12345u;
        g_x[i] = (int16_t)(s >> 16);
        g_a[i] = (int32_t)s >> 8;
        g_b[i] = (int32_t)(s * 7u) >> 12;
        g_fa[i] = (float)(int16_t)(s >> 8) / 256.0f;
        g_fb[i] = (float)(int16_t)(s >> 3) / 1024.0f;
    }
    for (int i = 0; i < 16; ++i)
        g_h[i] = (int16_t)((i - 8) * 1111);

    int32_t acc32 = 0;
    int64_t acc64 = 0;
    for (int i = 0; i < N; ++i) {
        acc32 += g_x[i] * g_x[(i * 5) % N];
        acc64 += (int64_t)g_a[i] * g_b[i];
    }
    out_i32(acc32);
    out_i64(acc64);

    uint32_t check = 0;
    for (int i = 16; i < N; ++i) {
        int32_t y = 0;
        for (int k = 0; k < 16; ++k)
            y += g_x[i - k] * g_h[k];
        /* Scales the 16-tap sum down by 2^15, treating the coefficients as fixed point. */
        y >>= 15;
        check = check * 31u + (uint32_t)y;
        if (i % 64 == 0)
            out_i32(y);
    }
    out_u32(check);

    float fsum = 0.0f;
    double dsum = 0.0;
    for (int i = 0; i < N; ++i) {
        fsum += g_fa[i] * g_fb[i];
        /* Widening one factor makes the product and the sum double, so dsum can differ from fsum. */
        dsum += (double)g_fa[i] * g_fb[i];
    }
    out_f32(fsum);
    out_f64(dsum);
    return 0;
}
