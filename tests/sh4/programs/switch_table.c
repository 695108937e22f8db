/* switch statements that gcc compiles to jump tables: dense cases with halfword
 * and byte offset tables, a large switch, a switch in a loop with fall-through and
 * defaults, and a switch whose cases return values. */
#include "sh4test.h"

/* Calls three switches with enough cases to be compiled as jump tables and prints what they
   return. small maps 0 to 5 to constants, and step picks one of seventeen operations by index,
   with a gap at 12. wide mixes fall-through, shared and default cases. main walks each switch
   across its whole range and past it, so the defaults run too. */
__attribute__((noinline)) static int32_t small(uint32_t k)
{
    switch (k) {
    case 0: return 11;
    case 1: return -3;
    case 2: return 250;
    case 3: return 7;
    case 4: return 42;
    case 5: return -99;
    default: return 0;
    }
}

/* No case 12: op 12, like 17, takes the default and returns a unchanged. Or-ing b with 1 keeps
   cases 14 and 15 from dividing by zero. */
__attribute__((noinline)) static uint32_t step(uint32_t op, uint32_t a, uint32_t b)
{
    switch (op) {
    case 0: return a + b;
    case 1: return a - b;
    case 2: return a * b;
    case 3: return a ^ b;
    case 4: return a & b;
    case 5: return a | b;
    case 6: return a << (b & 31);
    case 7: return a >> (b & 31);
    case 8: return (a << 3) + b;
    case 9: return a * 3 + b * 5;
    case 10: return ~a;
    case 11: return a + 1;
    case 13: return b - a;
    case 14: return a / (b | 1);
    case 15: return a % (b | 1);
    case 16: return (a >> 16) | (b << 16);
    default: return a;
    }
}

__attribute__((noinline)) static uint32_t wide(uint32_t k)
{
    uint32_t r = 1;
    switch (k) {
    /* With fall-through, k = 0 gives (1 + 5) * 3 = 18 and k = 3 gives 1000 - 999 = 1. */
    case 0: r += 5; /* fall through */
    case 1: r *= 3; break;
    case 2: r = 77; break;
    case 3: r = 1000; /* fall through */
    case 4: r -= 999; break;
    case 5: case 6: case 7: r = k * k; break;
    case 8: r = 8; break;
    case 9: r = 99; break;
    case 10: r = 0x100; break;
    case 11: r = 0x200; break;
    case 12: r = 0x300; break;
    case 13: r = 0x400; break;
    case 14: r = 0x500; break;
    case 15: r = 0x600; break;
    case 16: r = 0x700; break;
    case 17: r = 0x800; break;
    case 18: r = 0x900; break;
    case 19: r = 0xA00; break;
    case 20: r = 0xB00; break;
    case 21: r = 0xC00; break;
    case 22: r = 0xD00; break;
    case 23: r = 0xE00; break;
    case 24: r = 0xF00; break;
    case 25: r = 0x1000; break;
    case 26: r = 0x1100; break;
    case 27: r = 0x1200; break;
    case 28: r = 0x1300; break;
    case 29: r = 0x1400; break;
    case 30: r = 0x1500; break;
    case 31: r = 0x1600; break;
    case 32: r = 0x1700; break;
    case 33: r = 0x1800; break;
    default: r = 12345; break;
    }
    return r;
}

int main(void)
{
    for (uint32_t k = 0; k < 8; ++k)
        out_i32(small(k));
    uint32_t a = 1, b = 7;
    for (uint32_t i = 0; i < 400; ++i) {
        /* i % 18 runs 0 to 17, reaching both gaps; b follows its own linear congruential sequence. */
        a = step(i % 18, a, b);
        b = b * 1664525u + 1013904223u;
        if (i % 40 == 0)
            out_u32(a);
    }
    out_u32(a);
    /* k runs to 35, so 34 and 35 take the default, 12345. */
    for (uint32_t k = 0; k < 36; ++k)
        out_u32(wide(k));
    return 0;
}
