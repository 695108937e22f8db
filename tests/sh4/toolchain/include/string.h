/* string.h of the freestanding SH-4 test environment: only what support.S
 * implements, so a program that needs more fails to link instead of
 * picking up a host library by accident. */
#ifndef SH4TEST_STRING_H
#define SH4TEST_STRING_H

#include <stddef.h>

void* memcpy(void* dst, const void* src, size_t n);
void* memmove(void* dst, const void* src, size_t n);
void* memset(void* dst, int c, size_t n);
int memcmp(const void* a, const void* b, size_t n);
size_t strlen(const char* s);
int strcmp(const char* a, const char* b);

#endif
