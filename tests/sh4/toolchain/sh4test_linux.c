/* sh4test_linux.c: back end of the freestanding Linux SH-4 build run by
 * qemu-sh4. System calls go through trapa #0x17 with the number in r3 and
 * the arguments in r4-r6; the result comes back in r0. */
#include "sh4test_backend.h"

enum { kSysExitGroup = 252, kSysWrite = 4 };

static int32_t syscall3(int32_t nr, int32_t a, int32_t b, int32_t c)
{
    register int32_t r3 __asm__("r3") = nr;
    register int32_t r4 __asm__("r4") = a;
    register int32_t r5 __asm__("r5") = b;
    register int32_t r6 __asm__("r6") = c;
    register int32_t r0 __asm__("r0");
    __asm__ volatile("trapa #0x17"
                     : "=r"(r0)
                     : "r"(r3), "r"(r4), "r"(r5), "r"(r6)
                     : "memory", "t");
    return r0;
}

void sh4test_write(const char *data, uint32_t len)
{
    while (len > 0) {
        int32_t done = syscall3(kSysWrite, 1, (int32_t)(uintptr_t)data, (int32_t)len);
        if (done <= 0)
            sh4test_end(125);
        data += done;
        len -= (uint32_t)done;
    }
}

void sh4test_end(int code)
{
    for (;;)
        syscall3(kSysExitGroup, code, 0, 0);
}
