/*
 * Tests Image's address model: a file at base, plus relocated regions that copy ranges of file
 * bytes to other addresses. contains and inMain check address ranges, including lengths that
 * overflow. read16 prefers relocated bytes over file bytes, resolve maps aliases of an address to
 * the address the image holds, and the name helpers format addresses as identifiers.
 */
#include "recomp/image.h"

#include <gtest/gtest.h>

namespace vk::recomp {
namespace {

// Each file byte equals its offset, so the value read16 returns shows which offsets supplied it.
Image sample() {
    Image image;
    image.base = 0x8C010000;
    for (int k = 0; k < 0x40; ++k) {
        image.bytes.push_back(uint8_t(k));
    }
    // 16 bytes of the file, from offset 0x20, appear at 0x8C200000 and also over the
    // file's own first 4 bytes.
    image.relocated.push_back({0x8C200000, 0x8C010020, 0x10});
    image.relocated.push_back({0x8C010000, 0x8C010030, 4});
    return image;
}

TEST(ImageTest, Contains) {
    const Image image = sample();
    struct Case {
        uint32_t address, length;
        bool inside;
    };
    // A zero length at the base counts as inside. 0x8C010010 + 0xFFFFFFF8 wraps to 0x8C010008, and
    // such a wrapping range must be reported outside.
    const Case cases[] = {
        {0x8C010000, 2, true},           {0x8C01003E, 2, true},  {0x8C01003F, 2, false},
        {0x8C010040, 1, false},          {0x8C00FFFF, 2, false}, {0x8C200000, 16, true},
        {0x8C20000E, 2, true},           {0x8C20000F, 2, false}, {0x8C1FFFFE, 4, false},
        {0xFFFFFFFF, 2, false},          {0x8C010000, 0, true},  {0x8C010010, 0xFFFFFFF8, false},
        {0x8C200000, 0xFFFFFFFF, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(image.contains(c.address, c.length), c.inside)
            << std::hex << c.address << "+" << c.length;
    }
    EXPECT_TRUE(image.inMain(0x8C010000, 0x40));
    EXPECT_FALSE(image.inMain(0x8C200000, 2));
}

TEST(ImageTest, RelocatedBytesTakePrecedence) {
    const Image image = sample();
    // read16 is little-endian: bytes 0x20 and 0x21 at 0x8C200000 read as 0x2120.
    EXPECT_EQ(image.read16(0x8C200000), 0x2120);
    EXPECT_EQ(image.read16(0x8C20000E), 0x2F2E);
    EXPECT_EQ(image.read16(0x8C010000), 0x3130); // the region over the file's start
    EXPECT_EQ(image.read16(0x8C010004), 0x0504);
    EXPECT_EQ(image.read16(0x8C010003), 0x0433); // one byte from each source
}

TEST(ImageTest, ResolveAliasesOfOneLocation) {
    const Image image = sample();
    // Each of these four high-bit prefixes resolves to the 0x8C form. 0xE... and addresses outside
    // the file and regions give 0.
    for (uint32_t region : {0x80000000u, 0x00000000u, 0xA0000000u, 0x60000000u}) {
        EXPECT_EQ(image.resolve(0x0C010010 | region), 0x8C010010u) << std::hex << region;
        EXPECT_EQ(image.resolve(0x0C200004 | region), 0x8C200004u) << std::hex << region;
    }
    EXPECT_EQ(image.resolve(0xEC010010), 0u);
    EXPECT_EQ(image.resolve(0xE0000000), 0u);
    EXPECT_EQ(image.resolve(0x8C010040), 0u); // one past the end of the file
    EXPECT_EQ(image.resolve(0x8C00FFFE), 0u);
    EXPECT_EQ(image.resolve(0x8C200010), 0u);
}

TEST(ImageTest, NameFormats) {
    // Hex is uppercase and padded to eight digits, so 5 becomes 0x00000005u.
    EXPECT_EQ(function_name(0x8C09E904), "f_8C09E904");
    EXPECT_EQ(hex_literal(0x8C09E904), "0x8C09E904u");
    EXPECT_EQ(label_name(0x8C09E904), "L_8C09E904");
    EXPECT_EQ(hex_literal(5), "0x00000005u");
    EXPECT_EQ(function_name(0xFFFFFFFF), "f_FFFFFFFF");
}

} // namespace
} // namespace vk::recomp
