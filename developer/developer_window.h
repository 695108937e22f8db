// The developer program's window, on Windows: its one global state and the functions
// the window procedure, the job handling and the inspector call on each other. All of
// it belongs to the window thread, except `cancel`, which the worker reads.
#pragma once

#include "builder/folder_report.h"
#include "builder/records.h"
#include "developer/developer_form.h"
#include "developer/developer_job.h"
#include "developer/developer_layout.h"
#include "developer/developer_log_feed.h"
#include "gui/close_guard.h"

#include <windows.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace vk::developer {

struct DeveloperState {
    HWND mainWindow = nullptr;
    // The window's DPI: the system's at creation, then the one each WM_DPICHANGED
    // names (Wine keeps answering GetDpiForWindow with the system's).
    int dpi = 96;
    HWND controls[RowCount + 1] = {}; // by Row; [0] unused
    std::wstring kit;
    std::wstring sdl3;
    std::thread worker;
    std::atomic<bool> cancel{false};
    LogFeed logFeed; // the worker adds, the window takes
    bool busy = false;
    bool closeWhenDone = false;
    bool autoMode = false;
    bool languageForced = false;
    int area = BuildArea;
    int jobKind = BuildArea;
    int exitCode = 0;
    vk::builder::Result lastResult;
    vk::builder::InspectReport report;
    bool haveReport = false;
    Text status{"dev.status.idle", {}, {}};
    std::filesystem::path settingsFile;
    vk::ui::CloseGuard closeGuard;
};

extern DeveloperState g_state;

inline HWND control(Row row) {
    return g_state.controls[row];
}

std::wstring control_text(Row row);
void set_control_text(Row row, const std::wstring& text);

// The form as the controls show it, and back.
FormFields read_form();
void write_form(const FormFields& form);

// builder.ini from the controls (nothing while the language is forced).
void saveSettings();

LRESULT CALLBACK developerWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

void selectTab(int area);
void setStatus(const Text& status);
void applyTexts();
void layoutControls();

// A box of the tables' texts; questions get Yes and No. Returns the button pressed.
int show_box(const Box& box, bool question);

// Jobs (developer_jobs_win32.cpp).
void startExportTab();
void startBuildTab();
void cancelJob();
void setBusy(bool busy);
// The log view: a notice that text waits in the feed, and the timer that paces the
// updates.
inline constexpr UINT_PTR kLogTimer = 1;
void onLogText();
void onLogTimer();
void onProgress(LPARAM payload);
void onBuildFinished(LPARAM payload);

// The inspector (developer_report_view_win32.cpp).
void runInspection(const std::wstring& folder);
void fillInspector();

} // namespace vk::developer
