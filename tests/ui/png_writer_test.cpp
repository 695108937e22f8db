/*
 * Checks the encoder's parts against known checksum values, walks a PNG chunk by chunk to check
 * lengths, CRCs, header fields and chunk order, and checks size rejection, the zlib header and
 * trailer of a flat picture, and blank detection.
 */
#include "tests/ui/png_writer.h"

#include <gtest/gtest.h>

namespace vk::uitest {
namespace {

// Reads four bytes at at as a big-endian number, the order PNG and zlib use for lengths and
// checksums.
uint32_t be32(const std::string& s, size_t at) {
    return static_cast<uint32_t>(static_cast<uint8_t>(s[at])) << 24 |
           static_cast<uint32_t>(static_cast<uint8_t>(s[at + 1])) << 16 |
           static_cast<uint32_t>(static_cast<uint8_t>(s[at + 2])) << 8 |
           static_cast<uint8_t>(s[at + 3]);
}

TEST(PngChecksums, KnownValues) {
    EXPECT_EQ(crc32(""), 0u);
    EXPECT_EQ(crc32("123456789"), 0xCBF43926u);
    EXPECT_EQ(crc32("IEND"), 0xAE426082u);
    EXPECT_EQ(adler32(""), 1u);
    EXPECT_EQ(adler32("Wikipedia"), 0x11E60398u);
    // Sums that pass the modulus many times over.
    EXPECT_EQ(adler32(std::string(100000, '\xFF')), 0x149A302Cu);
}

TEST(PngEncode, ChunksAreWellFormedWithTheirChecksums) {
    std::vector<uint8_t> rgb(5 * 3 * 3);
    for (size_t i = 0; i < rgb.size(); ++i)
        rgb[i] = static_cast<uint8_t>(i * 7);
    std::string png = encode_png(5, 3, rgb);
    ASSERT_EQ(png.compare(0, 8, "\x89PNG\r\n\x1a\n"), 0);
    size_t at = 8;
    std::vector<std::string> types;
    // Each chunk takes 12 bytes besides its data: length, type and CRC; the walk must land exactly
    // on the end of the file.
    while (at + 12 <= png.size()) {
        uint32_t length = be32(png, at);
        std::string type = png.substr(at + 4, 4);
        ASSERT_LE(at + 12 + length, png.size());
        EXPECT_EQ(crc32(png.substr(at + 4, 4 + length)), be32(png, at + 8 + length)) << type;
        if (type == "IHDR") {
            EXPECT_EQ(be32(png, at + 8), 5u);
            EXPECT_EQ(be32(png, at + 12), 3u);
            EXPECT_EQ(png.substr(at + 16, 5), std::string("\x08\x02\x00\x00\x00", 5));
        }
        types.push_back(type);
        at += 12 + length;
    }
    EXPECT_EQ(at, png.size());
    EXPECT_EQ(types, (std::vector<std::string>{"IHDR", "IDAT", "IEND"}));
}

TEST(PngEncode, RejectsAPixelCountThatDoesNotFit) {
    EXPECT_THROW(encode_png(4, 4, std::vector<uint8_t>(4 * 4 * 3 - 1)), std::invalid_argument);
    EXPECT_THROW(encode_png(0, 4, {}), std::invalid_argument);
}

TEST(PngCompress, FlatPicturesShrinkAndTheStreamEndsWithItsAdler) {
    std::string flat(960 * 3 * 200, '\xF0');
    std::string z = zlib_compress(flat);
    // The 576000 flat bytes must shrink to under 11520.
    EXPECT_LT(z.size(), flat.size() / 50);
    EXPECT_EQ(static_cast<uint8_t>(z[0]), 0x78);
    EXPECT_EQ((static_cast<uint8_t>(z[0]) * 256 + static_cast<uint8_t>(z[1])) % 31, 0);
    EXPECT_EQ(be32(z, z.size() - 4), adler32(flat));
}

TEST(PngUniform, OneColourIsBlankAnyOtherPixelIsNot) {
    // Ten pixels of 200; one byte off in the last pixel alone breaks uniformity, and an empty
    // picture counts as uniform.
    std::vector<uint8_t> rgb(30, 200);
    EXPECT_TRUE(is_uniform(rgb));
    rgb[28] = 199; // the last pixel's green
    EXPECT_FALSE(is_uniform(rgb));
    EXPECT_TRUE(is_uniform({}));
}

} // namespace
} // namespace vk::uitest
