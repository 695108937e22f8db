/*
 * Checks the pixel arithmetic of scale and place_path_row against worked cases.
 */
#include "gui/layout.h"

#include <gtest/gtest.h>

#include <climits>
#include <utility>

namespace vk::ui {
namespace {

// scale multiplies by dpi over 96 and rounds halves away from zero: 70 at 120 is 87.5, giving 88,
// and -1 at 144 is -1.5, giving -2. A dpi of 0 gives 0, a result too large for int gives -1, and
// INT_MIN gives -1 even at 96, while -INT_MAX passes through.
TEST(LayoutTest, ScaleRoundsLikeMulDiv) {
    struct Case {
        int value;
        int dpi;
        int expected;
    };
    const Case cases[] = {
        {12, 96, 12},
        {12, 144, 18},
        {640, 144, 960},
        {560, 144, 840},
        {70, 120, 88}, // 87.5
        {1, 144, 2},   // 1.5
        {3, 120, 4},   // 3.75
        {5, 120, 6},   // 6.25
        {-1, 144, -2},
        {-3, 120, -4},
        {-5, 120, -6},
        {0, 144, 0},
        {24, 0, 0},
        {100, 72, 75},
        {INT_MAX, 96, INT_MAX},
        {INT_MAX, 192, -1},
        {INT_MIN, 96, -1},
        {-INT_MAX, 96, -INT_MAX},
        {INT_MIN, 192, -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(scale(c.value, c.dpi), c.expected) << c.value << " at " << c.dpi;
    }
}

TEST(LayoutTest, APathRowPutsTheLabelAboveTheFieldAndTheButtonAtTheRightEnd) {
    struct Case {
        PathRowSizes sizes;
        int y;
        PathRow expected;
        int nextY;
    };
    // First case: label width 808 - 12 = 796, field width 796 - 96 - 4 = 696, button x 808 - 96 =
    // 712, field y 70 + 18 + 2 = 90 and next y 90 + 24 + 8 = 122. At 144 DPI the label height and
    // the gap under it become 27 and 3.
    const Case cases[] = {
        // The developer's row in an 820-wide client: 4 between field and button.
        {{12, 808, 96, 4, 24, 8, 96},
         70,
         {{12, 70, 796, 18}, {12, 90, 696, 24}, {712, 90, 96, 24}},
         122},
        // The player's row at 144 DPI: 12 between field and button.
        {{18, 1002, 165, 12, 36, 12, 144},
         100,
         {{18, 100, 984, 27}, {18, 130, 807, 36}, {837, 130, 165, 36}},
         178},
    };
    for (const Case& c : cases) {
        int y = c.y;
        const PathRow row = place_path_row(y, c.sizes);
        for (const auto& [got, want] :
             {std::pair{row.label, c.expected.label}, std::pair{row.field, c.expected.field},
              std::pair{row.button, c.expected.button}}) {
            EXPECT_EQ(got.x, want.x);
            EXPECT_EQ(got.y, want.y);
            EXPECT_EQ(got.w, want.w);
            EXPECT_EQ(got.h, want.h);
        }
        EXPECT_EQ(y, c.nextY);
    }
}

} // namespace
} // namespace vk::ui
