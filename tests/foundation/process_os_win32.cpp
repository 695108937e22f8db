/*
 * Provides the same test services through the Win32 API. A started copy runs this module's own
 * file, inheriting our standard handles. Liveness opens the process and polls it. Descendants come
 * from one toolhelp process snapshot, searched breadth-first. The handle count is the system's
 * count for this process.
 */
#include "tests/foundation/process_os.h"

#include "foundation/text.h"

#include <windows.h>

#include <tlhelp32.h>

#include <algorithm>
#include <fcntl.h>
#include <io.h>
#include <stdio.h>
#include <string>
#include <utility>

namespace vk::test {

// Binary mode keeps the C runtime from turning each \n into \r\n, so the bytes the child writes
// arrive unchanged.
void set_binary_stdout() {
    _setmode(_fileno(stdout), _O_BINARY);
}

uint32_t current_pid() {
    return GetCurrentProcessId();
}

namespace {

// The arguments are widened byte by byte, so only ASCII text passes unchanged. Handle inheritance
// (TRUE) lets the copy write into the same output pipe. Both returned handles are closed at once;
// only the id is kept, and a failed start gives 0.
uint32_t start_copy(const std::string& arguments, DWORD flags) {
    wchar_t self[MAX_PATH];
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring line =
        L"\"" + std::wstring(self) + L"\" " + std::wstring(arguments.begin(), arguments.end());
    STARTUPINFOW si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    si.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
    si.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION pi{};
    if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, flags, nullptr, nullptr, &si,
                        &pi)) {
        return 0;
    }
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return pi.dwProcessId;
}

} // namespace

uint32_t start_background(const std::string& arguments) {
    return start_copy(arguments, 0);
}

uint32_t start_detached(const std::string& arguments) {
    return start_copy(arguments, CREATE_NEW_PROCESS_GROUP);
}

void ignore_terminate_request() {}

// A zero wait gives WAIT_TIMEOUT only while the process still runs. A process that cannot be
// opened counts as not running.
bool process_alive(uint32_t pid) {
    HANDLE h = OpenProcess(SYNCHRONIZE, FALSE, pid);
    if (h == nullptr) {
        return false;
    }
    const bool alive = WaitForSingleObject(h, 0) == WAIT_TIMEOUT;
    CloseHandle(h);
    return alive;
}

std::vector<uint32_t> descendants(uint32_t pid) {
    std::vector<std::pair<uint32_t, uint32_t>> all; // process, parent
    const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) {
        return {};
    }
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32FirstW(snapshot, &entry); more;
         more = Process32NextW(snapshot, &entry)) {
        all.emplace_back(entry.th32ProcessID, entry.th32ParentProcessID);
    }
    CloseHandle(snapshot);
    // The list starts with pid as a seed, and each entry in turn adds the processes it parents
    // that are not yet listed. The seed is dropped at the end. With {(20,10), (30,20)} and pid 10
    // it grows [10, 20, 30] and returns [20, 30].
    std::vector<uint32_t> found{pid};
    for (std::size_t i = 0; i < found.size(); ++i) {
        for (const auto& [process, parent] : all) {
            if (parent == found[i] && process != pid &&
                std::find(found.begin(), found.end(), process) == found.end()) {
                found.push_back(process);
            }
        }
    }
    found.erase(found.begin());
    return found;
}

std::size_t open_handle_count() {
    DWORD n = 0;
    GetProcessHandleCount(GetCurrentProcess(), &n);
    return n;
}

void set_env(const std::string& name, const std::string& value) {
    const std::wstring n = vk::from_utf8(name);
    const std::wstring v = vk::from_utf8(value);
    // A null value deletes the variable, so an empty string removes it, as the header promises.
    SetEnvironmentVariableW(n.c_str(), value.empty() ? nullptr : v.c_str());
}

} // namespace vk::test
