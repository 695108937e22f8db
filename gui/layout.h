// Layout arithmetic the windowed programs share: rectangles in client coordinates and
// the scaling of lengths given at 96 DPI to the window's DPI.
#pragma once

namespace vk::ui {

struct Rect {
    int x;
    int y;
    int w;
    int h;
};

// value * dpi / 96 rounded to the nearest integer, halves away from zero, as Windows'
// MulDiv rounds; -1 when the result is beyond +-2147483647 (MulDiv's overflow answer).
int scale(int value, int dpi);

} // namespace vk::ui
