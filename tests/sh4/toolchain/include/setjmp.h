/* setjmp.h of the freestanding SH-4 test environment (support.S).
 * A jmp_buf holds r8-r15, PR, FPSCR and fr12-fr15: the registers the SH-4
 * calling convention asks a callee to preserve. */
#ifndef SH4TEST_SETJMP_H
#define SH4TEST_SETJMP_H

typedef unsigned int jmp_buf[16];

int setjmp(jmp_buf env);
void longjmp(jmp_buf env, int val) __attribute__((noreturn));

#endif
