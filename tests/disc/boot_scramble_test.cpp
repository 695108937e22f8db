#include "disc/boot_scramble.h"

#include "tests/disc/disc_fixture.h"
#include "tools/mkdisc/boot_scramble.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>

namespace {

// Sizes on both sides of every place where the chunking changes: the 32-byte slice, the
// halving chunk sizes and the 2 MiB chunk, and sums of several of them.
const size_t kSizes[] = {
    0,        1,        31,       32,       33,       63,       64,
    95,       96,       97,       127,      128,      4095,     4096,
    4097,     0xFFFFF,  0x100000, 0x100020, 0x1FFFDF, 0x1FFFE0, 0x1FFFFF,
    0x200000, 0x200001, 0x200020, 0x20001F, 0x3FFFFF, 0x400000, 0x400000 + 0x100000 + 96 + 7};

TEST(BootScramble, DescrambleUndoesTheScrambleAtEveryBoundary) {
    for (const size_t size : kSizes) {
        const std::vector<uint8_t> plain = vk::test::pattern_bytes(size, uint32_t(size));
        const std::vector<uint8_t> scrambled = mkdisc::scramble_boot_file(plain);
        ASSERT_EQ(scrambled.size(), size);
        EXPECT_EQ(vk::descramble_boot_file(scrambled), plain) << size;
        if (size >= 128) {
            EXPECT_NE(scrambled, plain) << size;
        }
    }
}

TEST(BootScramble, ShortInputsAndTwoSliceChunksStayInPlace) {
    // Under 32 bytes there is no slice; in a chunk of two slices the only draw for i = 1
    // gives x = (v * 1) >> 16 = 0, which leaves both slices where they are. 96 bytes are
    // such a chunk and then a chunk of one slice.
    for (const size_t size : {0, 1, 31, 32, 64, 96}) {
        const std::vector<uint8_t> bytes = vk::test::pattern_bytes(size, 9);
        EXPECT_EQ(vk::descramble_boot_file(bytes), bytes) << size;
    }
}

TEST(BootScramble, SlicesMoveOnlyInsideTheirChunk) {
    // 3 MiB + 40 bytes: a 2 MiB chunk, a 1 MiB chunk, a 32-byte chunk and an 8-byte tail.
    // Each 32-byte slice is numbered by its first 4 bytes, so the output shows where it
    // went.
    const size_t size = 0x300000 + 40;
    std::vector<uint8_t> in(size, 0xEE);
    for (uint32_t s = 0; s < size / 32; ++s) {
        std::memcpy(&in[size_t(s) * 32], &s, 4);
    }
    const std::vector<uint8_t> out = vk::descramble_boot_file(in);
    std::set<uint32_t> firstChunk, secondChunk;
    for (uint32_t s = 0; s < size / 32; ++s) {
        uint32_t from = 0;
        std::memcpy(&from, &out[size_t(s) * 32], 4);
        if (s < 0x10000) {
            ASSERT_LT(from, 0x10000u);
            firstChunk.insert(from);
        } else if (s < 0x18000) {
            ASSERT_GE(from, 0x10000u);
            ASSERT_LT(from, 0x18000u);
            secondChunk.insert(from);
        } else {
            EXPECT_EQ(from, s);
        }
    }
    EXPECT_EQ(firstChunk.size(), 0x10000u);
    EXPECT_EQ(secondChunk.size(), 0x8000u);
    EXPECT_EQ(std::vector<uint8_t>(out.end() - 8, out.end()), std::vector<uint8_t>(8, 0xEE));
}

} // namespace
