/* Every shift form: constant shifts (the SH-4's shll/shlr 1, 2, 8, 16 and their
 * combinations), variable shifts (shad/shld), arithmetic right shifts of negative
 * values, rotations. */
#include "sh4test.h"

/* Shifts x by a constant left, right logically and right arithmetically, printing each. The fixed
   counts below and the volatile loop count after them cover constant and run-time shift amounts. */
#define CONST_SHIFTS(x, n)                                                                 \
    do {                                                                                   \
        out_u32((uint32_t)(x) << (n));                                                     \
        out_u32((uint32_t)(x) >> (n));                                                     \
        out_i32((int32_t)(x) >> (n));                                                      \
    } while (0)

int main(void)
{
    volatile uint32_t v = 0x9ABCDEF1u;
    uint32_t x = v;
    CONST_SHIFTS(x, 1);
    CONST_SHIFTS(x, 2);
    CONST_SHIFTS(x, 3);
    CONST_SHIFTS(x, 5);
    CONST_SHIFTS(x, 7);
    CONST_SHIFTS(x, 8);
    CONST_SHIFTS(x, 9);
    CONST_SHIFTS(x, 12);
    CONST_SHIFTS(x, 15);
    CONST_SHIFTS(x, 16);
    CONST_SHIFTS(x, 17);
    CONST_SHIFTS(x, 23);
    CONST_SHIFTS(x, 24);
    CONST_SHIFTS(x, 30);
    CONST_SHIFTS(x, 31);
    /* A volatile count is unknown at compile time, so these are shifts by a run-time amount. */
    for (volatile int s = 0; s < 32; ++s) {
        out_u32(x << s);
        out_u32(x >> s);
        out_i32((int32_t)x >> s);
        out_i32((int32_t)(x >> 1) >> s);
        /* Rotates left by s; masking (32 - s) with 31 keeps the right shift below 32, so s = 0
           gives x | x = x. */
        out_u32((x << s) | (x >> ((32 - s) & 31)));
    }
    volatile int8_t b = -100;
    volatile int16_t h = -30000;
    /* b is promoted to int and shifted arithmetically: -100 >> 3 = -13, rounding toward minus
       infinity. */
    out_i32(b >> 3);
    out_i32(h >> 9);
    out_u32((uint32_t)(uint8_t)b << 20);
    return 0;
}
