// The Inspect area: runs the inspector on the window thread and fills the list view,
// the problems box and the summary line.
#include "developer/developer_window.h"

#include "developer/developer_report_view.h"
#include "gui/localisation.h"
#include "gui/window_helpers.h"

#include <commctrl.h>

namespace vk::developer {

// Runs synchronously on the window thread. An empty folder returns at once and keeps the previous
// report. The settings are saved afterwards so that the folder persists.
void runInspection(const std::wstring& folder) {
    if (folder.empty()) {
        return;
    }
    g_state.report = vk::builder::inspect_folder(folder, L"Varnok");
    g_state.haveReport = true;
    fillInspector();
    saveSettings();
}

void fillInspector() {
    HWND list = control(InspList);
    SendMessageW(list, LVM_DELETEALLITEMS, 0, 0);
    // Deleting column 0 until the call fails removes every column, so the headers are rebuilt in
    // the current language.
    while (SendMessageW(list, LVM_DELETECOLUMN, 0, 0)) {
    }
    for (std::size_t i = 0; i < kInspectorColumns; ++i) {
        std::wstring text = vk::ui::tr(kInspectorColumnTable[i].key);
        LVCOLUMNW column{};
        column.mask = LVCF_TEXT | LVCF_WIDTH;
        // The pointer stays valid because `text` outlives the SendMessageW call.
        column.pszText = text.data();
        column.cx = vk::ui::scale_for_window(kInspectorColumnTable[i].width);
        SendMessageW(list, LVM_INSERTCOLUMNW, i, reinterpret_cast<LPARAM>(&column));
    }
    // Without a report the list keeps only its headers, and the text boxes are cleared.
    if (!g_state.haveReport) {
        set_control_text(InspSummary, L"");
        set_control_text(InspIssues, L"");
        return;
    }
    int index = 0;
    // The temporary vector lives until the loop ends, so the `data()` pointers stay valid through
    // each SendMessageW call.
    for (InspectorRow& row : inspector_rows(g_state.report)) {
        LVITEMW item{};
        item.mask = LVIF_TEXT;
        item.iItem = index;
        item.pszText = row[0].data();
        // The item is inserted with its first cell; the other seven cells are then set by index.
        SendMessageW(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
        for (std::size_t cell = 1; cell < kInspectorColumns; ++cell) {
            LVITEMW sub{};
            sub.iSubItem = static_cast<int>(cell);
            sub.pszText = row[cell].data();
            SendMessageW(list, LVM_SETITEMTEXTW, index, reinterpret_cast<LPARAM>(&sub));
        }
        ++index;
    }
    set_control_text(InspIssues, inspector_issues(g_state.report));
    set_control_text(InspSummary, inspector_summary(g_state.report));
}

} // namespace vk::developer
