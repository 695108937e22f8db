// The developer window's 48 controls as data (row, control id, text key, tabs) and
// where they go: the layout is arithmetic from the client size and the DPI, so it is
// the same on every target and is checked without a window.
//
// Lengths are given at 96 DPI and scaled like MulDiv(value, dpi, 96): margin 12, row
// height 24, gap 8, button width 96. From the top: the language row, the tab strip,
// then the shown area's rows; the Export and Build areas end with the progress bar,
// the status line and the log, which takes the rest of the height.
#pragma once

#include "gui/layout.h"

#include <span>
#include <vector>

namespace vk::developer {

// Rows of the control table, in the order of the window's control handles.
enum Row : int {
    LangLabel = 1,
    LangCombo,
    Tabs,
    CancelButton,
    ProgressBar,
    StatusLine,
    LogBox,
    ExpIntro,
    ExpDiscLabel,
    ExpDisc,
    ExpDiscBrowse,
    ExpDisc2Label,
    ExpDisc2,
    ExpDisc2Browse,
    ExpProjectLabel,
    ExpProject,
    ExpProjectBrowse,
    ExpResourcesLabel,
    ExpResources,
    ExpResourcesBrowse,
    ExpRun,
    ExpOpenProject,
    BldIntro,
    BldProjectLabel,
    BldProject,
    BldProjectBrowse,
    BldOutLabel,
    BldOut,
    BldOutBrowse,
    BldDiscLabel,
    BldDisc,
    BldDiscBrowse,
    BldDisc2Label,
    BldDisc2,
    BldDisc2Browse,
    BldTypeLabel,
    BldTypeCombo,
    BldClean,
    BldRun,
    BldOpenFolder,
    BldPlay,
    InspLabel,
    InspFolder,
    InspBrowse,
    InspRun,
    InspSummary,
    InspList,
    InspIssues,
    RowCount = InspIssues
};

struct ControlSpec {
    Row row;
    int id;              // -1: no id
    const char* textKey; // null: the control's text is set elsewhere
};

// All 48, in row order.
std::span<const ControlSpec> control_specs();
const ControlSpec& control_spec(Row row);

// The rows an area shows: its own rows, then for the Export and Build areas the Cancel
// button, progress bar, status line and log. Rows 1 to 3 are always shown.
std::vector<Row> tab_rows(int area);

// The area's run button (Export, Build, Inspect): what Enter presses when no button
// has the focus.
Row run_button(int area);

struct Placement {
    Row row;
    vk::ui::Rect rect; // a combo box's rect holds its closed height
    int dropHeight;    // a combo box's height with its list open; 0 for others
};

// Where the always-shown rows and those of `area` go in a client area of the size.
std::vector<Placement> layout_controls(int area, int width, int height, int dpi);

// The smallest window (frame included) the user can size it to: 640 x 560 at 96 DPI.
vk::ui::Rect minimum_window_size(int dpi);

} // namespace vk::developer
