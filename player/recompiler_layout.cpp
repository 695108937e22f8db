/*
 * Computes every control's rectangle from the client width and the DPI, with each length passed
 * through scale. Controls on the right edge are placed from W, so they move with the window, while
 * full-width rows (width F) stretch. y is handed to place_path_row for each of the three path
 * rows, and its value afterwards places the checkbox, the buttons, the progress bar and the status
 * line.
 */
#include "player/recompiler_layout.h"

namespace vk::player {

using vk::ui::Rect;

RecompilerLayout recompilerLayout(int W, int dpi) {
    auto s = [dpi](int value) { return vk::ui::scale(value, dpi); };
    const int m = s(12), b = s(110), r = s(24), g = s(8), cw = s(190);
    const int label = s(18);
    const int xRight = W - b - m;
    const int F = W - 2 * m;

    RecompilerLayout l;
    l.help = {xRight, m, b, r};
    l.combo = {xRight - cw - g, m, cw, r};
    l.comboDropHeight = s(200);
    // The label gets what is left to the left of the combo and Help: for example, W=584 at 96 DPI
    // gives 584-36-190-8-110 = 240.
    l.langLabel = {m, m + s(4), W - 3 * m - cw - g - b, label};
    l.intro = {m, m + r + g, F, label};

    int y = m + r + g + label + g;
    auto pathRow = [&](Rect& rowLabel, Rect& field, Rect& browse) {
        const vk::ui::PathRow p = vk::ui::place_path_row(y, {m, W - m, b, g, r, g, dpi});
        rowLabel = p.label;
        field = p.field;
        browse = p.button;
    };
    pathRow(l.discLabel, l.disc, l.discBrowse);
    pathRow(l.disc2Label, l.disc2, l.disc2Browse);
    pathRow(l.outLabel, l.out, l.outBrowse);

    const int note = s(34);
    l.portable = {m, y, F, r};
    l.portableNote = {m + s(18), y + r, F - s(18), note};

    const int yb = y + r + note + g;
    const int buttonHeight = s(30);
    l.build = {m, yb, s(150), buttonHeight};
    l.cancel = {m + s(150) + g, yb, b, buttonHeight};
    l.play = {xRight, yb, b, buttonHeight};
    l.open = {W - 2 * b - g - m, yb, b, buttonHeight};

    const int yp = yb + buttonHeight + g;
    l.progress = {m, yp, F, label};
    l.status = {m, yp + label + s(4), F, s(36)};
    return l;
}

Rect recompilerMinimumSize(int dpi) {
    return {0, 0, vk::ui::scale(600, dpi), vk::ui::scale(460, dpi)};
}

} // namespace vk::player
