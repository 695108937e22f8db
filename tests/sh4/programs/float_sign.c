/* gcc negates a float with fneg while the FPU is in double mode: after a call
 * it runs in the default (double) mode, and fneg/fabs only touch the sign bit of
 * the one register named, an odd one included. */
#include "sh4test.h"

volatile float g;
volatile float h;

__attribute__((noinline)) static float add(float a, float b) { return a + b; }

__attribute__((noinline)) static float magnitude(float a) { return __builtin_fabsf(a); }

int main(void) {
    g = 1.5f;
    h = -(add(g, 2.25f));
    out_f32(h);
    h = -magnitude(add(g, -4.0f));
    out_f32(h);
    h = __builtin_fabsf(add(g, -4.0f));
    out_f32(h);
    return 0;
}
