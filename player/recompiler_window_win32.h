// The player's window and its state: one global RecompilerState that only the window
// thread touches (except `cancel`, which the worker reads), the window procedure, the
// texts and their re-application on a language change, the status line, the enabling
// rule, tooltips, the picker, the help box and the layout.
#pragma once

#include "builder/records.h"
#include "gui/close_guard.h"
#include "player/recompiler_form.h"
#include "player/recompiler_settings.h"
#include "player/recompiler_worker.h"

#include <windows.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace vk::player {

// Control ids.
enum : int {
    kIdLanguage = 100,
    kIdHelp = 101,
    kIdDisc = 102,
    kIdDiscBrowse = 103,
    kIdOut = 104,
    kIdOutBrowse = 105,
    kIdPortable = 106,
    kIdBuild = 107,
    kIdCancel = 108,
    kIdOpen = 109,
    kIdPlay = 110,
    kIdProgress = 111,
    kIdStatus = 112,
    kIdDisc2 = 113,
    kIdDisc2Browse = 114,
};

// What a test build of the program may replace: the job and the way the worker posts.
struct RecompilerSeams {
    BuildFunction build;
    std::function<std::unique_ptr<vk::ui::Poster>(HWND)> poster;
};

struct RecompilerState {
    HWND mainWindow = nullptr;
    // The 21 child controls and the tooltip window, in the order of the window's table.
    HWND langLabel = nullptr, language = nullptr, help = nullptr, intro = nullptr;
    HWND discLabel = nullptr, disc = nullptr, discBrowse = nullptr;
    HWND disc2Label = nullptr, disc2 = nullptr, disc2Browse = nullptr;
    HWND outLabel = nullptr, out = nullptr, outBrowse = nullptr;
    HWND portable = nullptr, portableNote = nullptr;
    HWND build = nullptr, cancelButton = nullptr, open = nullptr, play = nullptr;
    HWND progress = nullptr, status = nullptr, tooltip = nullptr;
    std::filesystem::path kit;
    std::filesystem::path sdl3;
    std::thread worker;
    std::atomic<bool> cancel{false};
    bool running = false;
    bool closeRequested = false;
    bool autoMode = false;
    bool languageForced = false;
    int exitCode = 0;
    vk::builder::Result lastResult;
    std::string statusKey = "status.idle";
    std::vector<std::wstring> statusArgs;
    std::string stepKey;
    int percent = 0;
    RecompilerSeams seams;
    vk::ui::CloseGuard closeGuard;
};

extern RecompilerState g_recompiler;

LRESULT CALLBACK recompilerWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
void applyRecompilerTexts();
void layoutRecompilerWindow();
void updateStatus(std::string key, std::vector<std::wstring> args);
void refreshStatusLine();
void setRunning(bool running);
void setControlTip(HWND control, const char* key);
void showHelp();
std::wstring browseForPath(bool folder, const std::wstring& current, const char* titleKey);
std::wstring windowText(HWND control);

// recompiler.ini in the local application data folder, and the form's values for it.
std::filesystem::path recompilerIniPath();
RecompilerSettings readFormSettings();

// The build protocol (recompiler_build_win32.cpp).
void startBuild();
bool confirmInstallFolder(const std::filesystem::path& folder, bool portable);
void cancelRecompile();
void onRecompileProgress(RecompileProgress* progress);
void onRecompileFinished(vk::builder::Result* result);

} // namespace vk::player
