/*
 * Converts an inspection report into translated, wide-character text for the Inspect area. The
 * column table gives each column's text key and width at 96 DPI. inspector_rows builds one
 * eight-cell row per item in that same column order, and the issues and summary functions format
 * the problems and the counts.
 */
#include "developer/developer_report_view.h"

#include "foundation/text.h"
#include "gui/localisation.h"

namespace vk::developer {

using vk::builder::InspectItem;
using vk::builder::InspectProblem;
using vk::builder::InspectReport;

// The order here must match the order of the cells in inspector_rows.
const InspectorColumn kInspectorColumnTable[kInspectorColumns] = {
    {"dev.insp.col.kind", 90},    {"dev.insp.col.id", 40},     {"dev.insp.col.name", 120},
    {"dev.insp.col.state", 190},  {"dev.insp.col.origin", 80}, {"dev.insp.col.mod", 50},
    {"dev.insp.col.detail", 220}, {"dev.insp.col.file", 300},
};

std::vector<InspectorRow> inspector_rows(const InspectReport& report) {
    std::vector<InspectorRow> rows;
    rows.reserve(report.items.size());
    for (const InspectItem& item : report.items) {
        // The kind, state, origin and mod cells are translated keys; the id, name and detail cells
        // are converted from UTF-8.
        rows.push_back({
            vk::ui::tr(vk::builder::item_kind_key(item.kind)),
            from_utf8(item.id),
            from_utf8(item.name),
            vk::ui::tr(vk::builder::item_state_key(item.state)),
            vk::ui::tr(vk::builder::item_origin_key(item.origin)),
            vk::ui::tr(item.mod ? "dev.mod.yes" : "dev.mod.no"),
            from_utf8(item.detail),
            item.file.empty() ? item.manifest : item.file,
        });
    }
    return rows;
}

std::wstring inspector_issues(const InspectReport& report) {
    std::wstring text;
    for (const InspectProblem& problem : report.problems) {
        // Each problem's key is formatted with its single argument.
        text += vk::ui::tr_format(vk::builder::problem_kind_key(problem.kind),
                                  {from_utf8(problem.argument)});
        text += L"\r\n";
    }
    return text;
}

std::wstring inspector_summary(const InspectReport& report) {
    // Arguments: the root folder, the item count and the problem count.
    return vk::ui::tr_format("dev.insp.summary", {report.root, std::to_wstring(report.items.size()),
                                                  std::to_wstring(report.problems.size())});
}

} // namespace vk::developer
