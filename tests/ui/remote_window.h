// Reading and working the windows of another process, as the UI driver does with the
// program under test.
//
// Window texts, combo entries and button states travel through messages the system
// copies between processes. The tab, header, list-view and tooltip messages carry
// pointers to records it does not copy: those records and their text buffers are placed
// in the program's own memory (VirtualAllocEx), filled and read back from outside.
// Every message waits at most 30 s for the program; a program that does not answer
// fails the step instead of hanging the test. Failures throw StepFailed.
#pragma once

#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vk::uitest {

std::wstring widen(const std::string& utf8); // throws StepFailed on bad UTF-8
std::string narrow(const std::wstring& text);

// SendMessageTimeoutW with the 30 s limit; the message's result.
LRESULT send(HWND window, UINT message, WPARAM wp, LPARAM lp);

// A message whose lParam points to a record: the record is copied into the program's
// memory for the time of the message.
LRESULT send_with_record(HANDLE process, HWND window, UINT message, WPARAM wp, const void* record,
                         size_t size);

std::wstring class_of(HWND window);
std::wstring text_of(HWND window);

// The process's top-level windows (message boxes, dialogs and tooltips are among them).
std::vector<HWND> top_windows_of(DWORD pid);
// Every child window, children of children included, in creation order.
std::vector<HWND> descendants(HWND parent);

std::vector<std::wstring> combo_items(HWND combo);
std::vector<std::wstring> tab_texts(HANDLE process, HWND tabs);
// The row's text in every column of the list view.
std::vector<std::wstring> list_row(HANDLE process, HWND list, int row);
std::vector<std::wstring> list_header(HANDLE process, HWND list);
// The text of the tool that names the control (TTF_IDISHWND) or whose window it is, in
// any tooltip window of the process; nothing when no tool covers it.
std::optional<std::wstring> tooltip_of(HANDLE process, DWORD pid, HWND control);

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb; // rows from the top, 3 bytes a pixel
};

// The window as the screen shows it, after raising and repainting it. The test runs'
// X server has no window manager; scenarios hold the display while they run, so no
// other window comes between.
Picture capture_window(HWND window);

} // namespace vk::uitest
