#include "gui/layout.h"

#include <climits>
#include <cstdint>

namespace vk::ui {

int scale(int value, int dpi) {
    const std::int64_t product = static_cast<std::int64_t>(value) * dpi;
    const std::int64_t magnitude = (product < 0 ? -product : product) + 48;
    const std::int64_t result = (product < 0 ? -1 : 1) * (magnitude / 96);
    if (result > INT_MAX || result < -INT_MAX) {
        return -1;
    }
    return static_cast<int>(result);
}

} // namespace vk::ui
