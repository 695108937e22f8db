/* sh4test_host.c: back end of the host reference build. The program's own
 * main is compiled as sh4test_main (build passes -Dmain=sh4test_main); this
 * main runs it and prints its result as the SH-4 crt0 does. */
#include "sh4test.h"

#include <inttypes.h>
#include <stdio.h>
#include <string.h>

int sh4test_main(void);

void out_u32(uint32_t v) { printf("%" PRIu32 "\n", v); }
void out_i32(int32_t v) { printf("%" PRId32 "\n", v); }
void out_u64(uint64_t v) { printf("%" PRIu64 "\n", v); }
void out_i64(int64_t v) { printf("%" PRId64 "\n", v); }

void out_f32(float v)
{
    uint32_t bits;
    memcpy(&bits, &v, sizeof bits);
    printf("%08" PRIx32 "\n", bits);
}

void out_f64(double v)
{
    uint64_t bits;
    memcpy(&bits, &v, sizeof bits);
    printf("%016" PRIx64 "\n", bits);
}

void out_str(const char *s) { printf("%s\n", s); }

int main(void)
{
    int code = sh4test_main();
    printf("exit %d\n", code);
    return 0;
}
