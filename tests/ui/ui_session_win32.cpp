/*
 * Carries out scenario steps against a program running in another process. Session::run dispatches
 * each step by command name to Session::State. State holds the current program's process handle
 * and pid, the main window found by wait-window, and the message box and dialog last found by
 * expect-box and expect-dialog; answer-box, screenshot box, expect-dialog-filters and
 * cancel-dialog rely on these. Waits poll every kPollMs until a deadline. A failed check throws
 * StepFailed giving what was seen and what was expected, and the destructor ends a program that is
 * still running.
 */
#include "tests/ui/ui_session.h"

#include "tests/ui/png_writer.h"
#include "tests/ui/remote_window.h"

#include <windows.h>

#include <commctrl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <thread>
#include <vector>

namespace vk::uitest {
namespace {

using Clock = std::chrono::steady_clock;
// This is the time-out of every wait without one of its own: to_seconds without an argument,
// focus, postKey, expect-tab-order, answer-box and cancel-dialog.
constexpr double kDefaultWait = 30.0; // seconds; generous, but a hung program still ends the test
// Used as the time-out of click's SendMessageTimeoutW, matching the "30 s" in its message.
constexpr UINT kAnswerTimeoutMs = 30000;
constexpr int kPollMs = 20;
constexpr UINT kMessageBoxTextId = 0xFFFF;

// A text as a report shows it: quoted, with line ends and other control characters
// visible, so "seen" and "expected" differ visibly.
std::string shown(const std::wstring& w) {
    std::string out = "\"";
    // Characters at or above 0x80 pass through in UTF-8 form; only ASCII control characters are
    // escaped, so a tab shows as \t and byte 0x01 as \x01.
    for (char c : narrow(w)) {
        if (c == '\n')
            out += "\\n";
        else if (c == '\r')
            out += "\\r";
        else if (c == '\t')
            out += "\\t";
        else if (c == '"')
            out += "\\\"";
        else if (static_cast<unsigned char>(c) < 0x20) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02X", static_cast<unsigned char>(c));
            out += buf;
        } else
            out += c;
    }
    return out + "\"";
}

std::string shown(const std::string& utf8) {
    return shown(widen(utf8));
}

int to_int(const std::string& s, const char* what) {
    try {
        size_t used = 0;
        // Base 0 accepts a 0x prefix for hex and reads a leading 0 as octal, so "010" is 8. The
        // whole text must be used, so "12a" or an empty text fails. Out-of-range values end in the
        // same StepFailed.
        int v = std::stoi(s, &used, 0);
        if (used == s.size())
            return v;
    } catch (const std::exception&) {
    }
    throw StepFailed(std::string(what) + " must be a number, not " + shown(s));
}

double to_seconds(const Step& step, size_t index) {
    // When the step has no time-out argument, the default applies. Zero, negative and unparsable
    // values are rejected.
    if (step.args.size() <= index)
        return kDefaultWait;
    try {
        size_t used = 0;
        double v = std::stod(step.args[index], &used);
        if (used == step.args[index].size() && v > 0)
            return v;
    } catch (const std::exception&) {
    }
    throw StepFailed("the time-out must be a positive number of seconds, not " +
                     shown(step.args[index]));
}

std::string seconds_text(double seconds) {
    char buf[32];
    // %g drops trailing zeros: 2.5 prints "2.5 s" and 30 prints "30 s".
    std::snprintf(buf, sizeof buf, "%g s", seconds);
    return buf;
}

bool yes_no(const std::string& s) {
    if (s == "yes")
        return true;
    if (s == "no")
        return false;
    throw StepFailed("expected yes or no, not " + shown(s));
}

std::wstring quote_arg(const std::wstring& arg) {
    if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos)
        return arg;
    std::wstring out = L"\"";
    size_t slashes = 0;
    for (wchar_t c : arg) {
        if (c == L'\\') {
            ++slashes;
            continue;
        }
        out.append(c == L'"' ? slashes * 2 + 1 : slashes, L'\\');
        slashes = 0;
        out += c;
    }
    out.append(slashes * 2, L'\\');
    return out + L"\"";
}

void write_file(const std::wstring& path, const std::string& bytes) {
    std::filesystem::path p(path);
    if (p.has_parent_path())
        std::filesystem::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // A file that could not be opened also fails this check, since its stream is already in a
    // failed state.
    if (!out.flush())
        throw StepFailed("cannot write " + narrow(path));
}

} // namespace

struct Session::State {
    SessionOptions options;
    // Entries set here are never cleared in this file, so they apply to every later start of the
    // session.
    std::map<std::wstring, std::wstring> env; // overrides for the next start; empty value removes
    // An empty value lets CreateProcessW use the driver's own working folder.
    std::wstring cwd;
    HANDLE process = nullptr;
    DWORD pid = 0;
    // main, box and dialog are set by wait-window, expect-box and expect-dialog, and forgotten by
    // start and wait-exit.
    HWND main = nullptr;
    HWND box = nullptr;
    HWND dialog = nullptr;
    // This is the DPI the driver assumes for the main window. It is the system DPI at start and is
    // then updated by dpi-changed, which scales from it.
    UINT dpi = 0;

    // --- finding things -------------------------------------------------------------

    void needProgram() const {
        if (!process)
            throw StepFailed("no program was started");
    }
    void needMain() const {
        if (!main)
            throw StepFailed("no main window yet (wait-window first)");
        if (!IsWindow(main))
            throw StepFailed("the main window is gone");
    }

    HWND control(const std::string& spec) {
        needMain();
        if (spec == "main")
            return main;
        // A spec is "main", CLASS@N, or a numeric id. For example, Button@1 is the second direct
        // child of class Button, counting from 0 and ignoring letter case.
        std::vector<HWND> all = descendants(main);
        size_t at = spec.find('@');
        if (at != std::string::npos) {
            std::wstring cls = widen(spec.substr(0, at));
            int index = to_int(spec.substr(at + 1), "the index after @");
            int seen = 0;
            for (HWND w : all)
                if (GetParent(w) == main && lstrcmpiW(class_of(w).c_str(), cls.c_str()) == 0 &&
                    seen++ == index)
                    return w;
            throw StepFailed("the main window has " + std::to_string(seen) + " children of class " +
                             spec.substr(0, at) + ", no number " + std::to_string(index));
        }
        int id = to_int(spec, "a control is named by its id, CLASS@N or main, and the id");
        HWND nested = nullptr;
        // A direct child with the id wins over a nested one. Among nested windows, the first in
        // descendants order is kept.
        for (HWND w : all) {
            if (GetDlgCtrlID(w) != id)
                continue;
            if (GetParent(w) == main)
                return w;
            if (!nested)
                nested = w;
        }
        if (nested)
            return nested;
        throw StepFailed("the main window has no control with id " + spec);
    }

    // A message box of the program: a dialog with the box's text control. Boxes shown
    // before the main window exists have no owner.
    bool isMessageBox(HWND w) const {
        return IsWindowVisible(w) && class_of(w) == L"#32770" &&
               GetDlgItem(w, kMessageBoxTextId) != nullptr;
    }
    HWND findBox() const {
        for (HWND w : top_windows_of(pid))
            if (isMessageBox(w))
                return w;
        return nullptr;
    }
    HWND findDialog() const {
        // A dialog has the same class as a box but lacks the box's text control; the first visible
        // one found is taken.
        for (HWND w : top_windows_of(pid))
            if (IsWindowVisible(w) && class_of(w) == L"#32770" && !isMessageBox(w))
                return w;
        return nullptr;
    }

    template <class Found>
    bool waitFor(double seconds, Found found) {
        auto deadline = Clock::now() + std::chrono::duration<double>(seconds);
        for (;;) {
            if (found())
                return true;
            if (Clock::now() >= deadline)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
        }
    }

    std::string exitNote() const {
        DWORD code = 0;
        // This text is appended to failures so that a program that died reads as such; it is empty
        // while the program runs.
        if (process && WaitForSingleObject(process, 0) == WAIT_OBJECT_0 &&
            GetExitCodeProcess(process, &code))
            return "; the program ended with exit code " + std::to_string(code);
        return {};
    }

    void needUsable(HWND w, const std::string& spec) {
        // These checks are used only by steps that act as a user would, such as click, focus and
        // the selects. The checks that only read do without them.
        if (!IsWindowVisible(w))
            throw StepFailed("control " + spec + " is not visible, a user cannot reach it");
        if (!IsWindowEnabled(w))
            throw StepFailed("control " + spec + " is disabled, a user cannot use it");
    }

    // --- the keyboard -----------------------------------------------------------------

    DWORD windowThread() {
        needMain();
        // Focus and activation are kept per thread, so they are read from the thread that owns the
        // main window.
        return GetWindowThreadProcessId(main, nullptr);
    }

    // The keyboard and activation state of a thread of the program.
    static bool threadState(DWORD thread, GUITHREADINFO& info) {
        info = GUITHREADINFO{};
        info.cbSize = sizeof info;
        return GetGUIThreadInfo(thread, &info) != 0;
    }

    GUITHREADINFO keyboardState() {
        GUITHREADINFO info;
        // GetLastError is read right after the failed GetGUIThreadInfo, before anything else can
        // change it.
        if (!threadState(windowThread(), info))
            throw StepFailed("cannot read the program's keyboard focus (error " +
                             std::to_string(GetLastError()) + ")");
        return info;
    }
    HWND focused() { return keyboardState().hwndFocus; }

    std::string describe(HWND w) const {
        if (!w)
            return "nothing";
        if (w == main)
            return "the main window";
        return "control " + std::to_string(GetDlgCtrlID(w)) + " (" + narrow(class_of(w)) + " " +
               shown(text_of(w)) + ")";
    }

    void waitFocus(HWND want, const std::string& spec, double seconds) {
        HWND seen = nullptr;
        // seen keeps the focus from the last poll, so the message names where the focus actually
        // was.
        if (!waitFor(seconds, [&] { return (seen = focused()) == want; }))
            throw StepFailed("the focus is on " + describe(seen) + ", expected control " + spec +
                             exitNote());
    }

    // SetFocus acts on the calling thread's input state: the driver shares the program's
    // for the call, as the program's own click would. A window just shown is activated
    // a moment later (the X server's focus event), which puts the focus on the window
    // itself and makes a SetFocus of that moment fail: it is tried again until the
    // focus is on the control.
    void focus(const Step& step) {
        HWND w = control(step.args[0]);
        needUsable(w, step.args[0]);
        DWORD ours = GetCurrentThreadId(), theirs = windowThread();
        HWND seen = nullptr;
        // Each poll first looks for the focus on w, and only otherwise tries SetFocus again. If
        // attaching fails, that poll just waits for the next one.
        bool moved = waitFor(kDefaultWait, [&] {
            if ((seen = focused()) == w)
                return true;
            if (AttachThreadInput(ours, theirs, TRUE)) {
                SetFocus(w);
                AttachThreadInput(ours, theirs, FALSE);
            }
            return false;
        });
        if (!moved)
            throw StepFailed("the focus stays on " + describe(seen) +
                             ", could not move it to control " + step.args[0] + exitNote());
    }

    // The key goes through the program's message queue to the control that has the
    // focus, as the keyboard's does: its message loop (IsDialogMessageW, TranslateMessage)
    // sees it as typed. Posted, so a key that opens a box does not hold the driver; the
    // next step waits for what the key does.
    // A closed box hands the activation back to its owner, but without a window manager
    // the X server's late focus events can leave the program with no active window at
    // all, which a user would end by a click on the window's title: the driver
    // activates the main window as that click does (the focus then goes to the window
    // itself, as after a box that did hand it back) before the key goes in.
    void postKey(UINT vk) {
        GUITHREADINFO state{};
        // The wait's result is not used. If neither a focus nor an active window shows up in time,
        // target stays null and the error below reports it.
        waitFor(kDefaultWait, [&] {
            state = keyboardState();
            if (state.hwndFocus || state.hwndActive)
                return true;
            SetForegroundWindow(main);
            return false;
        });
        HWND target = state.hwndFocus;
        UINT down = WM_KEYDOWN, up = WM_KEYUP;
        if (!target) {
            // With no focus anywhere the keyboard's keys go to the active window as
            // system keys, which the dialog navigation does not handle.
            target = state.hwndActive;
            down = WM_SYSKEYDOWN;
            up = WM_SYSKEYUP;
        }
        if (!target)
            throw StepFailed("no window of the program is active: the key would go elsewhere");
        // The scan code goes in bits 16 to 23 and the repeat count 1 in the low bits. The key-up
        // adds bits 30 and 31 (key was down, key being released) through LPARAM{3} << 30.
        auto scan = static_cast<LPARAM>(MapVirtualKeyW(vk, MAPVK_VK_TO_VSC)) << 16;
        // The system's keyboard input adds WM_KEYF1 after an F1 key-down (the window's
        // default procedure turns it into WM_HELP); a posted key gets it from us.
        constexpr UINT kKeyF1 = 0x004D;
        // The F1 extra message goes only on the ordinary key-down path, never with system keys.
        if (!PostMessageW(target, down, vk, 1 | scan) ||
            (vk == VK_F1 && down == WM_KEYDOWN && !PostMessageW(target, kKeyF1, 0, 0)) ||
            !PostMessageW(target, up, vk, 1 | scan | (LPARAM{3} << 30)))
            throw StepFailed("cannot post the key to the program (error " +
                             std::to_string(GetLastError()) + ")");
    }

    void pressKey(const Step& step) {
        static const std::map<std::string, UINT> keys = {
            {"enter", VK_RETURN}, {"esc", VK_ESCAPE}, {"tab", VK_TAB}, {"f1", VK_F1}};
        auto key = keys.find(step.args[0]);
        if (key == keys.end())
            throw StepFailed("press enter, esc, tab or f1, not " + shown(step.args[0]));
        needMain();
        postKey(key->second);
    }

    // One Tab a control: each must take the focus in turn.
    void expectTabOrder(const Step& step) {
        // The walk starts from wherever the focus is, so the first Tab must land on the first
        // listed control. Each control is looked up before its Tab is posted.
        for (const std::string& spec : step.args) {
            HWND want = control(spec);
            postKey(VK_TAB);
            HWND seen = nullptr;
            if (!waitFor(kDefaultWait, [&] { return (seen = focused()) == want; }))
                throw StepFailed("after Tab the focus is on " + describe(seen) +
                                 ", expected control " + spec + exitNote());
        }
    }

    // --- steps ------------------------------------------------------------------------

    void start(const Step& step) {
        // A program that is still running is refused. One that has ended has its handle closed by
        // closeProgram before the new start.
        if (process && WaitForSingleObject(process, 0) == WAIT_TIMEOUT)
            throw StepFailed("a program is still running; one program per scenario at a time");
        closeProgram();
        std::wstring program = widen(step.args[0]);
        std::wstring commandLine = quote_arg(program);
        for (size_t i = 1; i < step.args.size(); ++i)
            commandLine += L" " + quote_arg(widen(step.args[i]));

        // Names compare without regard to case, as Windows treats environment names. The block is
        // written in this map's sorted order, with later entries replacing earlier ones of the
        // same name.
        std::map<std::wstring, std::wstring, bool (*)(const std::wstring&, const std::wstring&)>
            environment([](const std::wstring& a, const std::wstring& b) {
                return lstrcmpiW(a.c_str(), b.c_str()) < 0;
            });
        if (wchar_t* block = GetEnvironmentStringsW()) {
            for (wchar_t* p = block; *p; p += wcslen(p) + 1) {
                std::wstring entry = p;
                size_t eq = entry.find(L'=', 1); // "=C:=C:\x" entries start with '='
                if (eq != std::wstring::npos)
                    environment[entry.substr(0, eq)] = entry.substr(eq + 1);
            }
            FreeEnvironmentStringsW(block);
        }
        // An empty value removes the variable; any other value replaces or adds it.
        for (const auto& [name, value] : env) {
            if (value.empty())
                environment.erase(name);
            else
                environment[name] = value;
        }
        // Each entry ends with a NUL and one more NUL ends the block. The text is UTF-16, hence
        // CREATE_UNICODE_ENVIRONMENT.
        std::wstring block;
        for (const auto& [name, value] : environment)
            block += name + L"=" + value + L'\0';
        block += L'\0';

        STARTUPINFOW si{};
        si.cb = sizeof si;
        PROCESS_INFORMATION pi{};
        // Wine on a loaded machine now and then fails a start with ERROR_INTERNAL_ERROR
        // before the program ran a line of its own; that says nothing about the program,
        // so such a start is tried again, a few times at most. Any other error stands.
        DWORD error = ERROR_SUCCESS;
        for (int attempt = 0; attempt < 3; ++attempt) {
            // commandLine.data() is writable because CreateProcessW may change the command-line
            // buffer.
            if (CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE,
                               CREATE_UNICODE_ENVIRONMENT, block.data(),
                               cwd.empty() ? nullptr : cwd.c_str(), &si, &pi)) {
                error = ERROR_SUCCESS;
                break;
            }
            error = GetLastError();
            if (error != ERROR_INTERNAL_ERROR)
                break;
            std::fprintf(stderr, "start: %s failed with error %lu, trying again\n",
                         step.args[0].c_str(), static_cast<unsigned long>(error));
        }
        if (error != ERROR_SUCCESS)
            throw StepFailed("cannot start " + step.args[0] + " (error " + std::to_string(error) +
                             ")");
        // The thread handle is not needed, so it is closed; only the process handle is kept.
        CloseHandle(pi.hThread);
        process = pi.hProcess;
        pid = pi.dwProcessId;
        // Windows of an earlier program are forgotten, so a later step cannot reach them.
        main = box = dialog = nullptr;
        dpi = GetDpiForSystem();
    }

    void waitWindow(const Step& step) {
        needProgram();
        std::wstring cls = widen(step.args[0]);
        double seconds = to_seconds(step, 1);
        bool found = waitFor(seconds, [&] {
            for (HWND w : top_windows_of(pid))
                if (IsWindowVisible(w) && class_of(w) == cls) {
                    main = w;
                    return true;
                }
            // The wait also ends when the process exits. found is then true while main stays null,
            // so the message leaves out the "within" part.
            return WaitForSingleObject(process, 0) == WAIT_OBJECT_0;
        });
        if (!main) {
            std::string seen;
            if (HWND b = findBox())
                seen = "; a message box is up instead: " + shown(text_of(b)) + " " +
                       shown(text_of(GetDlgItem(b, kMessageBoxTextId)));
            throw StepFailed("no window of class " + step.args[0] +
                             (found ? std::string() : " within " + seconds_text(seconds)) + seen +
                             exitNote());
        }
    }

    void dump() {
        needMain();
        std::printf("  main window %s, class %s\n", shown(text_of(main)).c_str(),
                    narrow(class_of(main)).c_str());
        for (HWND w : descendants(main)) {
            RECT r{};
            GetWindowRect(w, &r);
            // Two points are mapped, turning the screen rectangle into coordinates inside the main
            // window.
            MapWindowPoints(nullptr, main, reinterpret_cast<POINT*>(&r), 2);
            std::wstring text = text_of(w);
            // Long texts are cut to 67 characters plus "...", 70 in all.
            if (text.size() > 70)
                text = text.substr(0, 67) + L"...";
            std::printf("  id %-6d %-18s %s %s at %ld,%ld size %ldx%ld %s\n", GetDlgCtrlID(w),
                        narrow(class_of(w)).c_str(), IsWindowVisible(w) ? "visible" : "hidden ",
                        IsWindowEnabled(w) ? "enabled " : "disabled", r.left, r.top,
                        r.right - r.left, r.bottom - r.top, shown(text).c_str());
        }
    }

    void expectText(const Step& step, bool contains, bool wait) {
        HWND w = control(step.args[0]);
        std::wstring want = widen(step.args[1]);
        std::wstring seen;
        auto matches = [&] {
            seen = text_of(w);
            return contains ? seen.find(want) != std::wstring::npos : seen == want;
        };
        // The expect forms check once; the wait forms poll with the time-out taken from args[2].
        if (wait ? waitFor(to_seconds(step, 2), matches) : matches())
            return;
        throw StepFailed("control " + step.args[0] + " shows " + shown(seen) + ", expected " +
                         (contains ? "a text containing " : "") + shown(want) + exitNote());
    }

    void expectFlag(const Step& step, bool (*flag)(HWND), const char* what, bool wait) {
        HWND w = control(step.args[0]);
        bool want = yes_no(step.args[1]);
        auto matches = [&] { return flag(w) == want; };
        if (wait ? waitFor(to_seconds(step, 2), matches) : matches())
            return;
        throw StepFailed("control " + step.args[0] + " is " + (want ? "not " : "") + what +
                         exitNote());
    }

    void selectCombo(const Step& step) {
        HWND combo = control(step.args[0]);
        needUsable(combo, step.args[0]);
        int index = to_int(step.args[1], "the entry");
        int count = static_cast<int>(send(combo, CB_GETCOUNT, 0, 0));
        // A combo with 3 entries accepts 0 to 2, and anything else is reported with the count.
        if (index < 0 || index >= count)
            throw StepFailed("combo " + step.args[0] + " has " + std::to_string(count) +
                             " entries, no entry " + step.args[1]);
        send(combo, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
        // A user's pick reaches the parent as CBN_SELCHANGE; CB_SETCURSEL alone sends none.
        send(GetParent(combo), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(combo), CBN_SELCHANGE),
             reinterpret_cast<LPARAM>(combo));
    }

    static std::string shownList(const std::vector<std::wstring>& items) {
        std::string out;
        for (const auto& item : items)
            out += (out.empty() ? "" : " ") + shown(item);
        // For example, two items print as ["a" "b"], and an empty list as [].
        return "[" + out + "]";
    }

    void expectList(const std::string& what, const std::vector<std::wstring>& seen,
                    const std::vector<std::string>& wantUtf8) {
        std::vector<std::wstring> want;
        for (const auto& w : wantUtf8)
            want.push_back(widen(w));
        // Count, order and text must all match exactly.
        if (seen != want)
            throw StepFailed(what + " " + shownList(seen) + ", expected " + shownList(want));
    }

    void selectTab(const Step& step) {
        HWND tabs = control(step.args[0]);
        needUsable(tabs, step.args[0]);
        int index = to_int(step.args[1], "the tab");
        int count = static_cast<int>(send(tabs, TCM_GETITEMCOUNT, 0, 0));
        if (index < 0 || index >= count)
            throw StepFailed("tab control " + step.args[0] + " has " + std::to_string(count) +
                             " tabs, no tab " + step.args[1]);
        // Focus moves as a click does, and the program hears TCN_SELCHANGE.
        send(tabs, TCM_SETCURFOCUS, static_cast<WPARAM>(index), 0);
        // The selection is read back, so a switch the control did not make is reported.
        int now = static_cast<int>(send(tabs, TCM_GETCURSEL, 0, 0));
        if (now != index)
            throw StepFailed("tab " + std::to_string(now) + " is selected after switching to tab " +
                             step.args[1]);
    }

    void expectListRow(const Step& step) {
        HWND list = control(step.args[0]);
        // The parser ensures at least four words, so args[2] and the cells from args[3] on exist.
        if (step.args[1] != "row")
            throw StepFailed("usage: expect-listview CTRL row N TEXT...");
        int row = to_int(step.args[2], "the row");
        int rows = static_cast<int>(send(list, LVM_GETITEMCOUNT, 0, 0));
        if (row < 0 || row >= rows)
            throw StepFailed("list view " + step.args[0] + " has " + std::to_string(rows) +
                             " rows, no row " + step.args[2]);
        std::vector<std::string> want(step.args.begin() + 3, step.args.end());
        expectList("row " + step.args[2] + " of list view " + step.args[0] + " shows",
                   list_row(process, list, row), want);
    }

    void expectTooltip(const Step& step) {
        HWND w = control(step.args[0]);
        std::optional<std::wstring> tip = tooltip_of(process, pid, w);
        if (!tip)
            throw StepFailed("control " + step.args[0] + " has no tooltip");
        if (*tip != widen(step.args[1]))
            throw StepFailed("the tooltip of control " + step.args[0] + " is " + shown(*tip) +
                             ", expected " + shown(step.args[1]));
    }

    void expectBox(const Step& step, bool contains) {
        needProgram();
        double seconds = to_seconds(step, 2);
        if (!waitFor(seconds, [&] { return (box = findBox()) != nullptr; }))
            throw StepFailed("no message box within " + seconds_text(seconds) + exitNote());
        HWND owner = GetWindow(box, GW_OWNER);
        // Ownership is checked only once a main window is known, because boxes shown before it
        // have no owner.
        if (main && owner != main)
            throw StepFailed("the message box is not owned by the main window");
        std::wstring title = text_of(box);
        std::wstring text = text_of(GetDlgItem(box, kMessageBoxTextId));
        std::wstring wantTitle = widen(step.args[0]), wantText = widen(step.args[1]);
        // The title is always compared exactly; only the text may be matched by containment.
        bool textOk = contains ? text.find(wantText) != std::wstring::npos : text == wantText;
        if (title != wantTitle || !textOk)
            throw StepFailed("the message box reads " + shown(title) + " " + shown(text) +
                             ", expected " + shown(wantTitle) + " " +
                             (contains ? "with a text containing " : "") + shown(wantText));
    }

    void answerBox(const Step& step) {
        static const std::map<std::string, int> buttons = {
            {"yes", IDYES}, {"no", IDNO}, {"ok", IDOK}, {"cancel", IDCANCEL}};
        auto button = buttons.find(step.args[0]);
        if (button == buttons.end())
            throw StepFailed("answer with yes, no, ok or cancel, not " + shown(step.args[0]));
        if (!box || !IsWindow(box))
            throw StepFailed("no message box to answer (expect-box first)");
        HWND control = GetDlgItem(box, button->second);
        if (!control)
            throw StepFailed("the message box has no " + step.args[0] + " button");
        // A click on a box activates it before it presses the button. Wine activates a
        // new box a moment after it is shown (the X server's focus event); a box closed
        // before that leaves no active window behind, where a closed active box hands
        // the activation back to its owner.
        const DWORD boxThread = GetWindowThreadProcessId(box, nullptr);
        const auto boxIsActive = [&] {
            GUITHREADINFO info;
            return threadState(boxThread, info) && info.hwndActive == box;
        };
        // The click waits until the box is the active window of its thread, as a user's click
        // would find it.
        if (!waitFor(kDefaultWait, boxIsActive))
            throw StepFailed("the message box never became the active window");
        // Posted: the box's owner may be busy until the answer has been handled.
        PostMessageW(control, BM_CLICK, 0, 0);
        HWND answered = box;
        // box is cleared before the wait, so even if the wait fails, a later step needs a new
        // expect-box.
        box = nullptr;
        if (!waitFor(kDefaultWait,
                     [&] { return !IsWindow(answered) || !IsWindowVisible(answered); }))
            throw StepFailed("the message box is still up after the answer");
    }

    void expectNoBox(const Step& step) {
        needProgram();
        // This wait is in milliseconds, unlike the others, with 500 as the default; 250 becomes a
        // 0.25-second wait. The step passes when no box appears in that time.
        int ms = step.args.empty() ? 500 : to_int(step.args[0], "the wait");
        HWND seen = nullptr;
        if (waitFor(ms / 1000.0, [&] { return (seen = findBox()) != nullptr; }))
            throw StepFailed("a message box is up: " + shown(text_of(seen)) + " " +
                             shown(text_of(GetDlgItem(seen, kMessageBoxTextId))));
    }

    void expectDialog(const Step& step) {
        needProgram();
        std::wstring want = widen(step.args[0]);
        // The dialog found is kept for expect-dialog-filters and cancel-dialog.
        if (!waitFor(to_seconds(step, 1), [&] { return (dialog = findDialog()) != nullptr; }))
            throw StepFailed("no dialog came up" + exitNote());
        std::wstring title = text_of(dialog);
        if (title != want)
            throw StepFailed("the dialog's title is " + shown(title) + ", expected " + shown(want));
    }

    // The file types of the file dialog are the entries of one of its combo boxes.
    void expectDialogFilters(const Step& step) {
        if (!dialog || !IsWindow(dialog))
            throw StepFailed("no dialog to read (expect-dialog first)");
        std::vector<std::wstring> want;
        for (const std::string& text : step.args)
            want.push_back(widen(text));
        std::string seen;
        for (HWND w : descendants(dialog)) {
            // Every combo box in the dialog is tried, and the first one whose entries equal the
            // list passes the step.
            if (lstrcmpiW(class_of(w).c_str(), WC_COMBOBOXW) != 0)
                continue;
            std::vector<std::wstring> items = combo_items(w);
            if (items == want)
                return;
            seen += (seen.empty() ? "" : ", ") + shownList(items);
        }
        throw StepFailed("the dialog's combo boxes hold " + (seen.empty() ? "nothing" : seen) +
                         ", expected " + shownList(want));
    }

    void cancelDialog() {
        if (!dialog || !IsWindow(dialog))
            throw StepFailed("no dialog to cancel (expect-dialog first)");
        // IDCANCEL in a WM_COMMAND is what the dialog's Cancel button sends, so the dialog ends as
        // if cancelled by a user.
        PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
        HWND closing = dialog;
        dialog = nullptr;
        if (!waitFor(kDefaultWait, [&] { return !IsWindow(closing) || !IsWindowVisible(closing); }))
            throw StepFailed("the dialog is still up after cancelling it");
    }

    // As Windows does when the window moves to a monitor of another DPI: the suggested
    // rectangle keeps the top-left corner and scales the size.
    void dpiChanged(const Step& step) {
        needMain();
        int next = to_int(step.args[0], "the DPI");
        if (next < 48 || next > 960)
            throw StepFailed("a DPI between 48 and 960, not " + step.args[0]);
        RECT r{};
        GetWindowRect(main, &r);
        // For example, a 470-pixel width moving from 96 to 144 DPI becomes 705.
        RECT suggested{r.left, r.top,
                       r.left + MulDiv(r.right - r.left, next, static_cast<int>(dpi)),
                       r.top + MulDiv(r.bottom - r.top, next, static_cast<int>(dpi))};
        // The rectangle goes together with its size through send_with_record, because the program
        // reads it through lParam.
        send_with_record(process, main, WM_DPICHANGED, MAKEWPARAM(next, next), &suggested,
                         sizeof suggested);
        // The new DPI is kept, so the next dpi-changed scales from it.
        dpi = static_cast<UINT>(next);
    }

    void resize(const Step& step) {
        needMain();
        int w = to_int(step.args[0], "the width"), h = to_int(step.args[1], "the height");
        // Only the outer size changes; the position and z-order stay as they are.
        SetWindowPos(main, nullptr, 0, 0, w, h, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        // A sent WM_NULL takes a round trip through the program's window thread before the step
        // ends.
        send(main, WM_NULL, 0, 0);
    }

    void expectSize(const Step& step) {
        needMain();
        RECT r{};
        GetWindowRect(main, &r);
        int w = to_int(step.args[0], "the width"), h = to_int(step.args[1], "the height");
        // This is the outer size including the frame, the same measure resize sets.
        if (r.right - r.left != w || r.bottom - r.top != h)
            throw StepFailed("the main window is " + std::to_string(r.right - r.left) + "x" +
                             std::to_string(r.bottom - r.top) + ", expected " + step.args[0] + "x" +
                             step.args[1]);
    }

    std::wstring shotPath(const std::string& name) const {
        std::filesystem::path p(widen(name));
        // Relative names go under shotsDir, and absolute paths are used as they are.
        if (p.is_relative() && !options.shotsDir.empty())
            p = std::filesystem::path(widen(options.shotsDir)) / p;
        return p.wstring();
    }

    std::string screenshot(HWND w, const std::string& name) {
        Picture picture = capture_window(w);
        if (is_uniform(picture.rgb))
            throw StepFailed("the screenshot is blank (one colour): the window was not drawn");
        std::wstring path = shotPath(name);
        write_file(path, encode_png(picture.width, picture.height, picture.rgb));
        return narrow(path);
    }

    void screenshotStep(const Step& step) {
        // Without a second argument, the main window is photographed.
        std::string which = step.args.size() > 1 ? step.args[1] : "main";
        HWND w = nullptr;
        if (which == "main") {
            needMain();
            w = main;
        } else if (which == "box") {
            if (!box || !IsWindow(box))
                throw StepFailed("no message box to photograph (expect-box first)");
            w = box;
        } else {
            throw StepFailed("photograph main or box, not " + shown(which));
        }
        std::printf("  screenshot %s\n", screenshot(w, step.args[0]).c_str());
    }

    void waitExit(const Step& step) {
        needProgram();
        int want = to_int(step.args[0], "the exit code");
        double seconds = to_seconds(step, 1);
        // This is one blocking wait on the process handle, not a poll; the seconds are turned into
        // milliseconds.
        if (WaitForSingleObject(process, static_cast<DWORD>(seconds * 1000)) != WAIT_OBJECT_0) {
            std::string seen;
            if (HWND b = findBox())
                seen = "; a message box is up: " + shown(text_of(b)) + " " +
                       shown(text_of(GetDlgItem(b, kMessageBoxTextId)));
            throw StepFailed("the program is still running after " + seconds_text(seconds) + seen);
        }
        DWORD code = 0;
        GetExitCodeProcess(process, &code);
        if (static_cast<int>(code) != want)
            throw StepFailed("the program ended with exit code " + std::to_string(code) +
                             ", expected " + step.args[0]);
        // The windows are forgotten, but the process handle is kept, so programRunning still
        // answers and a later start closes it.
        main = box = dialog = nullptr;
    }

    void closeProgram() {
        if (!process)
            return;
        // A running program is ended with exit code 99 and given up to 5 seconds to go. One that
        // has already ended only has its handle closed.
        if (WaitForSingleObject(process, 0) == WAIT_TIMEOUT) {
            TerminateProcess(process, 99);
            WaitForSingleObject(process, 5000);
        }
        CloseHandle(process);
        process = nullptr;
    }
};

Session::Session(SessionOptions options) : s_(std::make_unique<State>()) {
    s_->options = std::move(options);
}

Session::~Session() {
    s_->closeProgram();
}

bool Session::programRunning() const {
    return s_->process && WaitForSingleObject(s_->process, 0) == WAIT_TIMEOUT;
}

std::string Session::failureScreenshot(const std::string& name) {
    std::string shots;
    // Failures are swallowed so that one failed picture neither hides the other nor replaces the
    // step's own failure.
    auto take = [&](HWND w, const std::string& file) {
        try {
            std::string path = s_->screenshot(w, file);
            shots += (shots.empty() ? "" : ", ") + path;
        } catch (const std::exception&) {
        }
    };
    if (s_->main && IsWindow(s_->main))
        take(s_->main, name);
    // A message box often tells why: it is photographed on its own as well.
    if (HWND box = s_->process ? s_->findBox() : nullptr) {
        // "fail.png" gives "fail-box.png", and "fail" gives the same.
        std::string stem = name.ends_with(".png") ? name.substr(0, name.size() - 4) : name;
        take(box, stem + "-box.png");
    }
    return shots;
}

void Session::run(const Step& step) {
    State& s = *s_;
    const std::string& c = step.command;
    // Argument counts are already checked by parse_scenario, so each branch indexes args within
    // the bounds of its table entry.
    if (c == "env") {
        std::wstring entry = widen(step.args[0]);
        size_t eq = entry.find(L'=');
        // The name must not be empty. "A=" stores an empty value, which removes A at the next
        // start.
        if (eq == std::wstring::npos || eq == 0)
            throw StepFailed("env NAME=value, not " + shown(step.args[0]));
        s.env[entry.substr(0, eq)] = entry.substr(eq + 1);
    } else if (c == "cwd") {
        s.cwd = widen(step.args[0]);
    } else if (c == "start") {
        s.start(step);
    } else if (c == "wait-window") {
        s.waitWindow(step);
    } else if (c == "dump") {
        s.dump();
    } else if (c == "expect-text" || c == "expect-text-contains" || c == "wait-text" ||
               c == "wait-text-contains") {
        s.expectText(step, c.ends_with("-contains"), c.starts_with("wait"));
    } else if (c == "set-text") {
        HWND w = s.control(step.args[0]);
        std::wstring text = widen(step.args[1]);
        // WM_SETTEXT sets the text directly. An edit control still reports EN_CHANGE to its
        // parent, as the probe's field 100 shows.
        send(w, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
    } else if (c == "click") {
        HWND w = s.control(step.args[0]);
        s.needUsable(w, step.args[0]);
        DWORD_PTR ignored = 0;
        // The click is sent with a time-out. A handler that opens a box does not return until the
        // box is answered, so the time-out runs out.
        if (!SendMessageTimeoutW(w, BM_CLICK, 0, 0, SMTO_NORMAL, kAnswerTimeoutMs, &ignored))
            throw StepFailed(s.findBox() ? "the click opened a message box and waits for it: "
                                           "press such a button with post-click"
                                         : "the program did not handle the click within 30 s");
    } else if (c == "post-click") {
        HWND w = s.control(step.args[0]);
        s.needUsable(w, step.args[0]);
        // The click is posted and returns at once; a following expect-box waits for whatever it
        // opens.
        PostMessageW(w, BM_CLICK, 0, 0);
    } else if (c == "select-combo") {
        s.selectCombo(step);
    } else if (c == "expect-combo") {
        HWND combo = s.control(step.args[0]);
        int want = to_int(step.args[1], "the entry");
        // CB_GETCURSEL returns -1 when nothing is selected, which fails against any entry from 0
        // up.
        int seen = static_cast<int>(send(combo, CB_GETCURSEL, 0, 0));
        if (seen != want)
            throw StepFailed("combo " + step.args[0] + " has entry " + std::to_string(seen) +
                             " selected, expected " + step.args[1]);
    } else if (c == "expect-combo-items") {
        s.expectList("combo " + step.args[0] + " holds", combo_items(s.control(step.args[0])),
                     {step.args.begin() + 1, step.args.end()});
    } else if (c == "select-tab") {
        s.selectTab(step);
    } else if (c == "expect-tab") {
        HWND tabs = s.control(step.args[0]);
        int seen = static_cast<int>(send(tabs, TCM_GETCURSEL, 0, 0));
        if (seen != to_int(step.args[1], "the tab"))
            throw StepFailed("tab " + std::to_string(seen) + " is selected, expected " +
                             step.args[1]);
    } else if (c == "expect-tabs") {
        s.expectList("the tabs read", tab_texts(s.process, s.control(step.args[0])),
                     {step.args.begin() + 1, step.args.end()});
    } else if (c == "expect-listview-rows") {
        HWND list = s.control(step.args[0]);
        int rows = static_cast<int>(send(list, LVM_GETITEMCOUNT, 0, 0));
        if (rows != to_int(step.args[1], "the row count"))
            throw StepFailed("list view " + step.args[0] + " has " + std::to_string(rows) +
                             " rows, expected " + step.args[1]);
    } else if (c == "expect-listview") {
        s.expectListRow(step);
    } else if (c == "expect-listview-header") {
        s.expectList("the list view's columns are", list_header(s.process, s.control(step.args[0])),
                     {step.args.begin() + 1, step.args.end()});
    } else if (c == "expect-tooltip") {
        s.expectTooltip(step);
    } else if (c == "expect-visible") {
        s.expectFlag(
            step, [](HWND w) { return IsWindowVisible(w) != FALSE; }, "visible", false);
    } else if (c == "expect-enabled" || c == "wait-enabled") {
        s.expectFlag(
            step, [](HWND w) { return IsWindowEnabled(w) != FALSE; }, "enabled",
            c == "wait-enabled");
    } else if (c == "expect-checked") {
        s.expectFlag(
            step, [](HWND w) { return send(w, BM_GETCHECK, 0, 0) == BST_CHECKED; }, "checked",
            false);
    } else if (c == "focus") {
        s.focus(step);
    } else if (c == "wait-focus") {
        s.waitFocus(s.control(step.args[0]), step.args[0], to_seconds(step, 1));
    } else if (c == "key") {
        s.pressKey(step);
    } else if (c == "expect-tab-order") {
        s.expectTabOrder(step);
    } else if (c == "expect-title") {
        s.needMain();
        std::wstring title = text_of(s.main);
        if (title != widen(step.args[0]))
            throw StepFailed("the main window's title is " + shown(title) + ", expected " +
                             shown(step.args[0]));
    } else if (c == "expect-box" || c == "expect-box-contains") {
        s.expectBox(step, c == "expect-box-contains");
    } else if (c == "answer-box") {
        s.answerBox(step);
    } else if (c == "expect-no-box") {
        s.expectNoBox(step);
    } else if (c == "expect-dialog") {
        s.expectDialog(step);
    } else if (c == "expect-dialog-filters") {
        s.expectDialogFilters(step);
    } else if (c == "cancel-dialog") {
        s.cancelDialog();
    } else if (c == "dpi-changed") {
        s.dpiChanged(step);
    } else if (c == "resize") {
        s.resize(step);
    } else if (c == "expect-size") {
        s.expectSize(step);
    } else if (c == "screenshot") {
        s.screenshotStep(step);
    } else if (c == "close") {
        s.needMain();
        // This is the message a window's X button sends. The window's procedure decides what
        // follows, and wait-exit checks the outcome.
        PostMessageW(s.main, WM_CLOSE, 0, 0);
    } else if (c == "wait-exit") {
        s.waitExit(step);
    } else if (c == "sleep") {
        std::this_thread::sleep_for(std::chrono::milliseconds(to_int(step.args[0], "the pause")));
    } else {
        throw StepFailed("the driver has no step " + shown(c));
    }
}

std::string host_path_to_windows(const std::string& path) {
    using DosName = wchar_t*(CDECL*)(const char*);
    // Under Wine the lookup finds this kernel32 export; on Windows it comes back null and the path
    // is returned as it is. Only paths starting with / are converted.
    FARPROC proc = GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_dos_file_name");
    if (!proc || path.empty() || path[0] != '/')
        return path;
    auto convert = reinterpret_cast<DosName>(reinterpret_cast<void*>(proc));
    wchar_t* dos = convert(path.c_str());
    if (!dos)
        return path;
    std::string result = narrow(dos);
    // The converted name is freed on the process heap once it has been copied into result.
    HeapFree(GetProcessHeap(), 0, dos);
    return result;
}

} // namespace vk::uitest
