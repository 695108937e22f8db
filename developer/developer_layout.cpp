/*
 * Describes each of the window's 48 controls in a table and computes where the controls go from
 * the client size and the DPI, without touching a window. The Placer holds the scaled margin, row
 * height, gap and button width, plus a running top `y`. layout_controls places the language row
 * and the tab strip, then hands the Placer to one area's function; each function advances `y`
 * downward and appends Placements. tab_rows and run_button map area numbers 0, 1 and 2 (Export,
 * Build, Inspect) to rows.
 */
#include "developer/developer_layout.h"

#include <algorithm>
#include <iterator>

namespace vk::developer {

namespace {

// Entries must stay in Row order, because control_spec reads entry `row - 1`; an id of -1 marks a
// control with no id.
const ControlSpec kControls[] = {
    {LangLabel, -1, "lang.label"},
    {LangCombo, 100, nullptr},
    {Tabs, 101, nullptr},
    {CancelButton, 102, "btn.cancel"},
    {ProgressBar, 103, nullptr},
    {StatusLine, 104, nullptr},
    {LogBox, 105, nullptr},
    {ExpIntro, -1, "dev.exp.intro"},
    {ExpDiscLabel, -1, "dev.disc.label"},
    {ExpDisc, 106, nullptr},
    {ExpDiscBrowse, 107, "browse"},
    {ExpDisc2Label, -1, "dev.disc2.label"},
    {ExpDisc2, 112, nullptr},
    {ExpDisc2Browse, 113, "browse"},
    {ExpProjectLabel, -1, "dev.exp.project"},
    {ExpProject, 108, nullptr},
    {ExpProjectBrowse, 109, "browse"},
    {ExpResourcesLabel, -1, "dev.exp.resources"},
    {ExpResources, 110, nullptr},
    {ExpResourcesBrowse, 111, "browse"},
    {ExpRun, 114, "dev.exp.run"},
    {ExpOpenProject, 115, "dev.exp.open"},
    {BldIntro, -1, "dev.bld.intro"},
    {BldProjectLabel, -1, "dev.bld.project"},
    {BldProject, 116, nullptr},
    {BldProjectBrowse, 117, "browse"},
    {BldOutLabel, -1, "dev.bld.out"},
    {BldOut, 118, nullptr},
    {BldOutBrowse, 119, "browse"},
    {BldDiscLabel, -1, "dev.bld.disc"},
    {BldDisc, 120, nullptr},
    {BldDiscBrowse, 121, "browse"},
    {BldDisc2Label, -1, "dev.bld.disc2"},
    {BldDisc2, 124, nullptr},
    {BldDisc2Browse, 125, "browse"},
    {BldTypeLabel, -1, "dev.bld.type"},
    {BldTypeCombo, 122, nullptr},
    {BldClean, 123, "dev.clean"},
    {BldRun, 126, "dev.bld.run"},
    {BldOpenFolder, 127, "btn.open"},
    {BldPlay, 128, "btn.play"},
    {InspLabel, -1, "dev.insp.dir"},
    {InspFolder, 129, nullptr},
    {InspBrowse, 130, "browse"},
    {InspRun, 131, "dev.insp.run"},
    {InspSummary, -1, nullptr},
    {InspList, 132, nullptr},
    {InspIssues, 133, nullptr},
};
// Only the count is checked here, not that each entry sits at its own row.
static_assert(std::size(kControls) == RowCount);

// Lengths at 96 DPI scaled to the window's, and the running position of the layout.
struct Placer {
    // `m`, `r`, `g` and `b` call s(), which reads `dpi`, so `dpi` must stay declared before them.
    // `y` starts at the top margin.
    Placer(int width, int height, int dpiValue)
        : W(width), H(height), dpi(dpiValue), m(s(12)), r(s(24)), g(s(8)), b(s(96)), y(m) {}

    // Example: at 144 DPI, s(12) is 18.
    int s(int value) const { return vk::ui::scale(value, dpi); }

    void put(Row row, int x, int top, int width, int height, int drop = 0) {
        out.push_back({row, {x, top, width, height}, drop});
    }
    // Spans the width between the two margins; at width 800 and 96 DPI that is 776.
    void full(Row row, int top, int height) { put(row, m, top, W - 2 * m, height); }

    // The three rects come from the shared path-row helper, given `y`, the span between the
    // margins, the button width, the row height and the gap; this method does not change `y`
    // itself.
    void pathRow(Row label, Row field, Row button) {
        const vk::ui::PathRow p = vk::ui::place_path_row(y, {m, W - m, b, m - g, r, g, dpi});
        out.push_back({label, p.label, 0});
        out.push_back({field, p.field, 0});
        out.push_back({button, p.button, 0});
    }

    // The first step moves past the 30-high button row the caller placed at the old `y`. The log
    // takes what is left and is at least 40 high. Example at 96 DPI with y 400 and H 660: the
    // progress bar goes at 438, the status line at 460, and the log at 482 with height 166.
    void jobTail() {
        y += s(30) + g;
        full(ProgressBar, y, s(18));
        y += s(22);
        full(StatusLine, y, s(18));
        y += s(22);
        full(LogBox, y, std::max(s(40), H - y - m));
    }

    const int W;
    const int H;
    const int dpi;
    const int m;
    const int r;
    const int g;
    const int b;
    // The top of the next row to place.
    int y;
    std::vector<Placement> out;
};

void layout_export(Placer& p) {
    p.full(ExpIntro, p.y, p.s(34));
    p.y += p.s(38);
    p.pathRow(ExpDiscLabel, ExpDisc, ExpDiscBrowse);
    p.pathRow(ExpDisc2Label, ExpDisc2, ExpDisc2Browse);
    p.pathRow(ExpProjectLabel, ExpProject, ExpProjectBrowse);
    p.pathRow(ExpResourcesLabel, ExpResources, ExpResourcesBrowse);
    p.put(ExpRun, p.m, p.y, p.s(170), p.s(30));
    // Cancel goes right of the run button: x is 12 + 170 + 8 = 190 at 96 DPI.
    p.put(CancelButton, p.m + p.s(170) + p.g, p.y, p.b, p.s(30));
    p.put(ExpOpenProject, p.W - p.m - p.b, p.y, p.b, p.s(30));
    p.jobTail();
}

void layout_build(Placer& p) {
    p.full(BldIntro, p.y, p.s(34));
    p.y += p.s(38);
    p.pathRow(BldProjectLabel, BldProject, BldProjectBrowse);
    p.pathRow(BldOutLabel, BldOut, BldOutBrowse);
    p.pathRow(BldDiscLabel, BldDisc, BldDiscBrowse);
    p.pathRow(BldDisc2Label, BldDisc2, BldDisc2Browse);
    // The label sits 3 lower than the combo so that their texts line up.
    p.put(BldTypeLabel, p.m, p.y + p.s(3), p.s(50), p.s(18));
    p.put(BldTypeCombo, p.m + p.s(52), p.y, p.s(300), p.r, p.s(200));
    p.y += p.r + p.g;
    p.full(BldClean, p.y, p.r);
    p.y += p.r + p.g;
    p.put(BldRun, p.m, p.y, p.s(200), p.s(30));
    p.put(CancelButton, p.m + p.s(200) + p.g, p.y, p.b, p.s(30));
    p.put(BldPlay, p.W - p.m - p.b, p.y, p.b, p.s(30));
    // Open folder sits one button and a gap left of Play: with W 800 at 96 DPI, Play is at x 692
    // and Open folder at 588.
    p.put(BldOpenFolder, p.W - p.m - 2 * p.b - p.g, p.y, p.b, p.s(30));
    p.jobTail();
}

// The Inspect area has no intro and no job tail; its issues box is pinned to the bottom.
void layout_inspect(Placer& p) {
    p.pathRow(InspLabel, InspFolder, InspBrowse);
    p.put(InspRun, p.m, p.y, p.s(170), p.s(28));
    p.y += p.s(28) + p.g;
    p.full(InspSummary, p.y, p.s(18));
    p.y += p.s(20);
    const int issues = p.s(56);
    // Placed from the bottom edge before the list, so that the list can fill the space in between.
    p.full(InspIssues, p.H - issues - p.m, issues);
    // Example at 96 DPI with H 660 and y 190: the list height is 660 - 56 - 190 - 8 - 12 = 394; it
    // never drops below 80.
    p.full(InspList, p.y, std::max(p.s(80), p.H - issues - p.y - p.g - p.m));
}

} // namespace

std::span<const ControlSpec> control_specs() {
    return kControls;
}

// Precondition: `row` lies from LangLabel to RowCount; Row values start at 1.
const ControlSpec& control_spec(Row row) {
    return kControls[row - 1];
}

// The ranges rely on the Row values being consecutive. Area 2 returns only its own rows; any area
// other than 0 and 2 gets the Build rows. Rows 1 to 3 are never listed.
std::vector<Row> tab_rows(int area) {
    std::vector<Row> rows;
    const auto range = [&](Row first, Row last) {
        for (int row = first; row <= last; ++row) {
            rows.push_back(static_cast<Row>(row));
        }
    };
    if (area == 2) {
        range(InspLabel, InspIssues);
        return rows;
    }
    if (area == 0) {
        range(ExpIntro, ExpOpenProject);
    } else {
        range(BldIntro, BldPlay);
    }
    // Cancel, progress, status and log are rows 4 to 7.
    range(CancelButton, LogBox);
    return rows;
}

Row run_button(int area) {
    return area == 0 ? ExpRun : area == 2 ? InspRun : BldRun;
}

// At 96 DPI the tab strip sits at 44 and the area starts at y 78. Area 0 gives Export, 1 gives
// Build, and any other value gives Inspect.
std::vector<Placement> layout_controls(int area, int width, int height, int dpi) {
    Placer p(width, height, dpi);
    p.put(LangLabel, p.m, p.y + p.s(3), p.s(70), p.s(18));
    p.put(LangCombo, p.m + p.s(72), p.y, p.s(160), p.r, p.s(200));
    p.y += p.r + p.g;
    p.full(Tabs, p.y, p.s(26));
    p.y += p.s(26) + p.g;
    if (area == 0) {
        layout_export(p);
    } else if (area == 1) {
        layout_build(p);
    } else {
        layout_inspect(p);
    }
    return std::move(p.out);
}

vk::ui::Rect minimum_window_size(int dpi) {
    // At 192 DPI this is 1280 x 1120.
    return {0, 0, vk::ui::scale(640, dpi), vk::ui::scale(560, dpi)};
}

} // namespace vk::developer
