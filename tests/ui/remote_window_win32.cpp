/*
 * Drives another process's windows through messages sent with a 30 s limit. Messages whose records
 * the system does not copy go through RemoteMemory: one block allocated in the program holds a
 * record followed by its text buffer, and for each item the record is written, the buffer cleared,
 * the message sent and the text read back, the block being freed when the function leaves.
 * Enumeration helpers collect top-level and child windows, and capture_window copies a window's
 * pixels from the screen into RGB bytes for the PNG writer.
 */
#include "tests/ui/remote_window.h"

#include "tests/ui/ui_session.h"

#include <commctrl.h>

#include <algorithm>
#include <chrono>
#include <cwchar>
#include <thread>

namespace vk::uitest {
namespace {

constexpr UINT kAnswerTimeoutMs = 30000;
constexpr size_t kTextChars = 4096;

// A block of the program's memory for one record and its text buffer, freed with it.
class RemoteMemory {
  public:
    // The block is committed read-write in the target process; its address only means something
    // there, so it is handed out through at as a pointer and filled or read through write and
    // read.
    RemoteMemory(HANDLE process, size_t size) : process_(process) {
        address_ = VirtualAllocEx(process, nullptr, size, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
        if (!address_)
            throw StepFailed("cannot reserve memory in the program (error " +
                             std::to_string(GetLastError()) + ")");
    }
    // Size 0 with MEM_RELEASE frees the whole block the constructor reserved.
    ~RemoteMemory() { VirtualFreeEx(process_, address_, 0, MEM_RELEASE); }
    RemoteMemory(const RemoteMemory&) = delete;
    RemoteMemory& operator=(const RemoteMemory&) = delete;

    char* at(size_t offset) const { return static_cast<char*>(address_) + offset; }
    void write(size_t offset, const void* data, size_t size) {
        SIZE_T done = 0;
        // A partial copy counts as failure just as a failed call does.
        if (!WriteProcessMemory(process_, at(offset), data, size, &done) || done != size)
            throw StepFailed("cannot write into the program's memory");
    }
    void read(size_t offset, void* data, size_t size) const {
        SIZE_T done = 0;
        if (!ReadProcessMemory(process_, at(offset), data, size, &done) || done != size)
            throw StepFailed("cannot read the program's memory");
    }
    std::wstring readText(size_t offset, size_t chars) const {
        return read_text(process_, at(offset), chars);
    }
    // A null at the start of the buffer makes a control that writes no text read back as empty
    // instead of as the previous item's text.
    void clearText(size_t offset) {
        wchar_t nothing = 0;
        write(offset, &nothing, sizeof nothing);
    }

    // A text anywhere in the program: a control may answer with a pointer to a buffer
    // of its own instead of filling ours.
    static std::wstring read_text(HANDLE process, const void* address, size_t chars) {
        std::wstring text(chars, L'\0');
        SIZE_T done = 0;
        if (!ReadProcessMemory(process, address, text.data(), chars * sizeof(wchar_t), &done) ||
            done != chars * sizeof(wchar_t))
            throw StepFailed("cannot read the program's memory");
        // All chars characters are read and then trimmed at the first null; with no null the whole
        // buffer is kept.
        text.resize(wcsnlen(text.c_str(), chars));
        return text;
    }

  private:
    HANDLE process_;
    void* address_ = nullptr;
};

} // namespace

std::wstring widen(const std::string& s) {
    // An empty input returns early because the conversion would report zero characters, which the
    // check below treats as invalid UTF-8.
    if (s.empty())
        return {};
    // The sizing call carries MB_ERR_INVALID_CHARS, so malformed input is caught before the buffer
    // is made.
    int n = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, s.data(), static_cast<int>(s.size()),
                                nullptr, 0);
    if (n <= 0)
        throw StepFailed("the text is not valid UTF-8");
    std::wstring w(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), w.data(), n);
    return w;
}

std::string narrow(const std::wstring& w) {
    if (w.empty())
        return {};
    int n = WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), nullptr, 0,
                                nullptr, nullptr);
    std::string s(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), s.data(), n, nullptr,
                        nullptr);
    return s;
}

LRESULT send(HWND w, UINT message, WPARAM wp, LPARAM lp) {
    DWORD_PTR result = 0;
    // A zero return from SendMessageTimeoutW covers both a timeout and a failed send; either ends
    // the step.
    if (!SendMessageTimeoutW(w, message, wp, lp, SMTO_NORMAL, kAnswerTimeoutMs, &result))
        throw StepFailed("the program did not handle the message within 30 s");
    return static_cast<LRESULT>(result);
}

LRESULT send_with_record(HANDLE process, HWND w, UINT message, WPARAM wp, const void* record,
                         size_t size) {
    RemoteMemory memory(process, size);
    memory.write(0, record, size);
    return send(w, message, wp, reinterpret_cast<LPARAM>(memory.at(0)));
}

std::wstring class_of(HWND w) {
    wchar_t name[256] = {};
    GetClassNameW(w, name, 256);
    return name;
}

std::wstring text_of(HWND w) {
    // Negative answers are clamped to zero; the buffer has one extra place for the terminator, and
    // the text is cut to the smaller of the copied and the announced length.
    auto length = static_cast<size_t>(std::max<LRESULT>(send(w, WM_GETTEXTLENGTH, 0, 0), 0));
    std::wstring text(length + 1, L'\0');
    auto copied = static_cast<size_t>(std::max<LRESULT>(
        send(w, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data())), 0));
    text.resize(std::min(copied, length));
    return text;
}

std::vector<HWND> top_windows_of(DWORD pid) {
    struct Search {
        DWORD pid;
        std::vector<HWND> found;
    } search{pid, {}};
    EnumWindows(
        [](HWND w, LPARAM lp) -> BOOL {
            auto* s = reinterpret_cast<Search*>(lp);
            DWORD owner = 0;
            GetWindowThreadProcessId(w, &owner);
            if (owner == s->pid)
                s->found.push_back(w);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

std::vector<HWND> descendants(HWND parent) {
    std::vector<HWND> found;
    // EnumChildWindows already visits children of children, so one call collects the whole tree.
    EnumChildWindows(
        parent,
        [](HWND w, LPARAM lp) -> BOOL {
            reinterpret_cast<std::vector<HWND>*>(lp)->push_back(w);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&found));
    return found;
}

std::vector<std::wstring> combo_items(HWND combo) {
    std::vector<std::wstring> items;
    int count = static_cast<int>(send(combo, CB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        auto length = send(combo, CB_GETLBTEXTLEN, static_cast<WPARAM>(i), 0);
        // A failed length query such as CB_ERR is clamped to zero, leaving a one-character buffer
        // that trims to an empty entry.
        std::wstring text(static_cast<size_t>(std::max<LRESULT>(length, 0)) + 1, L'\0');
        send(combo, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text.data()));
        text.resize(wcsnlen(text.c_str(), text.size()));
        items.push_back(text);
    }
    return items;
}

std::vector<std::wstring> tab_texts(HANDLE process, HWND tabs) {
    int count = static_cast<int>(send(tabs, TCM_GETITEMCOUNT, 0, 0));
    // One block serves every tab: the TCITEMW at offset 0 and the text buffer right after it.
    RemoteMemory memory(process, sizeof(TCITEMW) + kTextChars * sizeof(wchar_t));
    std::vector<std::wstring> texts;
    for (int i = 0; i < count; ++i) {
        TCITEMW item{};
        item.mask = TCIF_TEXT;
        item.pszText = reinterpret_cast<wchar_t*>(memory.at(sizeof(TCITEMW)));
        item.cchTextMax = kTextChars;
        memory.write(0, &item, sizeof item);
        memory.clearText(sizeof(TCITEMW));
        send(tabs, TCM_GETITEMW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(memory.at(0)));
        texts.push_back(memory.readText(sizeof(TCITEMW), kTextChars));
    }
    return texts;
}

std::vector<std::wstring> list_row(HANDLE process, HWND list, int row) {
    HWND header = reinterpret_cast<HWND>(send(list, LVM_GETHEADER, 0, 0));
    // Without a header the list is read as one column; a header that reports zero columns still
    // gets one pass.
    int columns = header ? static_cast<int>(send(header, HDM_GETITEMCOUNT, 0, 0)) : 1;
    RemoteMemory memory(process, sizeof(LVITEMW) + kTextChars * sizeof(wchar_t));
    wchar_t* ours = reinterpret_cast<wchar_t*>(memory.at(sizeof(LVITEMW)));
    std::vector<std::wstring> cells;
    for (int c = 0; c < std::max(columns, 1); ++c) {
        LVITEMW item{};
        item.mask = LVIF_TEXT;
        item.iItem = row;
        item.iSubItem = c;
        item.pszText = ours;
        item.cchTextMax = kTextChars;
        memory.write(0, &item, sizeof item);
        memory.clearText(sizeof(LVITEMW));
        send(list, LVM_GETITEMTEXTW, static_cast<WPARAM>(row),
             reinterpret_cast<LPARAM>(memory.at(0)));
        // The record is read back because the control may point pszText at a buffer of its own; a
        // null or unchanged pointer means the text, if any, is in ours.
        memory.read(0, &item, sizeof item);
        cells.push_back(item.pszText == ours || !item.pszText
                            ? memory.readText(sizeof(LVITEMW), kTextChars)
                            : RemoteMemory::read_text(process, item.pszText, kTextChars));
    }
    return cells;
}

std::vector<std::wstring> list_header(HANDLE process, HWND list) {
    HWND header = reinterpret_cast<HWND>(send(list, LVM_GETHEADER, 0, 0));
    if (!header)
        throw StepFailed("the list view has no header");
    int count = static_cast<int>(send(header, HDM_GETITEMCOUNT, 0, 0));
    RemoteMemory memory(process, sizeof(HDITEMW) + kTextChars * sizeof(wchar_t));
    std::vector<std::wstring> texts;
    for (int i = 0; i < count; ++i) {
        HDITEMW item{};
        item.mask = HDI_TEXT;
        item.pszText = reinterpret_cast<wchar_t*>(memory.at(sizeof(HDITEMW)));
        item.cchTextMax = kTextChars;
        memory.write(0, &item, sizeof item);
        memory.clearText(sizeof(HDITEMW));
        send(header, HDM_GETITEMW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(memory.at(0)));
        texts.push_back(memory.readText(sizeof(HDITEMW), kTextChars));
    }
    return texts;
}

std::optional<std::wstring> tooltip_of(HANDLE process, DWORD pid, HWND control) {
    // The record size is rounded up to a multiple of 16 so the text buffer starts aligned; a size
    // of 49 would become 64.
    constexpr size_t kInfo = (sizeof(TTTOOLINFOW) + 15) & ~size_t{15};
    RemoteMemory memory(process, kInfo + kTextChars * sizeof(wchar_t));
    wchar_t* remoteText = reinterpret_cast<wchar_t*>(memory.at(kInfo));
    for (HWND tip : top_windows_of(pid)) {
        if (class_of(tip) != TOOLTIPS_CLASSW)
            continue;
        int count = static_cast<int>(send(tip, TTM_GETTOOLCOUNT, 0, 0));
        for (int i = 0; i < count; ++i) {
            TTTOOLINFOW info{};
            info.cbSize = sizeof info;
            info.lpszText = remoteText;
            memory.write(0, &info, sizeof info);
            memory.clearText(kInfo);
            // A zero answer means the tool could not be enumerated, and it is skipped.
            if (!send(tip, TTM_ENUMTOOLSW, static_cast<WPARAM>(i),
                      reinterpret_cast<LPARAM>(memory.at(0))))
                continue;
            memory.read(0, &info, sizeof info);
            // With TTF_IDISHWND the tool's uId is the control's handle; otherwise the tool belongs
            // to the window in hwnd.
            bool names = (info.uFlags & TTF_IDISHWND) ? reinterpret_cast<HWND>(info.uId) == control
                                                      : info.hwnd == control;
            if (!names)
                continue;
            // The tool as enumerated, with our buffer for the text; a tool whose text
            // comes from its owner (LPSTR_TEXTCALLBACK) is asked for it now.
            info.lpszText = remoteText;
            memory.write(0, &info, sizeof info);
            memory.clearText(kInfo);
            // wParam carries our buffer's size in characters; the first tool that names the
            // control gives the answer.
            send(tip, TTM_GETTEXTW, kTextChars, reinterpret_cast<LPARAM>(memory.at(0)));
            return memory.readText(kInfo, kTextChars);
        }
    }
    return std::nullopt;
}

Picture capture_window(HWND w) {
    // Raised to the top of the order without activation, then invalidated with its frame and
    // children so every part repaints.
    SetWindowPos(w, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    RedrawWindow(w, nullptr, nullptr,
                 RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
    // The repaint happens on the program's thread: give it time, and make sure the
    // thread has come back to its message loop since.
    send(w, WM_NULL, 0, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    send(w, WM_NULL, 0, 0);

    RECT r{};
    GetWindowRect(w, &r);
    // GetWindowRect gives screen coordinates including the frame, so the picture shows the whole
    // window where it sits on screen.
    Picture picture{r.right - r.left, r.bottom - r.top, {}};
    if (picture.width <= 0 || picture.height <= 0)
        throw StepFailed("the window has no size");
    HDC screen = GetDC(nullptr);
    HDC memoryDc = CreateCompatibleDC(screen);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = picture.width;
    info.bmiHeader.biHeight = -picture.height; // top-down rows
    info.bmiHeader.biPlanes = 1;
    // 32 bits a pixel keeps each row a whole number of four-byte units, so there is no row padding
    // to skip when reading.
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    bool copied = false;
    if (bitmap) {
        HGDIOBJ old = SelectObject(memoryDc, bitmap);
        copied =
            BitBlt(memoryDc, 0, 0, picture.width, picture.height, screen, r.left, r.top, SRCCOPY);
        // GdiFlush makes sure the copy has landed in bits before they are read.
        GdiFlush();
        SelectObject(memoryDc, old);
    }
    if (copied) {
        size_t pixels = static_cast<size_t>(picture.width) * static_cast<size_t>(picture.height);
        picture.rgb.resize(pixels * 3);
        const auto* bgra = static_cast<const uint8_t*>(bits);
        // The DIB holds blue, green, red and an unused byte per pixel; a 2 by 1 window gives 8
        // bytes in and 6 bytes out.
        for (size_t i = 0; i < pixels; ++i) {
            picture.rgb[i * 3] = bgra[i * 4 + 2];
            picture.rgb[i * 3 + 1] = bgra[i * 4 + 1];
            picture.rgb[i * 3 + 2] = bgra[i * 4];
        }
    }
    // The GDI objects are released before a failure is reported, so the throw leaves none of them
    // behind.
    if (bitmap)
        DeleteObject(bitmap);
    DeleteDC(memoryDc);
    ReleaseDC(nullptr, screen);
    if (!copied)
        throw StepFailed("cannot copy the window from the screen");
    return picture;
}

} // namespace vk::uitest
