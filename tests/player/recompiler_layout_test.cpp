/*
 * Checks recompilerLayout, which places every control of the recompiler window from the client
 * width and the DPI, and recompilerMinimumSize. Two tests pin exact rectangles at 96 and 144 DPI,
 * where each length at 144 is its 96 value times 1.5. A third test takes the minimum window size,
 * turns it into a client area, and checks that every control stays inside it and apart from the
 * others. Only width and DPI are passed to the layout, so heights are checked against a client
 * height that the test derives.
 */
#include "player/recompiler_layout.h"

#include <gtest/gtest.h>

#include <vector>

namespace vk::player {
namespace {

using vk::ui::Rect;

// Compares field by field and tags each failure with `what`, so a broken expectation names the
// control rather than just a coordinate.
void expectRect(const Rect& actual, const Rect& expected, const char* what) {
    EXPECT_EQ(actual.x, expected.x) << what;
    EXPECT_EQ(actual.y, expected.y) << what;
    EXPECT_EQ(actual.w, expected.w) << what;
    EXPECT_EQ(actual.h, expected.h) << what;
}

// Half-open test on both axes: a rectangle ending at x 100 and one starting at x 100 only touch,
// and do not count as overlapping.
bool overlap(const Rect& a, const Rect& b) {
    return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

// The window's default client width at 96 DPI (680 wide, less the frame).
TEST(RecompilerLayoutTest, At96Dpi) {
    // 664 is the client width. Right-aligned controls hang from it with a 12 margin: help x is 664
    // - 12 - 110 = 542, and combo x is 542 - 8 - 190 = 344.
    const RecompilerLayout l = recompilerLayout(664, 96);
    expectRect(l.help, {542, 12, 110, 24}, "help");
    expectRect(l.combo, {344, 12, 190, 24}, "combo");
    EXPECT_EQ(l.comboDropHeight, 200);
    // The label takes what its row leaves: 664 - 36 - 190 - 8 - 110 = 320. The 36 covers the left
    // and right margins and the 12 gap before the combo, which ends at x 332.
    expectRect(l.langLabel, {12, 16, 664 - 36 - 190 - 8 - 110, 18}, "language label");
    expectRect(l.intro, {12, 44, 640, 18}, "intro");
    expectRect(l.discLabel, {12, 70, 640, 18}, "disc label");
    // Path boxes stop short of the browse column: 640 - 8 - 110 = 522, so box, gap and button
    // share the 640 inner width.
    expectRect(l.disc, {12, 90, 522, 24}, "disc");
    expectRect(l.discBrowse, {542, 90, 110, 24}, "disc browse");
    expectRect(l.disc2Label, {12, 122, 640, 18}, "disc 2 label");
    expectRect(l.disc2, {12, 142, 522, 24}, "disc 2");
    expectRect(l.outLabel, {12, 174, 640, 18}, "out label");
    expectRect(l.out, {12, 194, 522, 24}, "out");
    expectRect(l.outBrowse, {542, 194, 110, 24}, "out browse");
    expectRect(l.portable, {12, 226, 640, 24}, "portable");
    // The note is indented 18 past the checkbox and keeps the same right edge, 30 + 622 = 652.
    expectRect(l.portableNote, {30, 250, 622, 34}, "portable note");
    expectRect(l.build, {12, 292, 150, 30}, "build");
    expectRect(l.cancel, {170, 292, 110, 30}, "cancel");
    expectRect(l.open, {424, 292, 110, 30}, "open");
    expectRect(l.play, {542, 292, 110, 30}, "play");
    expectRect(l.progress, {12, 330, 640, 18}, "progress");
    expectRect(l.status, {12, 352, 640, 36}, "status");
}

TEST(RecompilerLayoutTest, At144DpiEveryLengthIsScaled) {
    // 996 is 664 times 1.5, so each expected number here is its 96 DPI counterpart scaled by 1.5,
    // e.g. 110 to 165, 8 to 12 and 24 to 36.
    const RecompilerLayout l = recompilerLayout(996, 144);
    expectRect(l.help, {996 - 165 - 18, 18, 165, 36}, "help");
    expectRect(l.combo, {813 - 285 - 12, 18, 285, 36}, "combo");
    EXPECT_EQ(l.comboDropHeight, 300);
    // 996 - 54 - 285 - 12 - 165 = 480, which is exactly 320 times 1.5.
    expectRect(l.langLabel, {18, 24, 996 - 54 - 285 - 12 - 165, 27}, "language label");
    expectRect(l.intro, {18, 66, 960, 27}, "intro");
    expectRect(l.discLabel, {18, 105, 960, 27}, "disc label");
    expectRect(l.disc, {18, 135, 783, 36}, "disc");
    expectRect(l.outBrowse, {813, 291, 165, 36}, "out browse");
    expectRect(l.portable, {18, 339, 960, 36}, "portable");
    expectRect(l.portableNote, {45, 375, 933, 51}, "portable note");
    expectRect(l.build, {18, 438, 225, 45}, "build");
    expectRect(l.cancel, {255, 438, 165, 45}, "cancel");
    expectRect(l.open, {636, 438, 165, 45}, "open");
    expectRect(l.play, {813, 438, 165, 45}, "play");
    expectRect(l.progress, {18, 495, 960, 27}, "progress");
    expectRect(l.status, {18, 528, 960, 54}, "status");
}

// At the smallest window size, at both DPIs, nothing overlaps and everything fits.
TEST(RecompilerLayoutTest, AtTheMinimumSizeNothingOverlapsOrSpills) {
    for (int dpi : {96, 144}) {
        const Rect minimum = recompilerMinimumSize(dpi);
        // The client area is smaller than the window by its frame and caption.
        const int width = minimum.w - vk::ui::scale(16, dpi);
        const int height = minimum.h - vk::ui::scale(39, dpi);
        const RecompilerLayout l = recompilerLayout(width, dpi);
        const std::vector<Rect> all = {
            l.langLabel,  l.combo,      l.help,         l.intro,       l.discLabel, l.disc,
            l.discBrowse, l.disc2Label, l.disc2,        l.disc2Browse, l.outLabel,  l.out,
            l.outBrowse,  l.portable,   l.portableNote, l.build,       l.cancel,    l.open,
            l.play,       l.progress,   l.status};
        for (size_t i = 0; i < all.size(); ++i) {
            EXPECT_GE(all[i].x, 0) << dpi << " " << i;
            EXPECT_GT(all[i].w, 0) << dpi << " " << i;
            // Right and bottom edges may reach the client edge but not pass it.
            EXPECT_LE(all[i].x + all[i].w, width) << dpi << " " << i;
            EXPECT_LE(all[i].y + all[i].h, height) << dpi << " " << i;
            for (size_t j = i + 1; j < all.size(); ++j) {
                // Each pair is checked once, and the failure message carries the DPI and both
                // indices into `all`.
                EXPECT_FALSE(overlap(all[i], all[j])) << dpi << " " << i << " " << j;
            }
        }
    }
    // The minimum window itself is 600 by 460 at 96 DPI, and 1.5 times that at 144.
    expectRect(recompilerMinimumSize(96), {0, 0, 600, 460}, "minimum 96");
    expectRect(recompilerMinimumSize(144), {0, 0, 900, 690}, "minimum 144");
}

} // namespace
} // namespace vk::player
