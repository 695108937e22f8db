/* Structs by value, arrays of structs, bit-fields, and the memory functions
 * (memcpy, memmove with overlap, memset, memcmp) on aligned and unaligned buffers. */
#include "sh4test.h"

#include <string.h>

/* Passes structs by value, reads and writes bit-fields and runs the memory functions over a
   300-byte buffer. Each step is reduced to printed values: fields of the moved point, bit-field
   values, and checksums after copies at odd offsets, overlapping moves in both directions and
   fills. */
struct point {
    int16_t x, y;
    uint8_t tag;
    int32_t weight;
};

struct flags {
    uint32_t a : 3;
    uint32_t b : 7;
    int32_t c : 5;
    uint32_t d : 17;
};

static struct point move(struct point p, int16_t dx, int16_t dy)
{
    p.x = (int16_t)(p.x + dx);
    p.y = (int16_t)(p.y + dy);
    p.weight *= 2;
    return p;
}

static uint32_t checksum(const uint8_t *p, uint32_t n)
{
    uint32_t s = 0;
    for (uint32_t i = 0; i < n; ++i)
        s = s * 131u + p[i];
    return s;
}

int main(void)
{
    struct point pts[8];
    for (int i = 0; i < 8; ++i) {
        pts[i].x = (int16_t)(i * 100 - 300);
        pts[i].y = (int16_t)(i * -77);
        pts[i].tag = (uint8_t)(i * 37);
        pts[i].weight = i * 1000 - 3500;
    }
    struct point p = pts[3];
    for (int i = 0; i < 5; ++i)
        p = move(p, (int16_t)(i * 3000), (int16_t)-i);
    out_i32(p.x);
    out_i32(p.y);
    out_u32(p.tag);
    out_i32(p.weight);

    struct flags f = {5, 100, -9, 99999};
    out_u32(f.a);
    out_u32(f.b);
    out_i32(f.c);
    out_u32(f.d);
    f.c = (int32_t)(f.c + 20);
    /* b is 7 bits wide, so 100 * 3 = 300 is stored modulo 128 as 44. */
    f.b = f.b * 3u;
    out_i32(f.c);
    out_u32(f.b);

    static uint8_t buf[300], copy[300];
    for (int i = 0; i < 300; ++i)
        buf[i] = (uint8_t)(i * 7 + 3);
    memcpy(copy, buf, sizeof buf);
    out_u32(checksum(copy, 300));
    memcpy(copy + 1, buf + 2, 101);
    out_u32(checksum(copy, 300));
    /* The destination lies above the overlapping source; the next memmove moves down instead. */
    memmove(copy + 10, copy, 200);
    out_u32(checksum(copy, 300));
    memmove(copy, copy + 5, 200);
    out_u32(checksum(copy, 300));
    memset(copy + 3, 0xA5, 77);
    memset(copy + 200, 0, 64);
    out_u32(checksum(copy, 300));
    out_i32(memcmp(buf, copy, 300) > 0);
    out_i32(memcmp(buf, buf, 300));
    struct point q;
    memcpy(&q, &pts[6], sizeof q);
    out_i32(q.weight + q.x);
    return 0;
}
