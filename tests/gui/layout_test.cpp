#include "gui/layout.h"

#include <gtest/gtest.h>

#include <climits>

namespace vk::ui {
namespace {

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

} // namespace
} // namespace vk::ui
