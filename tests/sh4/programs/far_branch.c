/* A branch past BRA's reach: the body of the if is over 4 KiB of code, so gcc
 * jumps over it with a 16-bit displacement loaded by mov.w and a braf (at -O0
 * through r13, saved around the jump). The branch must stay a jump inside main. */
#include "sh4test.h"

volatile uint32_t v;
#define S1 v = v * 3u + 1u;
#define S8 S1 S1 S1 S1 S1 S1 S1 S1
#define S64 S8 S8 S8 S8 S8 S8 S8 S8

int main(void) {
    v = 3;
    if (v > 5u) {
        S64 S64 S64 S64 S64 S64
    }
    out_u32(v);
    return 0;
}
