/* Conversions between floats, doubles and 32- and 64-bit integers, signed and
 * unsigned (libgcc for the 64-bit ones), truncation and rounding. */
#include "sh4test.h"

int main(void)
{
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
