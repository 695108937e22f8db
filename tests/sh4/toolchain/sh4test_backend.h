/* sh4test_backend.h: what an SH-4 back end of sh4test.h provides to the
 * shared formatting in sh4test_out.c, and the exit hook crt0 calls. */
#ifndef SH4TEST_BACKEND_H
#define SH4TEST_BACKEND_H

#include <stdint.h>

void sh4test_write(const char* data, uint32_t len);
void sh4test_end(int code) __attribute__((noreturn));
void sh4test_exit(int code) __attribute__((noreturn));

#endif
