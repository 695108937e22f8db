/*
 * Clamps reported fractions into 0..1 before scaling them to bar and percent units.
 */
#include "gui/progress.h"

#include <algorithm>
#include <cmath>

namespace vk::ui {

double clamp_fraction(double fraction) {
    return std::isnan(fraction) ? 0.0 : std::clamp(fraction, 0.0, 1.0);
}

int progress_bar_position(double fraction) {
    // The cast truncates, so 0.9999 gives 999 rather than 1000.
    return static_cast<int>(clamp_fraction(fraction) * 1000.0);
}

int progress_percent(double fraction) {
    return static_cast<int>(clamp_fraction(fraction) * 100.0);
}

} // namespace vk::ui
