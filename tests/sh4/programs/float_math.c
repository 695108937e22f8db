/* Single and double precision: arithmetic, mixed precision (float promoted to
 * double and back), square roots, comparisons, and conversions between floats,
 * doubles and 32- and 64-bit integers (libgcc for the 64-bit ones). */
#include "sh4test.h"

static volatile float g_f[] = {1.0f, -2.5f, 3.14159274f, 1e-3f, 65504.0f, -0.0f, 1e20f, 7.0f};
static volatile double g_d[] = {1.0, -2.5, 3.141592653589793, 1e-300, 1e300, -0.0, 123456789.125, 0.1};

int main(void)
{
    for (int i = 0; i < 8; ++i) {
        float a = g_f[i], b = g_f[(i + 3) % 8];
        out_f32(a + b);
        out_f32(a - b);
        out_f32(a * b);
        out_f32(b != 0.0f ? a / b : a);
        out_f32(__builtin_sqrtf(a < 0.0f ? -a : a));
        out_i32(a < b);
        out_i32(a == b);
    }
    for (int i = 0; i < 8; ++i) {
        double a = g_d[i], b = g_d[(i + 5) % 8];
        out_f64(a + b);
        out_f64(a - b);
        out_f64(a * b);
        out_f64(b != 0.0 ? a / b : a);
        out_f64(__builtin_sqrt(a < 0.0 ? -a : a));
        out_i32(a > b);
    }
    /* Mixed precision: each step rounds where the C source says it does. */
    float f = 0.1f;
    double d = 0.1;
    for (int i = 0; i < 50; ++i) {
        f = (float)(f * 1.1 + 0.01);
        d = d * (double)(float)1.1 + f;
        f += (float)d * 1e-3f;
    }
    out_f32(f);
    out_f64(d);
    /* Which conversions are defined for each value is written down rather than
     * tested in floating point: Debian's gcc 12 for the SH-4 miscompiles the range
     * tests (qemu-sh4 agrees with the recompiled program, not with the host). */
    static const struct {
        double v;
        uint8_t i32, u32, u64;
    } conv[] = {{0.0, 1, 1, 1},           {0.5, 1, 1, 1},           {-0.5, 1, 1, 0},
                {1.9999, 1, 1, 1},        {-1.9999, 1, 0, 0},       {2147483647.0, 1, 1, 1},
                {-2147483648.0, 1, 0, 0}, {4294967295.0, 0, 1, 1},  {1e15, 0, 0, 1},
                {-1e15, 0, 0, 0},         {9.2e18, 0, 0, 1},        {123.456, 1, 1, 1}};
    for (unsigned i = 0; i < sizeof conv / sizeof conv[0]; ++i) {
        volatile double v = conv[i].v;
        if (conv[i].i32)
            out_i32((int32_t)v);
        if (conv[i].u32)
            out_u32((uint32_t)v);
        out_i64((int64_t)v);
        if (conv[i].u64)
            out_u64((uint64_t)v);
        out_f32((float)v);
    }
    static const int64_t ints[] = {0, 1, -1, 16777217, -16777217, 9007199254740993ll, INT64_MAX, INT64_MIN};
    for (unsigned i = 0; i < sizeof ints / sizeof ints[0]; ++i) {
        out_f32((float)ints[i]);
        out_f64((double)ints[i]);
        out_f32((float)(int32_t)ints[i]);
        out_f64((double)(uint32_t)ints[i]);
        out_f64((double)(uint64_t)ints[i]);
    }
    return 0;
}
