/*
 * Creates and drives the player's main window. kControls lists every control once, with its state
 * member, class, style, id, text key and tip key, and separate loops walk it to create the
 * controls, set their texts and set their tooltips. g_recompiler holds the state shared with the
 * build code. The window procedure fills mainWindow at WM_CREATE, and the worker's news arrives as
 * kProgressMessage and kFinishedMessage with heap payloads. Texts are reapplied after a language
 * pick, and layout reruns on WM_SIZE and DPI changes.
 */
#include "player/recompiler_window_win32.h"

#include "foundation/file_util.h"
#include "gui/app_shell.h"
#include "gui/keyboard_focus.h"
#include "gui/known_folders.h"
#include "gui/localisation.h"
#include "gui/path_picker.h"
#include "gui/window_helpers.h"
#include "player/recompiler_form.h"
#include "player/recompiler_layout.h"

#include <commctrl.h>

namespace vk::player {

RecompilerState g_recompiler;

namespace {

RecompilerState& S = g_recompiler;

// handle is a pointer to a member, so S.*handle reaches that control's field in the one state
// object; the table needs no window handles when it is built.
struct ControlSpec {
    HWND RecompilerState::*handle;
    const wchar_t* className;
    DWORD style;
    int id;
    const char* textKey; // applied by applyRecompilerTexts; null for fields and the status
    // Tooltip text key; null means the control gets no tooltip.
    const char* tipKey;
};

// Path fields get a border and horizontal auto-scroll, so a long path stays editable in a narrow
// field.
constexpr DWORD kPathField = WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL;

// Rows 1 to 21 of the window, in creation order.
const ControlSpec kControls[] = {
    {&RecompilerState::langLabel, L"STATIC", SS_RIGHT, -1, "lang.label", nullptr},
    {&RecompilerState::language, L"ComboBox", WS_VSCROLL | WS_TABSTOP | CBS_DROPDOWNLIST,
     kIdLanguage, nullptr, "tip.lang"},
    {&RecompilerState::help, L"BUTTON", WS_TABSTOP, kIdHelp, "btn.help", nullptr},
    {&RecompilerState::intro, L"STATIC", 0, -1, "app.intro", nullptr},
    {&RecompilerState::discLabel, L"STATIC", 0, -1, "disc.label", nullptr},
    {&RecompilerState::disc, L"EDIT", kPathField, kIdDisc, nullptr, "tip.disc"},
    {&RecompilerState::discBrowse, L"BUTTON", WS_TABSTOP, kIdDiscBrowse, "browse", nullptr},
    {&RecompilerState::disc2Label, L"STATIC", 0, -1, "disc2.label", nullptr},
    {&RecompilerState::disc2, L"EDIT", kPathField, kIdDisc2, nullptr, "tip.disc2"},
    {&RecompilerState::disc2Browse, L"BUTTON", WS_TABSTOP, kIdDisc2Browse, "browse", nullptr},
    {&RecompilerState::outLabel, L"STATIC", 0, -1, "out.label", nullptr},
    {&RecompilerState::out, L"EDIT", kPathField, kIdOut, nullptr, "tip.out"},
    {&RecompilerState::outBrowse, L"BUTTON", WS_TABSTOP, kIdOutBrowse, "browse", nullptr},
    {&RecompilerState::portable, L"BUTTON", WS_TABSTOP | BS_AUTOCHECKBOX, kIdPortable,
     "portable.check", "tip.portable"},
    {&RecompilerState::portableNote, L"STATIC", 0, -1, nullptr, nullptr},
    {&RecompilerState::build, L"BUTTON", WS_TABSTOP | BS_DEFPUSHBUTTON, kIdBuild, "btn.build",
     "tip.build"},
    {&RecompilerState::cancelButton, L"BUTTON", WS_TABSTOP, kIdCancel, "btn.cancel", nullptr},
    {&RecompilerState::open, L"BUTTON", WS_TABSTOP, kIdOpen, "btn.open", nullptr},
    {&RecompilerState::play, L"BUTTON", WS_TABSTOP, kIdPlay, "btn.play", nullptr},
    {&RecompilerState::progress, PROGRESS_CLASSW, 0, kIdProgress, nullptr, nullptr},
    {&RecompilerState::status, L"STATIC", SS_ENDELLIPSIS, kIdStatus, nullptr, nullptr},
};

// The checkbox's state is read from the control each time, since no field keeps a copy of it.
bool portableChecked() {
    return SendMessageW(S.portable, BM_GETCHECK, 0, 0) == BST_CHECKED;
}

void applyPortableNote() {
    SetWindowTextW(S.portableNote,
                   vk::ui::tr(portableChecked() ? "portable.on" : "portable.off").c_str());
}

// Each created handle is stored through its member pointer. The combo's items follow the order of
// languages(), so onLanguagePicked can map a combo index back to languages()[index].
void createControls() {
    for (const ControlSpec& c : kControls) {
        HWND control = vk::ui::create_control(c.className, c.style, c.id, 0);
        S.*c.handle = control;
        if (c.handle == &RecompilerState::language) {
            for (const vk::ui::Language* language : vk::ui::languages()) {
                SendMessageW(control, CB_ADDSTRING, 0,
                             reinterpret_cast<LPARAM>(language->displayName));
            }
        }
    }
    // The 0..1000 range matches the bar positions that progressUpdate and endOfBuild produce.
    SendMessageW(S.progress, PBM_SETRANGE32, 0, 1000);
    // A single tooltip window serves every control; setControlTip registers each control with it.
    S.tooltip = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP,
                                CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                                S.mainWindow, nullptr, GetModuleHandleW(nullptr), nullptr);
    // A maximum width makes long tips wrap onto several lines.
    SendMessageW(S.tooltip, TTM_SETMAXTIPWIDTH, 0, 400);
}

void place(HWND control, const vk::ui::Rect& r) {
    MoveWindow(control, r.x, r.y, r.w, r.h, TRUE);
}

void onDpiChanged(LPARAM lParam) {
    // lParam of WM_DPICHANGED points to the suggested new window rectangle; the layout is then
    // recomputed at the new DPI.
    vk::ui::apply_dpi_change(*reinterpret_cast<const RECT*>(lParam));
    layoutRecompilerWindow();
}

void onLanguagePicked() {
    const LRESULT index = SendMessageW(S.language, CB_GETCURSEL, 0, 0);
    const auto languages = vk::ui::languages();
    // CB_GETCURSEL gives -1 when nothing is selected; that and any index past the list are
    // ignored.
    if (index < 0 || static_cast<size_t>(index) >= languages.size()) {
        return;
    }
    vk::ui::set_language(languages[index]->code);
    // Picking a language ends the --idioma override, so the form and the language are saved now
    // and again at later builds.
    S.languageForced = false;
    saveRecompilerIni(recompilerIniPath(), readFormSettings());
    applyRecompilerTexts();
}

void browseInto(HWND field, bool folder, const char* titleKey) {
    const std::wstring chosen = browseForPath(folder, windowText(field), titleKey);
    // An empty result, as a dismissed dialog gives, leaves the field unchanged.
    if (!chosen.empty()) {
        SetWindowTextW(field, chosen.c_str());
    }
}

void onCommand(int id, int code) {
    switch (id) {
    // IDOK is the Enter key through the default Build button; the running check keeps a second
    // build from starting.
    case IDOK:
    case kIdBuild:
        if (!S.running) {
            startBuild();
        }
        break;
    case IDCANCEL:
        // Esc is the Cancel button's key: off with it at the installation step.
        if (IsWindowEnabled(S.cancelButton)) {
            cancelRecompile();
        }
        break;
    case kIdCancel:
        cancelRecompile();
        break;
    case kIdLanguage:
        if (code == CBN_SELCHANGE) {
            onLanguagePicked();
        }
        break;
    case kIdHelp:
        showHelp();
        break;
    case kIdDiscBrowse:
        browseInto(S.disc, false, "dlg.disc_title");
        break;
    case kIdDisc2Browse:
        browseInto(S.disc2, false, "dlg.disc2_title");
        break;
    case kIdOutBrowse:
        browseInto(S.out, true, "dlg.out_title");
        break;
    case kIdPortable:
        applyPortableNote();
        break;
    case kIdOpen:
        // setRunning enables Open and Play only when lastResult.ok is true, so these use the paths
        // of a successful build.
        vk::ui::open_in_shell(S.lastResult.installDir, {});
        break;
    case kIdPlay:
        vk::ui::open_in_shell(S.lastResult.exePath, S.lastResult.installDir);
        break;
    default:
        break;
    }
}

void onClose() {
    // Four callbacks for closeGuard: whether a build runs, the Yes/No confirmation, the cancel
    // request and the direct destroy. The third sets closeRequested, so onRecompileFinished
    // destroys the window quietly once the cancelled build ends.
    S.closeGuard.onClose(S.autoMode,
                         {[] { return S.running; },
                          [] {
                              return vk::ui::show_message(vk::ui::tr("msg.close_running"),
                                                          MB_ICONQUESTION | MB_YESNO) == IDYES;
                          },
                          [] {
                              S.closeRequested = true;
                              cancelRecompile();
                          },
                          [] { DestroyWindow(S.mainWindow); }});
}

} // namespace

std::filesystem::path recompilerIniPath() {
    return vk::player::recompilerIniPath(vk::ui::local_app_data_folder());
}

// The portable checkbox is not included, so only the three paths and the language code are
// remembered.
RecompilerSettings readFormSettings() {
    return {windowText(S.disc), windowText(S.disc2), windowText(S.out),
            vk::ui::current_language()->code};
}

std::wstring windowText(HWND control) {
    return vk::ui::window_text(control);
}

void setControlTip(HWND control, const char* key) {
    const std::wstring text = vk::ui::tr(key);
    TOOLINFOW info{};
    info.cbSize = sizeof(info);
    // TTF_IDISHWND makes uId the control's handle, and TTF_SUBCLASS lets the tooltip watch that
    // control's mouse messages itself.
    info.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    info.hwnd = S.mainWindow;
    info.uId = reinterpret_cast<UINT_PTR>(control);
    // The query fills info, so uFlags is set again afterwards. A control already registered gets
    // its text updated; a new one is added.
    const bool known =
        SendMessageW(S.tooltip, TTM_GETTOOLINFOW, 0, reinterpret_cast<LPARAM>(&info)) != 0;
    info.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    // lpszText is a non-const field; text lives until after the SendMessageW call that reads it.
    info.lpszText = const_cast<wchar_t*>(text.c_str());
    SendMessageW(S.tooltip, known ? TTM_UPDATETIPTEXTW : TTM_ADDTOOLW, 0,
                 reinterpret_cast<LPARAM>(&info));
}

// Reapplies every text in the current language: the title and control texts, then the portable
// note, the tooltips, the status line rebuilt from its stored keys, and finally the layout.
void applyRecompilerTexts() {
    SetWindowTextW(S.mainWindow, vk::ui::tr("app.title").c_str());
    for (const ControlSpec& c : kControls) {
        if (c.textKey != nullptr) {
            SetWindowTextW(S.*c.handle, vk::ui::tr(c.textKey).c_str());
        }
    }
    applyPortableNote();
    for (const ControlSpec& c : kControls) {
        if (c.tipKey != nullptr) {
            setControlTip(S.*c.handle, c.tipKey);
        }
    }
    refreshStatusLine();
    layoutRecompilerWindow();
}

void layoutRecompilerWindow() {
    // status is the last control kControls creates, so while it is null the controls are not all
    // there and sizing messages are ignored.
    if (S.mainWindow == nullptr || S.status == nullptr) {
        return;
    }
    RECT client;
    GetClientRect(S.mainWindow, &client);
    const RecompilerLayout l =
        recompilerLayout(client.right, static_cast<int>(GetDpiForWindow(S.mainWindow)));
    place(S.langLabel, l.langLabel);
    // A combo box's window height is the height of its drop-down list, so comboDropHeight replaces
    // the row height.
    place(S.language, {l.combo.x, l.combo.y, l.combo.w, l.comboDropHeight});
    place(S.help, l.help);
    place(S.intro, l.intro);
    place(S.discLabel, l.discLabel);
    place(S.disc, l.disc);
    place(S.discBrowse, l.discBrowse);
    place(S.disc2Label, l.disc2Label);
    place(S.disc2, l.disc2);
    place(S.disc2Browse, l.disc2Browse);
    place(S.outLabel, l.outLabel);
    place(S.out, l.out);
    place(S.outBrowse, l.outBrowse);
    place(S.portable, l.portable);
    place(S.portableNote, l.portableNote);
    place(S.build, l.build);
    place(S.cancelButton, l.cancel);
    place(S.open, l.open);
    place(S.play, l.play);
    place(S.progress, l.progress);
    place(S.status, l.status);
}

// The key and arguments are kept instead of the finished text, so refreshStatusLine can render the
// line again in another language.
void updateStatus(std::string key, std::vector<std::wstring> args) {
    S.statusKey = std::move(key);
    S.statusArgs = std::move(args);
    refreshStatusLine();
}

void refreshStatusLine() {
    SetWindowTextW(S.status,
                   statusLineText(S.statusKey, S.statusArgs, S.stepKey, S.percent).c_str());
}

void setRunning(bool running) {
    S.running = running;
    // While a build runs, the inputs and Build are disabled and Cancel is enabled; Open and Play
    // are enabled only when idle after a successful result.
    for (HWND control :
         {S.disc, S.disc2, S.out, S.discBrowse, S.disc2Browse, S.outBrowse, S.portable, S.build}) {
        EnableWindow(control, !running);
    }
    EnableWindow(S.cancelButton, running);
    const bool done = !running && S.lastResult.ok;
    EnableWindow(S.open, done);
    EnableWindow(S.play, done);
    // Keyboard focus goes to Cancel while running and to Build otherwise.
    vk::ui::keep_keyboard_focus(S.mainWindow, running ? S.cancelButton : S.build);
}

void showHelp() {
    MessageBoxW(S.mainWindow, vk::ui::tr("help.body").c_str(), vk::ui::tr("help.title").c_str(),
                MB_ICONINFORMATION);
}

std::wstring browseForPath(bool folder, const std::wstring& current, const char* titleKey) {
    // A folder pick always uses "dlg.out_title"; titleKey is used only for file picks.
    const std::wstring title = vk::ui::tr(folder ? "dlg.out_title" : titleKey);
    return vk::ui::pick_path(folder, current, title, vk::exe_dir());
}

LRESULT CALLBACK recompilerWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_CREATE:
        // mainWindow is set before createControls, which makes S.mainWindow the tooltip's owner.
        S.mainWindow = window;
        vk::ui::set_main_window(window);
        vk::ui::create_ui_font();
        createControls();
        // Sets the starting enabled state: inputs and Build on, Cancel off, and Open and Play
        // following lastResult.ok.
        setRunning(false);
        return 0;
    case WM_DESTROY:
        // Posting quit ends the message loop, so each path that destroys the window ends the
        // program.
        PostQuitMessage(0);
        return 0;
    case WM_CLOSE:
        // WM_CLOSE is not passed to DefWindowProcW, so the window closes only through the destroy
        // callback given to closeGuard.
        onClose();
        return 0;
    case WM_GETMINMAXINFO: {
        // WM_GETMINMAXINFO can arrive before WM_CREATE sets mainWindow. Then, and also when
        // GetDpiForWindow gives 0, 96 DPI is used.
        const int dpi = S.mainWindow ? static_cast<int>(GetDpiForWindow(S.mainWindow)) : 96;
        vk::ui::set_minimum_size(lParam, recompilerMinimumSize(dpi > 0 ? dpi : 96));
        return 0;
    }
    case WM_HELP:
        showHelp();
        return TRUE;
    case WM_DPICHANGED:
        onDpiChanged(lParam);
        return 0;
    case WM_SIZE:
        layoutRecompilerWindow();
        return 0;
    case kProgressMessage:
        // lParam carries a heap object from the worker's poster; the handler takes ownership and
        // frees it.
        onRecompileProgress(reinterpret_cast<RecompileProgress*>(lParam));
        return 0;
    case kFinishedMessage:
        onRecompileFinished(reinterpret_cast<vk::builder::Result*>(lParam));
        return 0;
    case WM_COMMAND:
        // LOWORD is the control id and HIWORD the notification code, such as CBN_SELCHANGE from
        // the language combo.
        onCommand(LOWORD(wParam), HIWORD(wParam));
        return 0;
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}

} // namespace vk::player
