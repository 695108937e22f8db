// Where the player window's controls go, as arithmetic on the client width and the
// window's DPI. Lengths are given at 96 DPI and scaled like MulDiv: margin 12, side
// buttons 110 wide, rows 24 high, gaps 8, language combo 190 wide. From the top: the
// language label, combo and Help button; the introduction; three labelled path fields
// with browse buttons; the portable-saves checkbox and its explanation; the Build,
// Cancel, Open folder and Play buttons; the progress bar; the status line.
#pragma once

#include "gui/layout.h"

namespace vk::player {

struct RecompilerLayout {
    vk::ui::Rect langLabel, combo, help;
    int comboDropHeight;
    vk::ui::Rect intro;
    vk::ui::Rect discLabel, disc, discBrowse;
    vk::ui::Rect disc2Label, disc2, disc2Browse;
    vk::ui::Rect outLabel, out, outBrowse;
    vk::ui::Rect portable, portableNote;
    vk::ui::Rect build, cancel, open, play;
    vk::ui::Rect progress, status;
};

RecompilerLayout recompilerLayout(int clientWidth, int dpi);

// The smallest window size (600 x 460 at 96 DPI) at a DPI.
vk::ui::Rect recompilerMinimumSize(int dpi);

} // namespace vk::player
