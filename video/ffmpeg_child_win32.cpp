/*
 * Runs one command as a child process on Windows, with its standard output on an anonymous pipe
 * that the parent reads and its standard error sent to a temporary file. start creates the pipe
 * and the file, launches the child and, when given a cancel flag, starts a watchdog thread on this
 * object. read drains the pipe until it returns 0, and finish then closes the read end, stops the
 * watchdog, waits for the exit code, and returns the tail of the error file before deleting it.
 */
#include "video/ffmpeg_child.h"

#include "foundation/text.h"

#include <vector>
#include <windows.h>

namespace vk::builder::video {

namespace {
// Passed to CreatePipe as the suggested buffer size, 1 MiB, so the child can run ahead of the
// reader by that much before its writes block.
constexpr DWORD kPipeBytes = 1048576;
}

bool ChildProcess::start(const std::wstring& commandLine, std::string* error,
                         const std::atomic<bool>* cancel) {
    // The inheritable attributes serve both pipe ends and the error file; the read end loses
    // inheritance right after, so only the write end and the error file reach the child.
    SECURITY_ATTRIBUTES inherit{sizeof(inherit), nullptr, TRUE};
    HANDLE readEnd = nullptr;
    HANDLE writeEnd = nullptr;
    if (!CreatePipe(&readEnd, &writeEnd, &inherit, kPipeBytes)) {
        if (error) {
            *error = "CreatePipe falhou";
        }
        return false;
    }
    pipeRead = readEnd;
    // Without this, this child and any child started later would also hold the parent's read end.
    SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);

    // Unchecked on purpose: without a usable temporary file the child still runs, only
    // its error text is lost.
    wchar_t folder[MAX_PATH + 1] = {};
    wchar_t file[MAX_PATH + 1] = {};
    // Neither call is checked for a path that fits: when GetTempFileNameW fails, tempPath stays
    // empty and finish reads no error text.
    GetTempPathW(MAX_PATH, folder);
    if (GetTempFileNameW(folder, L"vkf", 0, file) != 0) {
        tempPath = to_utf8(std::wstring(file));
        HANDLE h = CreateFileW(file, GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS,
                               FILE_ATTRIBUTE_TEMPORARY, nullptr);
        // A null handle leaves the child's standard error unconnected.
        stderrFile = h == INVALID_HANDLE_VALUE ? nullptr : h;
    }

    STARTUPINFOW si{};
    si.cb = sizeof(si);
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = nullptr;
    si.hStdOutput = writeEnd;
    si.hStdError = stderrFile;
    PROCESS_INFORMATION pi{};
    // CreateProcessW may write into its command-line buffer, so it gets a writable, terminated
    // copy instead of the string's own storage.
    std::vector<wchar_t> line(commandLine.begin(), commandLine.end());
    line.push_back(L'\0');
    // bInheritHandles TRUE hands over the handles placed in si; CREATE_NO_WINDOW keeps a console
    // child from opening a window.
    const BOOL ok = CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW,
                                   nullptr, nullptr, &si, &pi);
    // The parent's copy of the write end must go, whether or not the launch worked: once the child
    // exits no write handle is left, ReadFile fails, and read reports 0 as the end of output.
    CloseHandle(writeEnd);
    // The error file was inheritable only for this child: a second FFmpeg started while
    // this one runs must not hold it open, or its deletion at the end would fail.
    if (stderrFile) {
        SetHandleInformation(stderrFile, HANDLE_FLAG_INHERIT, 0);
    }
    if (!ok) {
        if (error) {
            *error =
                "nao foi possivel executar o FFmpeg (instale o FFmpeg ou informe o caminho): " +
                to_utf8(commandLine);
        }
        return false;
    }
    CloseHandle(pi.hThread);
    process = pi.hProcess;
    if (cancel) {
        // The thread holds a reference to this object, so the object must stay where it is until
        // finish stops the watchdog.
        watchdog = std::thread(cancel_watchdog, std::ref(*this), cancel);
    }
    return true;
}

size_t ChildProcess::read(void* buffer, size_t count) {
    DWORD got = 0;
    // A failed read, including the broken pipe after the child exits, gives 0 just like an empty
    // read, so callers take 0 as the end. The count is cut to a DWORD; the readers here ask for at
    // most 1 MiB.
    if (!ReadFile(pipeRead, buffer, static_cast<DWORD>(count), &got, nullptr)) {
        return 0;
    }
    return got;
}

void ChildProcess::terminate() {
    if (process) {
        TerminateProcess(process, 1);
    }
}

bool ChildProcess::running() const {
    // A zero timeout only polls; WAIT_TIMEOUT means the process has not ended yet.
    return process != nullptr && WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
}

int ChildProcess::waitAndClose() {
    int code = -1;
    if (process) {
        // Up to 30 s for a normal exit, then a kill and 5 s more. A killed process reports exit
        // code 1, and -1 stays when GetExitCodeProcess fails.
        if (WaitForSingleObject(process, 30000) != WAIT_OBJECT_0) {
            TerminateProcess(process, 1);
            WaitForSingleObject(process, 5000);
        }
        DWORD exitCode = 0;
        if (GetExitCodeProcess(process, &exitCode)) {
            code = static_cast<int>(exitCode);
        }
        close_handle(process);
    }
    return code;
}

// The read end closes first so a child still writing gets a failed write instead of staying
// blocked on a full pipe while it is waited for.
int ChildProcess::finish(std::string& stderrTail) {
    close_handle(pipeRead);
    stopWatchdog();
    const int code = waitAndClose();
    // The error file is closed before it is read and deleted, so its written text is complete and
    // the delete can succeed.
    close_handle(stderrFile);
    stderrTail.clear();
    if (!tempPath.empty()) {
        stderrTail = read_error_tail(tempPath);
        DeleteFileW(from_utf8(tempPath).c_str());
        tempPath.clear();
    }
    return code;
}

} // namespace vk::builder::video
