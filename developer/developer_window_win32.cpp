// The developer window: its controls, the window procedure, tabs, texts, layout and
// the pickers.
#include "developer/developer_window.h"

#include "builder/export.h"
#include "developer/developer_settings.h"
#include "foundation/text.h"
#include "gui/app_shell.h"
#include "gui/localisation.h"
#include "gui/path_picker.h"
#include "gui/window_helpers.h"

#include <commctrl.h>

#include <memory>

namespace vk::developer {

// Builds the developer window's controls from a per-row style table, routes their commands and
// notifications, and keeps texts, tabs and layout in step with the chosen language, area and DPI.
// WM_CREATE stores the window and its DPI, creates every control, sets the idle job state and then
// calls applyTexts, which fills all texts and lays the controls out. Changing the language or the
// tab rewrites builder.ini through saveSettings. Job and inspector handlers live elsewhere and are
// reached through the commands and the private messages the window procedure forwards. All of this
// runs on the window thread and shares g_state.
DeveloperState g_state;

namespace {

// Only the language label, the language combo and the tabs carry WS_VISIBLE; every other row is
// created hidden and appears only when something shows it, as selectTab does for an area's rows.
constexpr DWORD kPathField = WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL;
constexpr DWORD kBrowse = WS_TABSTOP;

// The class, style and extended style handed to create_control for one row; the id comes from the
// portable control table.
struct ControlStyle {
    const wchar_t* className;
    DWORD style;
    DWORD exStyle;
};

// By row; the ids and text keys are in the portable control table.
const ControlStyle kStyles[RowCount + 1] = {
    {},
    {L"STATIC", WS_VISIBLE, 0},
    {WC_COMBOBOXW, WS_VISIBLE | WS_VSCROLL | WS_TABSTOP | CBS_DROPDOWNLIST, 0},
    {WC_TABCONTROLW, WS_VISIBLE | WS_CLIPSIBLINGS | WS_TABSTOP, 0},
    {L"BUTTON", WS_TABSTOP, 0},
    {PROGRESS_CLASSW, 0, 0},
    {L"STATIC", SS_ENDELLIPSIS, 0},
    {L"EDIT", WS_BORDER | WS_VSCROLL | WS_HSCROLL | ES_MULTILINE | ES_AUTOVSCROLL | ES_READONLY, 0},
    // Export area.
    {L"STATIC", 0, 0},
    {L"STATIC", 0, 0},
    {L"EDIT", kPathField, 0},
    {L"BUTTON", kBrowse, 0},
    {L"STATIC", 0, 0},
    {L"EDIT", kPathField, 0},
    {L"BUTTON", kBrowse, 0},
    {L"STATIC", 0, 0},
    {L"EDIT", kPathField, 0},
    {L"BUTTON", kBrowse, 0},
    {L"STATIC", 0, 0},
    {L"EDIT", kPathField, 0},
    {L"BUTTON", kBrowse, 0},
    {L"BUTTON", WS_TABSTOP | BS_DEFPUSHBUTTON, 0},
    {L"BUTTON", WS_TABSTOP, 0},
    // Build area.
    {L"STATIC", 0, 0},
    {L"STATIC", 0, 0},
    {L"EDIT", kPathField, 0},
    {L"BUTTON", kBrowse, 0},
    {L"STATIC", 0, 0},
    {L"EDIT", kPathField, 0},
    {L"BUTTON", kBrowse, 0},
    {L"STATIC", 0, 0},
    {L"EDIT", kPathField, 0},
    {L"BUTTON", kBrowse, 0},
    {L"STATIC", 0, 0},
    {L"EDIT", kPathField, 0},
    {L"BUTTON", kBrowse, 0},
    {L"STATIC", 0, 0},
    {WC_COMBOBOXW, WS_TABSTOP | CBS_DROPDOWNLIST, 0},
    {L"BUTTON", WS_TABSTOP | BS_AUTOCHECKBOX, 0},
    {L"BUTTON", WS_TABSTOP | BS_DEFPUSHBUTTON, 0},
    {L"BUTTON", WS_TABSTOP, 0},
    {L"BUTTON", WS_TABSTOP, 0},
    // Inspect area.
    {L"STATIC", 0, 0},
    {L"EDIT", kPathField, 0},
    {L"BUTTON", kBrowse, 0},
    {L"BUTTON", WS_TABSTOP | BS_DEFPUSHBUTTON, 0},
    {L"STATIC", SS_ENDELLIPSIS, 0},
    {WC_LISTVIEWW, WS_TABSTOP | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS, WS_EX_CLIENTEDGE},
    {L"EDIT", WS_VSCROLL | ES_MULTILINE | ES_READONLY, WS_EX_CLIENTEDGE},
};

// kStyles and control_spec are both indexed by row, so the two tables must list rows in the same
// order or a control gets another row's class or id.
void create_row(int row) {
    const ControlStyle& s = kStyles[row];
    g_state.controls[row] = vk::ui::create_control(
        s.className, s.style, control_spec(static_cast<Row>(row)).id, s.exStyle);
}

// Rows 1 to 3, then the areas' own rows, then the job rows they share: the order in
// which the keyboard moves through them.
void create_controls() {
    for (int row = LangLabel; row <= Tabs; ++row) {
        create_row(row);
    }
    for (int row = ExpIntro; row <= InspIssues; ++row) {
        create_row(row);
    }
    for (int row = CancelButton; row <= LogBox; ++row) {
        create_row(row);
    }
    // Full-row selection and grid lines are extended list-view styles, so they are set by message
    // after creation rather than through the creation style.
    ListView_SetExtendedListViewStyle(control(InspList), LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
    // The progress bar runs from 0 to 1000 instead of the default 0 to 100, giving a finer step.
    SendMessageW(control(ProgressBar), PBM_SETRANGE32, 0, 1000);
    SendMessageW(control(LogBox), EM_SETLIMITTEXT, kLogLimit, 0);
    // Languages go in the order languages() returns them, so a combo index is also an index into
    // that list, which on_language_change relies on; if the current language is not found, the
    // first entry is selected.
    int selected = 0;
    int index = 0;
    for (const vk::ui::Language* language : vk::ui::languages()) {
        SendMessageW(control(LangCombo), CB_ADDSTRING, 0,
                     reinterpret_cast<LPARAM>(language->displayName));
        if (language == vk::ui::current_language()) {
            selected = index;
        }
        ++index;
    }
    SendMessageW(control(LangCombo), CB_SETCURSEL, selected, 0);
}

// The picker opens at whatever the field already holds; an empty result, as from a cancelled
// picker, leaves the field unchanged.
void browseIntoEdit(Row field, bool folder, const char* titleKey) {
    const std::wstring picked =
        vk::ui::pick_path(folder, control_text(field), vk::ui::tr(titleKey), {});
    if (!picked.empty()) {
        set_control_text(field, picked);
    }
}

void on_language_change() {
    const LRESULT index = SendMessageW(control(LangCombo), CB_GETCURSEL, 0, 0);
    const auto list = vk::ui::languages();
    // CB_GETCURSEL answers CB_ERR (-1) when nothing is selected, and an index past the list is
    // also ignored, so no language change or save happens then.
    if (index < 0 || static_cast<std::size_t>(index) >= list.size()) {
        return;
    }
    vk::ui::set_language(list[static_cast<std::size_t>(index)]->code);
    // A language picked by hand ends the command-line forcing, so the save that follows writes the
    // file again.
    g_state.languageForced = false;
    applyTexts();
    saveSettings();
}

// The case labels are control ids; they must match the ids in the portable control table, or the
// control's clicks fall to the default case and do nothing.
void on_command(int id, int notification) {
    switch (id) {
    // Enter and Esc where no button takes them (the message loop's dialog navigation
    // turns them into IDOK and IDCANCEL): the shown area's run button, and Cancel.
    case IDOK:
        // Enter clicks the shown area's run button only while it is enabled, so it cannot start
        // what a disabled button would not.
        if (IsWindowEnabled(control(run_button(g_state.area)))) {
            SendMessageW(control(run_button(g_state.area)), BM_CLICK, 0, 0);
        }
        break;
    case IDCANCEL:
        // Esc cancels only while a job runs and Cancel is enabled; otherwise it is ignored.
        if (g_state.busy && IsWindowEnabled(control(CancelButton))) {
            cancelJob();
        }
        break;
    case 100:
        if (notification == CBN_SELCHANGE) {
            on_language_change();
        }
        break;
    case 102:
        cancelJob();
        break;
    case 107:
        browseIntoEdit(ExpDisc, false, "dlg.disc_title");
        break;
    case 113:
        browseIntoEdit(ExpDisc2, false, "dlg.disc2_title");
        break;
    case 109:
        browseIntoEdit(ExpProject, true, "dev.dlg.project_title");
        break;
    case 111:
        browseIntoEdit(ExpResources, true, "dev.dlg.resources_title");
        break;
    case 114:
        // A start while a job is running is ignored, so only one worker runs at a time.
        if (!g_state.busy) {
            startExportTab();
        }
        break;
    case 115:
        vk::ui::open_in_shell(g_state.lastResult.projectDir, {});
        break;
    case 117: {
        // Also when nothing was picked: the project already in the field names its
        // resources folder too. An empty field names no project, not the current folder.
        browseIntoEdit(BldProject, true, "dev.dlg.project_title");
        // Example: a project field holding a folder whose read_project_resources gives a resources
        // path puts that path into BldOut; an empty result keeps BldOut as it was.
        const std::wstring project = control_text(BldProject);
        const std::filesystem::path resources =
            project.empty() ? std::filesystem::path()
                            : vk::builder::read_project_resources(path_from_wide(project));
        if (!resources.empty()) {
            set_control_text(BldOut, wide_from_path(resources));
        }
        break;
    }
    case 119:
        browseIntoEdit(BldOut, true, "dlg.out_title");
        break;
    case 121:
        browseIntoEdit(BldDisc, false, "dlg.disc_title");
        break;
    case 125:
        browseIntoEdit(BldDisc2, false, "dlg.disc2_title");
        break;
    case 126:
        if (!g_state.busy) {
            startBuildTab();
        }
        break;
    case 127:
        vk::ui::open_in_shell(g_state.lastResult.installDir, {});
        break;
    case 128:
        // The executable is opened with the install folder passed along as the second argument.
        vk::ui::open_in_shell(g_state.lastResult.exePath, g_state.lastResult.installDir);
        break;
    case 130:
        browseIntoEdit(InspFolder, true, "dev.dlg.inspect_title");
        break;
    case 131:
        runInspection(control_text(InspFolder));
        break;
    default:
        break;
    }
}

// The guard gets four callbacks in this order: whether a job runs, the Yes/No question, the cancel
// path and the destroy. The cancel path sets closeWhenDone before cancelJob so the flag is already
// in place when the job's end is handled.
void on_close() {
    g_state.closeGuard.onClose(
        g_state.autoMode, {[] { return g_state.busy; },
                           [] {
                               return vk::ui::show_message(vk::ui::tr("dev.msg.close_running"),
                                                           MB_ICONQUESTION | MB_YESNO) == IDYES;
                           },
                           [] {
                               g_state.closeWhenDone = true;
                               cancelJob();
                           },
                           [] { DestroyWindow(g_state.mainWindow); }});
}

void on_dpi_changed(int dpi, const RECT& suggested) {
    // The DPI is stored first because layoutControls reads g_state.dpi.
    g_state.dpi = dpi;
    vk::ui::apply_dpi_change(suggested);
    layoutControls();
}

} // namespace

std::wstring control_text(Row row) {
    return vk::ui::window_text(control(row));
}

void set_control_text(Row row, const std::wstring& text) {
    SetWindowTextW(control(row), text.c_str());
}

FormFields read_form() {
    FormFields form;
    form.exportDisc1 = control_text(ExpDisc);
    form.exportDisc2 = control_text(ExpDisc2);
    form.exportProject = control_text(ExpProject);
    form.exportResources = control_text(ExpResources);
    form.buildProject = control_text(BldProject);
    form.buildOut = control_text(BldOut);
    form.buildDisc1 = control_text(BldDisc);
    form.buildDisc2 = control_text(BldDisc2);
    form.inspectFolder = control_text(InspFolder);
    // Index 1 is the second entry applyTexts adds (Debug); any other selection, including none,
    // counts as Release.
    form.debug = SendMessageW(control(BldTypeCombo), CB_GETCURSEL, 0, 0) == 1;
    form.clean = SendMessageW(control(BldClean), BM_GETCHECK, 0, 0) == BST_CHECKED;
    return form;
}

// The reverse of read_form: debug selects index 1, anything else index 0, and the check box is set
// or cleared to match clean.
void write_form(const FormFields& form) {
    set_control_text(ExpDisc, form.exportDisc1);
    set_control_text(ExpDisc2, form.exportDisc2);
    set_control_text(ExpProject, form.exportProject);
    set_control_text(ExpResources, form.exportResources);
    set_control_text(BldProject, form.buildProject);
    set_control_text(BldOut, form.buildOut);
    set_control_text(BldDisc, form.buildDisc1);
    set_control_text(BldDisc2, form.buildDisc2);
    set_control_text(InspFolder, form.inspectFolder);
    SendMessageW(control(BldTypeCombo), CB_SETCURSEL, form.debug ? 1 : 0, 0);
    SendMessageW(control(BldClean), BM_SETCHECK, form.clean ? BST_CHECKED : BST_UNCHECKED, 0);
}

// Passes the current language code and area; the portable saveSettings writes nothing while the
// language is forced or the path is empty.
void saveSettings() {
    vk::developer::saveSettings(g_state.settingsFile, read_form(), vk::ui::current_language()->code,
                                g_state.area, g_state.languageForced);
}

// The box's icon is combined with Yes/No for a question or OK otherwise; the return value is the
// pressed button's id, such as IDYES or IDOK.
int show_box(const Box& box, bool question) {
    return vk::ui::show_message(render(box.text),
                                vk::ui::message_box_icon(box.icon) | (question ? MB_YESNO : MB_OK));
}

// Every area's rows are hidden first and the chosen area's rows shown after, so a row listed in
// more than one area stays visible when the chosen area lists it. The tab control's selection is
// set too, so a call from code matches what a click would show.
void selectTab(int area) {
    g_state.area = area;
    for (int each = ExportArea; each <= InspectArea; ++each) {
        for (Row row : tab_rows(each)) {
            ShowWindow(control(row), SW_HIDE);
        }
    }
    for (Row row : tab_rows(area)) {
        ShowWindow(control(row), SW_SHOW);
    }
    SendMessageW(control(Tabs), TCM_SETCURSEL, static_cast<WPARAM>(area), 0);
    layoutControls();
}

void setStatus(const Text& status) {
    // The status is kept as a Text, not as rendered words, so applyTexts can render it again in a
    // newly chosen language.
    g_state.status = status;
    set_control_text(StatusLine, render(status));
}

void applyTexts() {
    SetWindowTextW(g_state.mainWindow, vk::ui::tr("dev.title").c_str());
    for (const ControlSpec& spec : control_specs()) {
        if (spec.textKey) {
            set_control_text(spec.row, vk::ui::tr(spec.textKey));
        }
    }
    HWND tabs = control(Tabs);
    const char* const tabKeys[] = {"dev.tab.export", "dev.tab.build", "dev.tab.inspect"};
    // At WM_CREATE the tab control has no items yet and all three are inserted; on later calls the
    // existing items are renamed in place.
    const LRESULT existing = SendMessageW(tabs, TCM_GETITEMCOUNT, 0, 0);
    for (int i = 0; i < 3; ++i) {
        std::wstring text = vk::ui::tr(tabKeys[i]);
        TCITEMW item{};
        item.mask = TCIF_TEXT;
        // pszText points into text, which lives until the end of the loop body and so through the
        // SendMessageW that copies it.
        item.pszText = text.data();
        SendMessageW(tabs, i < existing ? TCM_SETITEMW : TCM_INSERTITEMW, static_cast<WPARAM>(i),
                     reinterpret_cast<LPARAM>(&item));
    }
    HWND type = control(BldTypeCombo);
    // The type combo is emptied and refilled in the new language, so its selection is read first
    // and put back: 1 stays Debug, and anything else, including CB_ERR on the first call, becomes
    // Release.
    const LRESULT selected = SendMessageW(type, CB_GETCURSEL, 0, 0);
    SendMessageW(type, CB_RESETCONTENT, 0, 0);
    for (const char* key : {"dev.bld.release", "dev.bld.debug"}) {
        SendMessageW(type, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(vk::ui::tr(key).c_str()));
    }
    SendMessageW(type, CB_SETCURSEL, selected == 1 ? 1 : 0, 0);
    set_control_text(StatusLine, render(g_state.status));
    fillInspector();
    layoutControls();
}

void layoutControls() {
    RECT client{};
    GetClientRect(g_state.mainWindow, &client);
    for (const Placement& p :
         layout_controls(g_state.area, client.right, client.bottom, g_state.dpi)) {
        // For a combo box the window height given to MoveWindow also sets the dropped list's
        // height, so dropHeight is used when the layout gives one.
        MoveWindow(control(p.row), p.rect.x, p.rect.y, p.rect.w,
                   p.dropHeight ? p.dropHeight : p.rect.h, TRUE);
    }
}

LRESULT CALLBACK developerWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_CREATE:
        // The window and its DPI are stored before create_controls, and setBusy runs before
        // applyTexts, which ends with layoutControls, so the first layout already sees the final
        // state.
        g_state.mainWindow = window;
        g_state.dpi = static_cast<int>(GetDpiForWindow(window));
        vk::ui::set_main_window(window);
        vk::ui::create_ui_font();
        create_controls();
        setBusy(false);
        applyTexts();
        return 0;
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    case WM_CLOSE:
        on_close();
        return 0;
    case WM_GETMINMAXINFO:
        // WM_GETMINMAXINFO can arrive before WM_CREATE has stored the window, so 96 DPI is used
        // until then.
        vk::ui::set_minimum_size(lParam,
                                 minimum_window_size(g_state.mainWindow ? g_state.dpi : 96));
        return 0;
    case WM_NOTIFY: {
        const auto* header = reinterpret_cast<const NMHDR*>(lParam);
        // Only a selection change from the tab control's id switches the area and saves it; other
        // notifications are ignored.
        if (header->idFrom == 101 && header->code == TCN_SELCHANGE) {
            selectTab(static_cast<int>(SendMessageW(control(Tabs), TCM_GETCURSEL, 0, 0)));
            saveSettings();
        }
        return 0;
    }
    case WM_DPICHANGED:
        // The high word of wParam carries the new DPI, and lParam points to the rectangle the
        // system suggests for it.
        on_dpi_changed(HIWORD(wParam), *reinterpret_cast<const RECT*>(lParam));
        return 0;
    case WM_SIZE:
        // Sizes that arrive before WM_CREATE has stored the window and created the controls are
        // skipped.
        if (g_state.mainWindow) {
            layoutControls();
        }
        return 0;
    case kLogTextMessage:
        onLogText();
        return 0;
    case WM_TIMER:
        if (wParam == kLogTimer) {
            onLogTimer();
            return 0;
        }
        // Timers other than the log timer go to the default handling.
        return DefWindowProcW(window, message, wParam, lParam);
    case kProgressMessage:
        onProgress(lParam);
        return 0;
    case kJobFinishedMessage:
        onBuildFinished(lParam);
        return 0;
    case WM_COMMAND:
        // The low word is the control id and the high word the notification code, such as
        // CBN_SELCHANGE for the language combo.
        on_command(LOWORD(wParam), HIWORD(wParam));
        return 0;
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}

} // namespace vk::developer
