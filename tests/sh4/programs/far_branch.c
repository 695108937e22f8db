#include "sh4test.h"
volatile uint32_t v;
#define S1 v = v * 3u + 1u;
#define S8 S1 S1 S1 S1 S1 S1 S1 S1
#define S64 S8 S8 S8 S8 S8 S8 S8 S8
int main(void) { v = 3; if (v > 5u) { S64 S64 S64 S64 S64 S64 } out_u32(v); return 0; }
