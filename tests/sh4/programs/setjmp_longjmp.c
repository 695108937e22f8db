/* setjmp and longjmp (our SH-4 versions, listed under threads.setjmp and
 * threads.longjmp of the configuration): a jump out of a deep recursion, a jump
 * to a frame still on the stack from a callback, the value 0 turning into 1, and
 * several buffers in use. */
#include "sh4test.h"

#include <setjmp.h>

static jmp_buf g_outer, g_inner;
static volatile int32_t g_hits;

__attribute__((noinline)) static void dive(int32_t n, int32_t code)
{
    if (n == 0)
        longjmp(g_outer, code);
    dive(n - 1, code);
    ++g_hits; /* never reached */
}

__attribute__((noinline)) static int32_t guarded(int32_t n, int32_t code)
{
    volatile int32_t tries = 0;
    int32_t r = setjmp(g_outer);
    ++tries;
    if (r == 0)
        dive(n, code);
    return r * 100 + tries;
}

__attribute__((noinline)) static void callback(void (*f)(int32_t), int32_t v) { f(v); }
static void escape(int32_t v)
{
    if (v > 2)
        longjmp(g_inner, v);
}

int main(void)
{
    out_i32(guarded(5, 7));
    out_i32(guarded(1000, 3));
    out_i32(guarded(0, 0)); /* longjmp with 0 returns 1 */
    volatile int32_t round = 0;
    int32_t r = setjmp(g_inner);
    out_i32(r);
    ++round;
    if (round < 6)
        callback(escape, round);
    out_i32(round);
    out_i32(g_hits);
    return 0;
}
