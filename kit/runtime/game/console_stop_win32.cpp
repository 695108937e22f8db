#include "game/console_stop.h"

#include <windows.h>

#include <atomic>

namespace vk {
namespace {

std::atomic<bool> g_requested{false};
HANDLE g_done = nullptr;
// Windows ends the process about five seconds after a console close whatever the
// handler does; the game's last VBlank and its output take far less.
constexpr DWORD kCloseWaitMs = 4000;

BOOL WINAPI on_control(DWORD event) {
    g_requested.exchange(true);
    if (event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT)
        WaitForSingleObject(g_done, kCloseWaitMs);
    return TRUE;
}

} // namespace

void install_console_stop() {
    if (!g_done)
        g_done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    SetConsoleCtrlHandler(on_control, TRUE);
}

bool console_stop_requested() {
    return g_requested.load();
}

void console_stop_done() {
    if (g_done)
        SetEvent(g_done);
}

} // namespace vk
