/* Benchmark: table-driven CRC-32 over a 1 MiB buffer, forty times. */
#include "sh4test.h"

static uint32_t g_table[256];
static uint8_t g_data[1 << 20];

int main(void)
{
    /* Builds the 256-entry table by shifting each byte value eight times. The constant is xored in
       whenever the bit shifted out is 1. */
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t c = i;
        for (int k = 0; k < 8; ++k)
            c = c & 1u ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        g_table[i] = c;
    }
    uint32_t s = 0x9E3779B9u;
    for (uint32_t i = 0; i < sizeof g_data; ++i) {
        s = s * 1664525u + 1013904223u;
        g_data[i] = (uint8_t)(s >> 24);
    }
    uint32_t total = 0;
    for (int round = 0; round < 40; ++round) {
        /* Each round mixes its number into the starting value, so the value printed by out_u32
           depends on all forty rounds. */
        uint32_t crc = 0xFFFFFFFFu ^ (uint32_t)round;
        for (uint32_t i = 0; i < sizeof g_data; ++i)
            crc = g_table[(crc ^ g_data[i]) & 0xFFu] ^ (crc >> 8);
        total ^= crc;
    }
    out_u32(total);
    return 0;
}
