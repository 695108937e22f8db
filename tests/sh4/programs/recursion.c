/* Deep recursion: thousands of nested guest calls (each a host call in the
 * recompiled program), mutual recursion and a recursive algorithm with many calls. */
#include "sh4test.h"

__attribute__((noinline)) static uint32_t depth(uint32_t n, uint32_t acc)
{
    if (n == 0)
        return acc;
    uint32_t r = depth(n - 1, acc * 33u + n);
    return r ^ n;
}

static int is_odd(uint32_t n);
__attribute__((noinline)) static int is_even(uint32_t n) { return n == 0 ? 1 : is_odd(n - 1); }
__attribute__((noinline)) static int is_odd(uint32_t n) { return n == 0 ? 0 : is_even(n - 1); }

/* Binary recursion over a range: many short calls of varying depth. */
static uint32_t range_sum(uint32_t lo, uint32_t hi)
{
    if (hi - lo < 3) {
        uint32_t s = 0;
        for (uint32_t i = lo; i <= hi; ++i)
            s += i * i;
        return s;
    }
    uint32_t mid = lo + (hi - lo) / 2;
    return range_sum(lo, mid) ^ (range_sum(mid + 1, hi) * 3u);
}

static uint32_t fib(uint32_t n) { return n < 2 ? n : fib(n - 1) + fib(n - 2); }

int main(void)
{
    out_u32(depth(10, 1));
    out_u32(depth(5000, 7));
    out_u32(depth(30000, 3));
    out_i32(is_even(10001));
    out_i32(is_odd(20001));
    out_u32(range_sum(0, 1000));
    out_u32(range_sum(17, 40000));
    out_u32(fib(24));
    return 0;
}
