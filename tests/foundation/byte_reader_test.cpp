/*
 * Exercises ByteView, which reads little-endian unsigned values at a 64-bit offset and gives an
 * empty optional for any read not wholly inside its bytes. It also covers ByteCursor, which reads
 * in sequence from a ByteView and, once a read or skip fails, returns 0 and stops moving. Offsets
 * near 2^32 and 2^64 check that the bounds arithmetic never wraps back into the buffer.
 */
#include "foundation/byte_reader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace {

using vk::ByteCursor;
using vk::ByteView;

constexpr uint64_t kMax = std::numeric_limits<uint64_t>::max();
// Plus four it wraps to 2 in 32-bit arithmetic, which would look inside the buffer.
constexpr uint64_t kWraps32 = 0xFFFFFFFEu;

// Heap bytes of the exact size, so a read past them is one the sanitizers see.
std::vector<uint8_t> six_bytes() {
    return {0x01, 0x02, 0x03, 0x04, 0x05, 0x06};
}

// Lets one case table drive all three read widths.
enum class Width { U8, U16, U32 };

std::optional<uint32_t> view_read(const ByteView& view, Width width, uint64_t offset) {
    switch (width) {
    case Width::U8:
        return view.u8(offset);
    case Width::U16:
        return view.u16(offset);
    case Width::U32:
        return view.u32(offset);
    }
    // Reached only for a value outside the three enumerators; cursor_read below does the same with
    // 0.
    return std::nullopt;
}

uint32_t cursor_read(ByteCursor& cursor, Width width) {
    switch (width) {
    case Width::U8:
        return cursor.u8();
    case Width::U16:
        return cursor.u16();
    case Width::U32:
        return cursor.u32();
    }
    return 0;
}

// Each width is tried at its last fitting offset and one past it, then at offsets where the end
// would wrap: kWraps32 in 32 bits, and kMax, where kMax + 1 wraps to 0 in 64.
TEST(ByteView, ReadsInsideAndRefusesOutside) {
    struct Case {
        Width width;
        uint64_t offset;
        std::optional<uint32_t> value;
    };
    const Case cases[] = {
        {Width::U8, 0, 0x01},
        {Width::U8, 5, 0x06},
        {Width::U8, 6, std::nullopt},
        {Width::U16, 0, 0x0201},
        {Width::U16, 4, 0x0605},
        {Width::U16, 5, std::nullopt},
        {Width::U32, 0, 0x04030201},
        {Width::U32, 2, 0x06050403},
        {Width::U32, 3, std::nullopt},
        {Width::U32, 6, std::nullopt},
        {Width::U32, kWraps32, std::nullopt},
        {Width::U16, kMax, std::nullopt},
        {Width::U8, kMax, std::nullopt},
    };
    const std::vector<uint8_t> bytes = six_bytes();
    const ByteView view(bytes);
    for (const Case& c : cases) {
        EXPECT_EQ(view_read(view, c.width, c.offset), c.value)
            << "width " << int(c.width) << " at " << c.offset;
    }
}

// A zero-length range at the end, (6, 0), is inside, but one past it, (7, 0), is not; the last
// cases overflow offset + count in 64 bits.
TEST(ByteView, RangesAreCheckedWithoutWrapping) {
    struct Case {
        uint64_t offset;
        uint64_t count;
        bool inside;
    };
    const Case cases[] = {
        {0, 6, true},     {6, 0, true},     {5, 1, true},
        {5, 2, false},    {7, 0, false},    {kWraps32, 4, false},
        {kMax, 2, false}, {2, kMax, false}, {kMax, kMax, false},
    };
    const std::vector<uint8_t> bytes = six_bytes();
    const ByteView view(bytes);
    for (const Case& c : cases) {
        EXPECT_EQ(view.has(c.offset, c.count), c.inside) << c.offset << " + " << c.count;
    }
}

// An empty text matches at the end offset 6; "\x02\x04" at 1 fails because byte 2 holds 0x03.
TEST(ByteView, MatchesOnlyWholeTextInside) {
    struct Case {
        uint64_t offset;
        std::string text;
        bool matches;
    };
    const Case cases[] = {
        {0, "\x01\x02", true},  {4, "\x05\x06", true}, {5, "\x06\x07", false},
        {1, "\x02\x04", false}, {kMax, "\x01", false}, {6, "", true},
    };
    const std::vector<uint8_t> bytes = six_bytes();
    const ByteView view(bytes);
    for (const Case& c : cases) {
        EXPECT_EQ(view.matches(c.offset, c.text), c.matches) << "at " << c.offset;
    }
}

// Bytes from a std::string are read as unsigned, so 0xFF stays 0xFF in the result instead of
// widening as a negative char.
TEST(ByteView, TextBytesReadUnsigned) {
    const std::string text("\xFF\x80\x7F\xFE", 4);
    const ByteView view(text);
    EXPECT_EQ(view.size(), 4u);
    EXPECT_EQ(view.u16(0), 0x80FF);
    EXPECT_EQ(view.u32(0), 0xFE7F80FFu);
}

// A failed read returns 0 and leaves the position where it was, and every later read fails too. In
// the fourth case the second u32 finds only two bytes after position 4, so the u16 that would fit
// there still returns 0.
TEST(ByteCursor, ReadsInSequenceAndStaysFailed) {
    struct Step {
        Width width;
        uint32_t value;
    };
    struct Case {
        const char* what;
        uint64_t start;
        std::vector<Step> steps;
        bool ok;
        uint64_t end;
    };
    const Case cases[] = {
        {"every field in order",
         0,
         {{Width::U8, 0x01}, {Width::U16, 0x0302}, {Width::U16, 0x0504}, {Width::U8, 0x06}},
         true,
         6},
        {"a read ending exactly at the end", 2, {{Width::U32, 0x06050403}}, true, 6},
        {"one byte past the end", 3, {{Width::U32, 0}}, false, 3},
        {"a read that would fit after a failed one",
         0,
         {{Width::U32, 0x04030201}, {Width::U32, 0}, {Width::U16, 0}, {Width::U8, 0}},
         false,
         4},
        {"a start that wraps in 32 bits",
         kWraps32,
         {{Width::U32, 0}, {Width::U8, 0}},
         false,
         kWraps32},
        {"a start past the end", 7, {{Width::U8, 0}}, false, 7},
    };
    const std::vector<uint8_t> bytes = six_bytes();
    for (const Case& c : cases) {
        ByteCursor cursor(ByteView(bytes), c.start);
        for (const Step& step : c.steps) {
            EXPECT_EQ(cursor_read(cursor, step.width), step.value) << c.what;
        }
        EXPECT_EQ(cursor.ok(), c.ok) << c.what;
        EXPECT_EQ(cursor.failed(), !c.ok) << c.what;
        EXPECT_EQ(cursor.position(), c.end) << c.what;
    }
}

// skip follows the read rules: skipping kMax fails without moving, and a skip after a failure does
// nothing even when it would fit.
TEST(ByteCursor, SkipPastTheEndFailsLikeARead) {
    const std::vector<uint8_t> bytes = six_bytes();
    ByteCursor cursor{ByteView(bytes)};
    cursor.skip(4);
    EXPECT_EQ(cursor.u16(), 0x0605);
    EXPECT_TRUE(cursor.ok());

    ByteCursor past{ByteView(bytes)};
    past.skip(kMax);
    EXPECT_TRUE(past.failed());
    EXPECT_EQ(past.u8(), 0);
    EXPECT_EQ(past.position(), 0u);

    ByteCursor failed{ByteView(bytes), 4};
    EXPECT_EQ(failed.u32(), 0u);
    failed.skip(1); // would fit, but the cursor has already failed
    EXPECT_TRUE(failed.failed());
    EXPECT_EQ(failed.position(), 4u);
}

} // namespace
