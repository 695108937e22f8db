/*
 * Integer layout arithmetic: scale converts 96-DPI lengths with a 64-bit product, and
 * place_path_row stacks a path row's rectangles and advances the caller's y.
 */
#include "gui/layout.h"

#include <climits>
#include <cstdint>

namespace vk::ui {

int scale(int value, int dpi) {
    const std::int64_t product = static_cast<std::int64_t>(value) * dpi;
    // Adding 48, half of 96, makes the division round halves away from zero: 3 at 144 DPI gives
    // 432 + 48 = 480, and 480 / 96 = 5.
    const std::int64_t magnitude = (product < 0 ? -product : product) + 48;
    const std::int64_t result = (product < 0 ? -1 : 1) * (magnitude / 96);
    if (result > INT_MAX || result < -INT_MAX) {
        return -1;
    }
    return static_cast<int>(result);
}

PathRow place_path_row(int& y, const PathRowSizes& z) {
    PathRow row;
    row.label = {z.left, y, z.right - z.left, scale(18, z.dpi)};
    y += scale(20, z.dpi);
    const int buttonX = z.right - z.button;
    row.field = {z.left, y, buttonX - z.fieldGap - z.left, z.row};
    row.button = {buttonX, y, z.button, z.row};
    y += z.row + z.gap;
    return row;
}

} // namespace vk::ui
