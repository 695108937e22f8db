// Our deflate stream read back by zlib: the pixels come out as they went in, for flat
// areas, noise and the longest matches and distances.
#include "tests/ui/png_writer.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <random>

namespace vk::uitest {
namespace {

// uncompress gets a buffer of size bytes and any result other than Z_OK fails the test; length
// comes back as the bytes actually produced, so the output is trimmed to them.
std::string inflate_all(const std::string& z, size_t size) {
    std::string out(size, '\0');
    uLongf length = static_cast<uLongf>(size);
    int rc = uncompress(reinterpret_cast<Bytef*>(out.data()), &length,
                        reinterpret_cast<const Bytef*>(z.data()), static_cast<uLong>(z.size()));
    EXPECT_EQ(rc, Z_OK);
    out.resize(length);
    return out;
}

TEST(PngInflate, ZlibReadsBackWhatWeWrote) {
    std::mt19937 random(7);
    std::string noise(70000, '\0');
    for (char& c : noise)
        c = static_cast<char>(random());
    std::string rows;
    for (int r = 0; r < 400; ++r) // repeats 33 KB apart: just past the window
        rows += std::string(33000, static_cast<char>(r % 3)) + noise.substr(r * 10, 50);
    std::string pattern;
    for (int i = 0; i < 100000; ++i)
        pattern += static_cast<char>("abcab"[i % 5]);
    // The inputs cover an empty stream, inputs shorter than a three-byte match, long runs at
    // distance one, noise that stays mostly literal, and a five-byte period that matches at
    // distance 5.
    for (const std::string& data : {std::string(), std::string("a"), std::string("abc"),
                                    std::string(1000, 'x'), noise, rows, pattern}) {
        std::string z = zlib_compress(data);
        // One byte more than the input gives room for a decoded stream that runs one byte long to
        // show up as a mismatch instead of only as a buffer error.
        EXPECT_EQ(inflate_all(z, data.size() + 1), data) << data.size();
    }
}

TEST(PngInflate, PictureRowsComeBackWithTheirFilterBytes) {
    const int w = 7, h = 4;
    std::vector<uint8_t> rgb(w * h * 3);
    for (size_t i = 0; i < rgb.size(); ++i)
        rgb[i] = static_cast<uint8_t>(i % 11 * 23);
    std::string png = encode_png(w, h, rgb);
    size_t idat = png.find("IDAT");
    ASSERT_NE(idat, std::string::npos);
    // The two bytes before the type are the low half of the big-endian chunk length, enough for
    // the compressed form of this small picture.
    uint32_t length = static_cast<uint8_t>(png[idat - 1]) | static_cast<uint8_t>(png[idat - 2])
                                                                << 8;
    // The raw data is 4 rows of 1 filter byte plus 7 * 3 pixel bytes, 88 bytes in all; the extra
    // byte of room catches output that runs long.
    std::string raw = inflate_all(png.substr(idat + 4, length), h * (w * 3 + 1) + 1);
    ASSERT_EQ(raw.size(), static_cast<size_t>(h * (w * 3 + 1)));
    for (int y = 0; y < h; ++y) {
        EXPECT_EQ(raw[y * (w * 3 + 1)], '\0');
        EXPECT_EQ(raw.substr(y * (w * 3 + 1) + 1, w * 3),
                  std::string(reinterpret_cast<const char*>(rgb.data()) + y * w * 3, w * 3));
    }
}

} // namespace
} // namespace vk::uitest
