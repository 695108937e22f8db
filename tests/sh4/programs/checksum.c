/* A long computation that prints thousands of values: a table-driven CRC-32 over a
 * generated buffer, printed as it goes, and a final digest of a pseudo-random walk. */
#include "sh4test.h"

static uint32_t g_table[256];
static uint8_t g_data[1 << 16];

int main(void)
{
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t c = i;
        for (int k = 0; k < 8; ++k)
            c = c & 1u ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        g_table[i] = c;
    }
    uint32_t s = 0x2545F491u;
    for (uint32_t i = 0; i < sizeof g_data; ++i) {
        s ^= s << 13;
        s ^= s >> 17;
        s ^= s << 5;
        g_data[i] = (uint8_t)s;
    }
    uint32_t crc = 0xFFFFFFFFu;
    for (uint32_t i = 0; i < sizeof g_data; ++i) {
        crc = g_table[(crc ^ g_data[i]) & 0xFFu] ^ (crc >> 8);
        if ((i & 31u) == 31u)
            out_u32(crc ^ 0xFFFFFFFFu);
    }
    out_u32(crc ^ 0xFFFFFFFFu);
    int32_t x = 0, y = 0;
    uint64_t walk = 0;
    for (uint32_t i = 0; i < 200000; ++i) {
        s ^= s << 13;
        s ^= s >> 17;
        s ^= s << 5;
        switch (s & 3u) {
        case 0: ++x; break;
        case 1: --x; break;
        case 2: ++y; break;
        default: --y; break;
        }
        walk = walk * 6364136223846793005ull + (uint64_t)(uint32_t)(x * 31 + y);
    }
    out_i32(x);
    out_i32(y);
    out_u64(walk);
    return 0;
}
