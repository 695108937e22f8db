/*
 * Checks that any double, NaN and infinities included, maps to a fraction in [0, 1], a bar
 * position in 0..1000 and a whole percent in 0..100.
 */
#include "gui/progress.h"

#include <gtest/gtest.h>

#include <limits>

namespace vk::ui {
namespace {

TEST(ProgressTest, FractionsOutsideTheRangeOrNotANumberAreClamped) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double fraction;
        double clamped;
        int bar;
        int percent;
    };
    // Bar and percent are truncated: 0.4567 gives 456.7, which becomes 456, and 45.67, which
    // becomes 45. So 0.999 shows 99, and 100 appears only when finished. NaN of either sign
    // becomes 0.
    const Case cases[] = {
        {0.0, 0.0, 0, 0},        {0.4567, 0.4567, 456, 45},
        {0.999, 0.999, 999, 99}, // truncated, never rounded up to done
        {1.0, 1.0, 1000, 100},   {1.5, 1.0, 1000, 100},
        {-0.25, 0.0, 0, 0},      {nan, 0.0, 0, 0},
        {-nan, 0.0, 0, 0},       {inf, 1.0, 1000, 100},
        {-inf, 0.0, 0, 0},       {1e300, 1.0, 1000, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fraction);
        EXPECT_EQ(clamp_fraction(c.fraction), c.clamped);
        EXPECT_EQ(progress_bar_position(c.fraction), c.bar);
        EXPECT_EQ(progress_percent(c.fraction), c.percent);
    }
}

} // namespace
} // namespace vk::ui
