/* Benchmark: single-precision matrix multiply, 96x96, repeated. */
#include "sh4test.h"

#define N 96
static float g_a[N][N], g_b[N][N], g_c[N][N];

int main(void)
{
    for (int i = 0; i < N; ++i)
        for (int j = 0; j < N; ++j) {
            /* The inputs come from fixed formulas, so every run multiplies the same matrices and
               prints the same check value. */
            g_a[i][j] = (float)((i * 7 + j * 3) % 17) * 0.125f - 1.0f;
            g_b[i][j] = (float)((i * 5 + j * 11) % 13) * 0.25f - 1.5f;
        }
    float check = 0.0f;
    for (int round = 0; round < 40; ++round) {
        for (int i = 0; i < N; ++i)
            for (int j = 0; j < N; ++j) {
                float sum = 0.0f;
                for (int k = 0; k < N; ++k)
                    sum += g_a[i][k] * g_b[k][j];
                g_c[i][j] = sum;
            }
        /* Each round samples one entry of the product and then raises one diagonal entry of g_a.
           The next round therefore multiplies a different matrix. */
        check += g_c[round % N][(round * 7) % N];
        g_a[round % N][round % N] += 0.5f;
    }
    out_f32(check);
    return 0;
}
