/* csmith.h for random programs of the csmith generator, built as SH-4 test
 * programs: what csmith's own runtime header gives them, without a C library.
 * Every running checksum is printed through out_u32, so the first value where
 * the recompiled run and the host part ways is visible, not only the last.
 * math.h beside it is ours too. The generator's safe arithmetic (safe_math.h) comes from its
 * runtime package; the build passes its folder with -I. */
#ifndef SH4TEST_CSMITH_H
#define SH4TEST_CSMITH_H

/* gcc's limits.h includes a C library's limits.h unless it has been read. */
#define _LIBC_LIMITS_H_
#include <float.h>
#include <limits.h>
#include <math.h>
#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include "sh4test.h"

/* Only a program asked to print every variable's name calls printf. */
#define printf(...) ((void)0)

#define STATIC static
#define LOG_INDEX
#define LOG_EXEC
#define UNDEFINED(val) (val)
#define FUNC_NAME(x) (safe_##x)
#include "safe_math.h"
#undef FUNC_NAME

#define INT_BIT (sizeof(int) * CHAR_BIT)
#define _CSMITH_BITFIELD(x) (((x) > INT_BIT) ? ((x) % INT_BIT) : (x))

static uint32_t crc32_tab[256];
static uint32_t crc32_context = 0xFFFFFFFFu;

static void crc32_gentab(void) {
    for (uint32_t i = 0; i < 256; i++) {
        uint32_t crc = i;
        for (int j = 0; j < 8; j++) {
            crc = (crc & 1) ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
        }
        crc32_tab[i] = crc;
    }
}

static void crc32_byte(uint8_t b) {
    crc32_context = ((crc32_context >> 8) & 0x00FFFFFFu) ^ crc32_tab[(crc32_context ^ b) & 0xFF];
}

static void crc32_8bytes(uint64_t val) {
    for (int k = 0; k < 64; k += 8) {
        crc32_byte((uint8_t)(val >> k));
    }
}

static void transparent_crc(uint64_t val, char* vname, int flag) {
    (void)vname;
    (void)flag;
    crc32_8bytes(val);
    out_u32(crc32_context ^ 0xFFFFFFFFu);
}

static void transparent_crc_bytes(char* ptr, int nbytes, char* vname, int flag) {
    (void)vname;
    (void)flag;
    for (int i = 0; i < nbytes; i++) {
        crc32_byte((uint8_t)ptr[i]);
    }
    out_u32(crc32_context ^ 0xFFFFFFFFu);
}

static void platform_main_begin(void) {}

static void platform_main_end(uint32_t crc, int flag) {
    (void)flag;
    out_u32(crc);
}

#endif
