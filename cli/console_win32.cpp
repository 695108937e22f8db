#include "cli/console.h"

#include <windows.h>

#include <shellapi.h>

namespace vk::cli {

namespace {

std::atomic<bool>* gCancel = nullptr;
std::atomic<bool>* gFinished = nullptr;

BOOL WINAPI on_control(DWORD event) {
    if (gCancel != nullptr) {
        gCancel->exchange(true);
    }
    if (event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT) {
        // The system ends the process when this returns: give the build the time to
        // end cancelled, within the few seconds the system allows.
        for (int waited = 0; waited < 4500 && gFinished != nullptr && !gFinished->load();
             waited += 50) {
            Sleep(50);
        }
    }
    return TRUE;
}

} // namespace

void console_init() {
    SetConsoleOutputCP(CP_UTF8);
}

std::vector<std::wstring> console_words(int, char**) {
    std::vector<std::wstring> words;
    int count = 0;
    wchar_t** list = CommandLineToArgvW(GetCommandLineW(), &count);
    if (list == nullptr) {
        return words;
    }
    for (int i = 1; i < count; ++i) {
        words.emplace_back(list[i]);
    }
    LocalFree(list);
    return words;
}

void install_cancel_handler(std::atomic<bool>* cancel, std::atomic<bool>* finished) {
    gCancel = cancel;
    gFinished = finished;
    SetConsoleCtrlHandler(on_control, TRUE);
}

} // namespace vk::cli
