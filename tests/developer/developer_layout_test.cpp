/*
 * Checks the developer window's layout tables and geometry. It covers the control table of rows
 * and ids, the rows each of the three areas shows, each area's run button, exact positions at 96
 * and 144 DPI, and the minimum window size. The last test lays out every area at the minimum
 * client size and at a large one, at both DPIs. It checks that the shown controls stay inside the
 * client area and that no two of them overlap.
 */
#include "developer/developer_layout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

namespace vk::developer {
namespace {

using vk::ui::Rect;

// Uses strict comparisons on both axes, so rectangles that only touch do not count. For example, a
// at x 0 with width 10 and b at x 10 give 10 < 10 as false, so there is no overlap.
bool overlap(const Rect& a, const Rect& b) {
    return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

// Returns the first placement for the row, or nullptr when the layout placed none. The tests
// dereference the result, so they expect the row to be present.
const Placement* find(const std::vector<Placement>& placed, Row row) {
    for (const Placement& p : placed) {
        if (p.row == row) {
            return &p;
        }
    }
    return nullptr;
}

// The client area of a window at its minimum size: the frame of an overlapped window is
// about 8 pixels on each side and the caption about 23 more at 96 DPI, all scaled.
Rect minimum_client(int dpi) {
    const Rect window = minimum_window_size(dpi);
    // At 96 DPI the minimum window of 640 by 560 gives a client area of 624 by 521.
    return {0, 0, window.w - vk::ui::scale(16, dpi), window.h - vk::ui::scale(39, dpi)};
}

TEST(DeveloperLayout, ControlTableIsInRowOrderWithDistinctIds) {
    std::set<int> ids;
    // Rows start at 1 and must rise by one per spec, so after 48 specs the counter ends at 49. An
    // id of -1 marks a control with no id and is left out of the uniqueness check.
    int row = 1;
    for (const ControlSpec& spec : control_specs()) {
        EXPECT_EQ(spec.row, row++);
        if (spec.id != -1) {
            EXPECT_TRUE(ids.insert(spec.id).second) << spec.id;
        }
    }
    EXPECT_EQ(row, 49);
    // 34 distinct ids from 100 to 133 means the ids fill that range with no gaps, since 133 - 100
    // + 1 = 34.
    EXPECT_EQ(ids.size(), 34u);
    EXPECT_EQ(*ids.begin(), 100);
    EXPECT_EQ(*ids.rbegin(), 133);
    // The 30 keyed controls whose texts the language change re-applies.
    const auto keyed = std::count_if(control_specs().begin(), control_specs().end(),
                                     [](const ControlSpec& s) { return s.textKey != nullptr; });
    EXPECT_EQ(keyed, 30);
    EXPECT_EQ(control_spec(BldTypeCombo).id, 122);
    EXPECT_STREQ(control_spec(BldClean).textKey, "dev.clean");
}

// Area 0 shows the Exp rows, 1 the Bld rows and 2 the Insp rows.
TEST(DeveloperLayout, TabRows) {
    const std::vector<Row> exportRows = tab_rows(0);
    ASSERT_EQ(exportRows.size(), 19u);
    EXPECT_EQ(exportRows.front(), ExpIntro);
    EXPECT_EQ(exportRows[14], ExpOpenProject);
    // The Export list ends with the cancel button, progress bar, status line and log box, in that
    // order.
    EXPECT_EQ(std::vector<Row>(exportRows.end() - 4, exportRows.end()),
              (std::vector<Row>{CancelButton, ProgressBar, StatusLine, LogBox}));
    const std::vector<Row> buildRows = tab_rows(1);
    ASSERT_EQ(buildRows.size(), 23u);
    EXPECT_EQ(buildRows.front(), BldIntro);
    EXPECT_EQ(buildRows[18], BldPlay);
    const std::vector<Row> inspectRows = tab_rows(2);
    EXPECT_EQ(inspectRows, (std::vector<Row>{InspLabel, InspFolder, InspBrowse, InspRun,
                                             InspSummary, InspList, InspIssues}));
}

// Each area's run button, the one Enter presses, is one of the rows the area shows.
TEST(DeveloperLayout, RunButtonOfEachArea) {
    // Each case pairs an area with its run row and that row's control id.
    const struct {
        int area;
        Row run;
        int id;
    } cases[] = {{0, ExpRun, 114}, {1, BldRun, 126}, {2, InspRun, 131}};
    for (const auto& c : cases) {
        EXPECT_EQ(run_button(c.area), c.run) << c.area;
        EXPECT_EQ(control_spec(run_button(c.area)).id, c.id) << c.area;
        const std::vector<Row> rows = tab_rows(c.area);
        EXPECT_NE(std::find(rows.begin(), rows.end(), c.run), rows.end()) << c.area;
    }
}

// LangLabel, LangCombo and Tabs are placed in every area as well as the area's own rows. Both
// lists are sorted so placement order does not matter, while a duplicate or missing row still
// fails the comparison.
TEST(DeveloperLayout, EachAreaPlacesItsRowsAndTheCommonOnes) {
    for (int area = 0; area < 3; ++area) {
        const std::vector<Placement> placed = layout_controls(area, 804, 661, 96);
        std::vector<Row> want{LangLabel, LangCombo, Tabs};
        for (Row row : tab_rows(area)) {
            want.push_back(row);
        }
        std::vector<Row> got;
        for (const Placement& p : placed) {
            got.push_back(p.row);
        }
        std::sort(want.begin(), want.end());
        std::sort(got.begin(), got.end());
        EXPECT_EQ(got, want) << "area " << area;
    }
}

// The client is 804 by 661 at 96 DPI and 1206 by 992 at 144, the same size scaled by 1.5, so Tabs
// at y 44 becomes 66.
TEST(DeveloperLayout, PositionsAt96And144Dpi) {
    const std::vector<Placement> at96 = layout_controls(1, 804, 661, 96);
    EXPECT_EQ(find(at96, Tabs)->rect.y, 44);
    EXPECT_EQ(find(at96, BldProject)->rect.y, 136);
    // 804 - 36 - 96 + 8 = 680, a width that follows the client width, while the 96-pixel browse
    // button keeps a right margin of 12 (x = 696).
    EXPECT_EQ(find(at96, BldProject)->rect.w, 804 - 36 - 96 + 8);
    EXPECT_EQ(find(at96, BldProjectBrowse)->rect.x, 804 - 12 - 96);
    EXPECT_EQ(find(at96, BldTypeCombo)->dropHeight, 200);
    EXPECT_EQ(find(at96, BldRun)->rect.y, 388);
    EXPECT_EQ(find(at96, BldOpenFolder)->rect.x, 804 - 12 - 192 - 8);
    EXPECT_EQ(find(at96, LogBox)->rect.y, 470);
    // The log box fills down to 12 pixels above the bottom: 661 - 470 - 12 = 179.
    EXPECT_EQ(find(at96, LogBox)->rect.h, 661 - 470 - 12);

    const std::vector<Placement> at144 = layout_controls(1, 1206, 992, 144);
    EXPECT_EQ(find(at144, Tabs)->rect.y, 66);
    EXPECT_EQ(find(at144, BldRun)->rect.y, 582);
    EXPECT_EQ(find(at144, BldRun)->rect.w, 300);
    EXPECT_EQ(find(at144, LogBox)->rect.y, 705);
    // The drop height scales with DPI, from 200 at 96 to 300 at 144.
    EXPECT_EQ(find(at144, BldTypeCombo)->dropHeight, 300);

    const std::vector<Placement> inspect = layout_controls(2, 804, 661, 96);
    EXPECT_EQ(find(inspect, InspIssues)->rect.y, 661 - 56 - 12);
    EXPECT_EQ(find(inspect, InspList)->rect.y, 186);
    // The issues box sits at 661 - 56 - 12 = 593, and the list runs from y 186 with height 399,
    // ending at 585, 8 pixels above it.
    EXPECT_EQ(find(inspect, InspList)->rect.h, 661 - 56 - 186 - 8 - 12);
}

TEST(DeveloperLayout, MinimumSize) {
    // The minimum window scales by DPI: 640 by 560 at 96 becomes 960 by 840 at 144.
    EXPECT_EQ(minimum_window_size(96).w, 640);
    EXPECT_EQ(minimum_window_size(96).h, 560);
    EXPECT_EQ(minimum_window_size(144).w, 960);
    EXPECT_EQ(minimum_window_size(144).h, 840);
}

// At the minimum size and at a large one, at both DPIs, no two shown controls overlap
// and none reaches outside the client area.
TEST(DeveloperLayout, NoOverlapAndNothingOutside) {
    for (int dpi : {96, 144}) {
        for (const Rect client : {minimum_client(dpi),
                                  Rect{0, 0, vk::ui::scale(1400, dpi), vk::ui::scale(1000, dpi)}}) {
            for (int area = 0; area < 3; ++area) {
                // Tags any failure with the DPI, area and client width, so the failing layout can
                // be told apart.
                SCOPED_TRACE("dpi " + std::to_string(dpi) + " area " + std::to_string(area) +
                             " width " + std::to_string(client.w));
                const std::vector<Placement> placed =
                    layout_controls(area, client.w, client.h, dpi);
                // Each placement must have a positive size and lie within the client area. The
                // inner loop starts past i, so every pair is compared once.
                for (std::size_t i = 0; i < placed.size(); ++i) {
                    const Rect& a = placed[i].rect;
                    EXPECT_GE(a.x, 0) << placed[i].row;
                    EXPECT_GE(a.y, 0) << placed[i].row;
                    EXPECT_GT(a.w, 0) << placed[i].row;
                    EXPECT_GT(a.h, 0) << placed[i].row;
                    EXPECT_LE(a.x + a.w, client.w) << placed[i].row;
                    EXPECT_LE(a.y + a.h, client.h) << placed[i].row;
                    for (std::size_t j = i + 1; j < placed.size(); ++j) {
                        EXPECT_FALSE(overlap(a, placed[j].rect))
                            << placed[i].row << " and " << placed[j].row;
                    }
                }
            }
        }
    }
}

} // namespace
} // namespace vk::developer
