/* Analysis fixture: a program whose functions are reached in every way the
 * analysis knows: direct calls, tail calls, callbacks whose address only sits
 * in a literal pool, single pointers and tables of pointers in data, gcc
 * switch tables of halfword and byte entries, libgcc helpers, and one
 * function nothing reaches (found only by the prologue scan). */
#include <setjmp.h>
#include <stdint.h>
#include <string.h>

#include "sh4test.h"

#define NOINLINE __attribute__((noinline, noclone))

static volatile int32_t sink;

NOINLINE static int32_t twice(int32_t x) { return x * 2; }
NOINLINE static int32_t add3(int32_t x) { return x + 3; }
NOINLINE static int32_t neg(int32_t x) { return -x; }
NOINLINE static int32_t square(int32_t x) { return x * x; }
NOINLINE static int32_t halve(int32_t x) { return x / 2; }

/* A table of code pointers in .rodata. */
static int32_t (*const ops[])(int32_t) = {twice, add3, neg, square, halve};

/* Single pointers in initialised data. */
NOINLINE static int32_t lonely(int32_t x) { return x ^ 0x5A5A; }
int32_t (*volatile hook)(int32_t) = lonely;

/* A callback whose address is only a literal-pool constant of the caller. */
NOINLINE static int32_t cb_mix(int32_t a, int32_t b) { return a * 31 + b; }
NOINLINE static int32_t fold(const int32_t *v, int n, int32_t (*f)(int32_t, int32_t)) {
    int32_t acc = 0;
    for (int i = 0; i < n; i++)
        acc = f(acc, v[i]);
    return acc;
}

/* A tail call: gcc leaves through jmp. */
NOINLINE int32_t leaf_sum(int32_t a, int32_t b) { return a + b + sink; }
NOINLINE int32_t tail(int32_t a) { return leaf_sum(a, a + 1); }

/* A small switch. */
NOINLINE int32_t small_switch(int32_t x) {
    switch (x) {
    case 0: return 11;
    case 1: return sink + 22;
    case 2: return x * 7;
    case 3: return sink ^ 44;
    case 4: return 55 - sink;
    case 5: return 66;
    case 7: return sink * 99;
    default: return -1;
    }
}

/* A switch with tiny cases: gcc's byte-entry table, which the configuration
 * cannot describe (sh4cfg lists its cases as functions). */
NOINLINE int32_t tiny_switch(uint32_t x, int32_t y) {
    switch (x) {
    case 10: y += 3; break;
    case 11: y *= 5; break;
    case 12: y -= 8; break;
    case 13: y ^= 0x55; break;
    case 14: y = y / 3; break;
    case 15: y <<= 2; break;
    default: y = 0;
    }
    return y;
}

/* A big switch: cases far apart give a halfword-entry table. */
#define BODY(k)                                                                         \
    sink = k; sink = k * 3; sink = k + 5; sink = k * k; sink = k - 9; sink = k ^ 77;      \
    sink = k | 3; sink = k & 9; sink = k * 11; sink = k + k; sink = k * 13; sink = k + 100; \
    sink = k + 200; sink = k + 300; sink = k + 400; sink = k + 500; sink = k + 600
NOINLINE int32_t big_switch(uint32_t x) {
    switch (x) {
    case 3: BODY(1); break;
    case 4: BODY(2); break;
    case 5: BODY(3); break;
    case 6: BODY(4); break;
    case 7: BODY(5); break;
    case 9: BODY(6); break;
    case 10: BODY(7); break;
    case 11: BODY(8); break;
    default: return -1;
    }
    return sink;
}

/* Another halfword table, with a signed index. */
NOINLINE int32_t second_switch(int32_t x, int32_t y) {
    switch (x) {
    case -2: BODY(y); break;
    case -1: BODY(y + 1); break;
    case 0: BODY(y + 2); break;
    case 1: BODY(y + 3); break;
    case 2: BODY(y + 4); break;
    default: return 0;
    }
    return sink;
}

/* libgcc: 64-bit division and float conversion. */
NOINLINE uint64_t divmod64(uint64_t a, uint64_t b) { return a / b + a % b; }
NOINLINE int32_t fscale(int32_t x) { return (int32_t)((float)x * 1.5f); }

/* Recursion. */
NOINLINE uint32_t fib(uint32_t n) { return n < 2 ? n : fib(n - 1) + fib(n - 2); }

/* setjmp/longjmp of the support routines. */
static jmp_buf env;
NOINLINE static void jump_back(int v) { longjmp(env, v); }

/* Reached by nothing: the prologue scan's find. */
__attribute__((used, noinline)) static int32_t forgotten(int32_t a, int32_t b) {
    int32_t t = fold(&a, 1, cb_mix);
    return t + b * sink;
}

int main(void) {
    static const int32_t values[] = {3, 1, 4, 1, 5, 9, 2, 6};
    char buf[16];
    for (int i = 0; i < 5; i++)
        out_i32(ops[(i + sink) % 5](i + 7));
    out_i32(hook(1234));
    out_i32(fold(values, 8, cb_mix));
    out_i32(tail(40));
    for (int i = -3; i < 13; i++) {
        out_i32(small_switch(i));
        out_i32(big_switch((uint32_t)i));
        out_i32(second_switch(i, 3));
        out_i32(tiny_switch((uint32_t)i + 3, i));
    }
    out_u64(divmod64(0x123456789ABCDEFull, 1000003u));
    out_i32(fscale(77));
    out_u32(fib(15));
    memset(buf, 'a', sizeof buf - 1);
    buf[sizeof buf - 1] = 0;
    memcpy(buf + 1, "xyz", 4);
    out_str(buf);
    out_u32((uint32_t)strlen(buf));
    out_i32(strcmp(buf, "axyz") + memcmp(buf, "axy", 3));
    memmove(buf + 2, buf, 3);
    out_str(buf);
    int r = setjmp(env);
    if (r == 0)
        jump_back(7);
    out_i32(r);
    out_i64(-(int64_t)divmod64(99999999999ull, 7));
    out_f32(1.25f * (float)sink);
    out_f64(2.5 * (double)r);
    return 0;
}
