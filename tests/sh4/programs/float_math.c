/* Single and double precision: arithmetic, mixed precision (float promoted to
 * double and back), square roots and comparisons. */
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
    return 0;
}
