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

// One labelled path row of both windows: the label across the row, 18 high (at 96
// DPI); 20 below its top the field and, ending at `right`, the browse button, both
// `row` high, with `fieldGap` between them. Lengths other than the 18 and the 20 are
// given already scaled.
struct PathRowSizes {
    int left;
    int right;
    int button;
    int fieldGap;
    int row;
    int gap;
    int dpi;
};

struct PathRow {
    Rect label;
    Rect field;
    Rect button;
};

// The row at `y`; `y` moves past it and one gap.
PathRow place_path_row(int& y, const PathRowSizes& sizes);

} // namespace vk::ui
