/* sh4test_out.c: the out_* functions of sh4test.h for the two SH-4 back
 * ends. Formats each line into a buffer and hands it to sh4test_write of
 * the back end (sh4test_mmio.c or sh4test_linux.c); no C library. */
#include "sh4test.h"
#include "sh4test_backend.h"

#include <string.h>

static void put_line(char *buf, uint32_t len)
{
    buf[len] = '\n';
    sh4test_write(buf, len + 1);
}

static uint32_t format_u64(char *buf, uint64_t v)
{
    char tmp[24];
    uint32_t n = 0, len = 0;
    do {
        tmp[n++] = (char)('0' + (uint32_t)(v % 10u));
        v /= 10u;
    } while (v != 0);
    while (n > 0)
        buf[len++] = tmp[--n];
    return len;
}

static uint32_t format_i64(char *buf, int64_t v)
{
    if (v < 0) {
        buf[0] = '-';
        /* Negate in unsigned arithmetic: INT64_MIN has no positive twin. */
        return 1 + format_u64(buf + 1, 0u - (uint64_t)v);
    }
    return format_u64(buf, (uint64_t)v);
}

static uint32_t format_hex(char *buf, uint64_t v, uint32_t digits)
{
    static const char kHex[] = "0123456789abcdef";
    for (uint32_t i = 0; i < digits; ++i)
        buf[i] = kHex[(v >> (4 * (digits - 1 - i))) & 15u];
    return digits;
}

void out_u32(uint32_t v)
{
    char buf[32];
    put_line(buf, format_u64(buf, v));
}

void out_i32(int32_t v)
{
    char buf[32];
    put_line(buf, format_i64(buf, v));
}

void out_u64(uint64_t v)
{
    char buf[32];
    put_line(buf, format_u64(buf, v));
}

void out_i64(int64_t v)
{
    char buf[32];
    put_line(buf, format_i64(buf, v));
}

void out_f32(float v)
{
    char buf[32];
    uint32_t bits;
    memcpy(&bits, &v, sizeof bits);
    put_line(buf, format_hex(buf, bits, 8));
}

void out_f64(double v)
{
    char buf[32];
    uint64_t bits;
    memcpy(&bits, &v, sizeof bits);
    put_line(buf, format_hex(buf, bits, 16));
}

void out_str(const char *s)
{
    sh4test_write(s, (uint32_t)strlen(s));
    sh4test_write("\n", 1);
}

void sh4test_exit(int code)
{
    char buf[32] = "exit ";
    put_line(buf, 5 + format_i64(buf + 5, code));
    sh4test_end(code);
}
