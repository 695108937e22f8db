/* sh4test.h: the output interface of the SH-4 test programs.
 *
 * A test program is plain C against this header: it prints its results one
 * line at a time and returns a code from main(), printed last as "exit N".
 * The same source is built for three back ends (see build): the recompiled
 * run (output through the kit's MMIO window), a freestanding Linux SH-4
 * executable for qemu-sh4, and the host (stdio) that gives the reference.
 * Floats are printed as their bit patterns so that no float formatting can
 * hide or invent a difference. Use fixed-width types only: long differs
 * between the SH-4 and the host. */
#ifndef SH4TEST_H
#define SH4TEST_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

void out_u32(uint32_t v);    /* one line, decimal */
void out_i32(int32_t v);     /* one line, decimal, '-' when negative */
void out_u64(uint64_t v);    /* one line, decimal */
void out_i64(int64_t v);     /* one line, decimal, '-' when negative */
void out_f32(float v);       /* one line: the 32 bits as 8 lower-case hex digits */
void out_f64(double v);      /* one line: the 64 bits as 16 lower-case hex digits */
void out_str(const char* s); /* one line, as is */

#ifdef __cplusplus
}
#endif

#endif
