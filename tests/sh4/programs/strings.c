/* Strings: length, comparison, reversal, number formatting and parsing, a word
 * count, built on the support routines and plain loops. */
#include "sh4test.h"

#include <string.h>

/* Reverses, counts words in, formats and parses short strings, printing the results. format writes
   digits backward and calls reverse to put them in order, so the two routines share one buffer
   pass. */
static void reverse(char *s)
{
    size_t n = strlen(s);
    for (size_t i = 0; i < n / 2; ++i) {
        char t = s[i];
        s[i] = s[n - 1 - i];
        s[n - 1 - i] = t;
    }
}

static char *format(char *out, int32_t v)
{
    char *p = out;
    /* Negating in unsigned arithmetic covers INT32_MIN: 0u - 0x80000000 is 0x80000000, which is
       2147483648. */
    uint32_t u = v < 0 ? 0u - (uint32_t)v : (uint32_t)v;
    /* The do-while always writes one digit, so 0 gives "0"; -7 builds "7-", which reverse turns
       into "-7". */
    do {
        *p++ = (char)('0' + u % 10u);
        u /= 10u;
    } while (u);
    if (v < 0)
        *p++ = '-';
    *p = 0;
    reverse(out);
    return out;
}

static int32_t parse(const char *s)
{
    int neg = *s == '-';
    s += neg;
    uint32_t v = 0;
    while (*s >= '0' && *s <= '9')
        v = v * 10u + (uint32_t)(*s++ - '0');
    return (int32_t)(neg ? 0u - v : v);
}

static uint32_t words(const char *s)
{
    uint32_t n = 0;
    int in = 0;
    for (; *s; ++s) {
        /* A word starts at each non-separator that follows a separator or the string start:
           "recompilado, em C++." counts 3. */
        int space = *s == ' ' || *s == ',' || *s == '.';
        if (!space && !in)
            ++n;
        in = !space;
    }
    return n;
}

int main(void)
{
    static const char *const texts[] = {"", "a", "Varnok", "recompilado, em C++.", "o rato roeu a roupa do rei"};
    char buf[64];
    for (unsigned i = 0; i < sizeof texts / sizeof texts[0]; ++i) {
        out_u32(strlen(texts[i]));
        out_u32(words(texts[i]));
        memcpy(buf, texts[i], strlen(texts[i]) + 1);
        reverse(buf);
        out_str(buf);
    }
    out_i32(strcmp("abc", "abd") < 0);
    out_i32(strcmp("abc", "abc"));
    out_i32(strcmp("b", "abc") > 0);
    out_i32(strcmp("ab", "abc") < 0);
    static const int32_t values[] = {0, 7, -7, 123456789, -2147483647 - 1, 2147483647};
    for (unsigned i = 0; i < sizeof values / sizeof values[0]; ++i) {
        out_str(format(buf, values[i]));
        out_i32(parse(buf));
    }
    return 0;
}
