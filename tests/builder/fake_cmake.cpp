// A FAKE cmake.exe for the Windows build job under Wine, where no Visual Studio exists.
// It appends its own command line, exactly as the job wrote it, to the file named by
// VK_FAKE_CMAKE_LOG, answers a configure run with success, and for a build run
// ("--build <folder> ...") places the game executable named by VK_FAKE_GAME (built
// beforehand by CMake with MinGW-w64 from the same generated sources and stand-in kit)
// at <folder>\app\Varnok.exe, as the real build would. With VK_FAKE_HOLD=box a build
// run first waits until a window of VarnokDeveloper has a message box up, so that a
// scenario can let the compile step end while a question of the window is open; with
// VK_FAKE_HOLD=end it waits until it is ended (a cancelled job ends it). With
// VK_FAKE_CMAKE_FAIL set to "configure" or "build", that run prints an error line of
// its own and exits with 1. With VK_FAKE_CMAKE_LINES=N a build run first (before any
// hold) prints N warnings as a chatty compile does, "...avisos.cpp(<line>): warning
// C4996: aviso <n> do mod" for n from 0, as fast as its pipe takes them.
#include <windows.h>

#include <shellapi.h>

#include <chrono>
#include <cstdio>
#include <cwchar>
#include <string>
#include <thread>

namespace {

BOOL CALLBACK find_developer_box(HWND window, LPARAM found) {
    wchar_t name[32] = {};
    GetClassNameW(window, name, 32);
    HWND owner = GetWindow(window, GW_OWNER);
    wchar_t ownerName[32] = {};
    if (owner) {
        GetClassNameW(owner, ownerName, 32);
    }
    if (IsWindowVisible(window) && std::wstring(name) == L"#32770" &&
        std::wstring(ownerName) == L"VarnokDeveloper") {
        *reinterpret_cast<bool*>(found) = true;
        return FALSE;
    }
    return TRUE;
}

void hold_until_a_box_is_up() {
    for (;;) {
        bool found = false;
        EnumWindows(find_developer_box, reinterpret_cast<LPARAM>(&found));
        if (found) {
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

void print_warnings() {
    wchar_t lines[32] = {};
    if (GetEnvironmentVariableW(L"VK_FAKE_CMAKE_LINES", lines, 32) == 0) {
        return;
    }
    const unsigned long long count = std::wcstoull(lines, nullptr, 10);
    for (unsigned long long n = 0; n < count; ++n) {
        std::printf(
            "C:\\Jogos\\Projeto\\mods\\avisos.cpp(%llu): warning C4996: aviso %llu do mod\n", n + 1,
            n);
    }
    std::fflush(stdout);
}

} // namespace

int main() {
    const std::wstring line = GetCommandLineW();
    wchar_t logPath[1024] = {};
    if (GetEnvironmentVariableW(L"VK_FAKE_CMAKE_LOG", logPath, 1024) > 0) {
        if (FILE* log = _wfopen(logPath, L"ab")) {
            const int bytes =
                WideCharToMultiByte(CP_UTF8, 0, line.c_str(), -1, nullptr, 0, nullptr, nullptr);
            std::string utf8(static_cast<size_t>(bytes), '\0');
            WideCharToMultiByte(CP_UTF8, 0, line.c_str(), -1, utf8.data(), bytes, nullptr, nullptr);
            utf8.resize(utf8.size() - 1);
            std::fprintf(log, "%s\n", utf8.c_str());
            std::fclose(log);
        }
    }
    int count = 0;
    wchar_t** args = CommandLineToArgvW(GetCommandLineW(), &count);
    if (args == nullptr) {
        return 1;
    }
    int code = 0;
    wchar_t fail[32] = {};
    GetEnvironmentVariableW(L"VK_FAKE_CMAKE_FAIL", fail, 32);
    const bool build = count >= 3 && std::wstring(args[1]) == L"--build";
    if (std::wstring(fail) == (build ? L"build" : L"configure")) {
        std::printf("FAKE cmake: erro pedido pelo teste (%s)\n", build ? "build" : "configure");
        code = 1;
    } else if (build) {
        print_warnings();
        wchar_t hold[8] = {};
        GetEnvironmentVariableW(L"VK_FAKE_HOLD", hold, 8);
        if (std::wstring(hold) == L"box") {
            hold_until_a_box_is_up();
        } else if (std::wstring(hold) == L"end") {
            for (;;) {
                Sleep(INFINITE);
            }
        }
        wchar_t game[1024] = {};
        const std::wstring app = std::wstring(args[2]) + L"\\app";
        CreateDirectoryW(app.c_str(), nullptr);
        if (GetEnvironmentVariableW(L"VK_FAKE_GAME", game, 1024) == 0 ||
            !CopyFileW(game, (app + L"\\Varnok.exe").c_str(), FALSE)) {
            std::printf("fake cmake: erro ao copiar o jogo\n");
            code = 1;
        } else {
            std::printf("[1/1] Linking CXX executable app\\Varnok.exe\n");
        }
    } else {
        std::printf("-- Build files have been written to: (fake)\n");
    }
    LocalFree(args);
    return code;
}
