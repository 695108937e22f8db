/* sh4test_mmio.c: back end of the recompiled run. The kit's runtime maps a
 * small MMIO window at 0xBF000000 (P2, uncached, physical 0x1F000000):
 *   0xBF000000  8-bit write:  append the byte to the program's output
 *   0xBF000004 32-bit write:  end the program; the value is its exit code
 *   0xBF000008 32-bit read:   number of VBlanks so far
 *   0xBF00000C 32-bit write:  wait for the next VBlank (value ignored)
 *   0xBF000010 32-bit read:   real-time clock, seconds since 1970 (--rtc)
 * (kit/runtime/cpu/sh4_mmio.h describes the same window from the runtime's side.) */
#include "sh4test_backend.h"

#define SH4TEST_OUT (*(volatile uint8_t *)0xBF000000u)
#define SH4TEST_EXIT (*(volatile uint32_t *)0xBF000004u)

void sh4test_write(const char *data, uint32_t len)
{
    for (uint32_t i = 0; i < len; ++i)
        SH4TEST_OUT = (uint8_t)data[i];
}

void sh4test_end(int code)
{
    SH4TEST_EXIT = (uint32_t)code;
    for (;;) {
    }
}
