/* The demo game: a small SH-4 program of ours that stands in for the real boot
 * executable. It prints a few lines of computed output, then runs a game loop
 * that waits for each VBlank and reports every second, until the runtime stops
 * it (--headless --vblanks N). Built twice (see build): the copy for disc 2
 * carries VK_DISC=2 and so different bytes.
 *
 * It talks to the runtime through the kit's MMIO window: output via sh4test.h,
 * VBlanks and the real-time clock directly. */
#include "sh4test.h"

#include <stdint.h>

#ifndef VK_DISC
#define VK_DISC 1
#endif

#define VBLANK_COUNT (*(volatile uint32_t *)0xBF000008u)
#define VBLANK_WAIT (*(volatile uint32_t *)0xBF00000Cu)
#define RTC_SECONDS (*(volatile uint32_t *)0xBF000010u)

static char *put_u32(char *p, uint32_t v, int width)
{
    char tmp[12];
    int n = 0;
    do {
        tmp[n++] = (char)('0' + v % 10u);
        v /= 10u;
    } while (v != 0);
    while (n < width)
        tmp[n++] = '0';
    while (n > 0)
        *p++ = tmp[--n];
    return p;
}

/* Days since 1970-01-01 to a civil date (proleptic Gregorian). */
static void civil(uint32_t days, uint32_t *y, uint32_t *m, uint32_t *d)
{
    uint32_t z = days + 719468u;
    uint32_t era = z / 146097u;
    uint32_t doe = z - era * 146097u;
    uint32_t yoe = (doe - doe / 1460u + doe / 36524u - doe / 146096u) / 365u;
    uint32_t doy = doe - (365u * yoe + yoe / 4u - yoe / 100u);
    uint32_t mp = (5u * doy + 2u) / 153u;
    *d = doy - (153u * mp + 2u) / 5u + 1u;
    *m = mp < 10u ? mp + 3u : mp - 9u;
    *y = yoe + era * 400u + (*m <= 2u);
}

static void print_clock(uint32_t t)
{
    char line[40] = "relogio: ";
    char *p = line + 9;
    uint32_t y, m, d, s = t % 86400u;
    civil(t / 86400u, &y, &m, &d);
    p = put_u32(p, y, 4);
    *p++ = '-';
    p = put_u32(p, m, 2);
    *p++ = '-';
    p = put_u32(p, d, 2);
    *p++ = ' ';
    p = put_u32(p, s / 3600u, 2);
    *p++ = ':';
    p = put_u32(p, s / 60u % 60u, 2);
    *p++ = ':';
    p = put_u32(p, s % 60u, 2);
    *p = 0;
    out_str(line);
}

static uint32_t primes_below(uint32_t limit)
{
    static uint8_t sieve[10000];
    uint32_t count = 0;
    for (uint32_t i = 2; i < limit; ++i) {
        if (sieve[i])
            continue;
        ++count;
        for (uint32_t j = i * i; j < limit; j += i)
            sieve[j] = 1;
    }
    return count;
}

int main(void)
{
    out_str(VK_DISC == 2 ? "Varnok demo (disco 2)" : "Varnok demo (disco 1)");
    print_clock(RTC_SECONDS);
    out_u32(primes_below(10000));
    uint64_t fib[2] = {0, 1};
    for (int i = 0; i < 90; ++i) {
        uint64_t next = fib[0] + fib[1];
        fib[0] = fib[1];
        fib[1] = next;
    }
    out_u64(fib[0]);
    float x = 1.0f;
    for (int i = 0; i < 10; ++i)
        x = x * 0.5f + 1.0f;
    out_f32(x);

    for (uint32_t frame = 1;; ++frame) {
        VBLANK_WAIT = 0;
        if (frame % 60u == 0) {
            char line[32] = "segundo ";
            char *p = put_u32(line + 8, frame / 60u, 1);
            *p = 0;
            out_str(line);
        }
    }
}
