// One running FFmpeg whose standard output the film code reads itself: a pipe with a
// 1 MiB buffer for the decoded data, standard error in a temporary file (so a child
// that writes much there can never block on it), and, when the caller has a cancel
// flag, a watchdog thread that ends the child within about 100 ms of the flag being
// set. Windows: CreatePipe, GetTempFileNameW and CreateProcessW; host port: a pipe
// grown with F_SETPIPE_SZ, mkstemp and posix_spawnp, SIGKILL on cancel.
#pragma once

#include "foundation/process.h"

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>
#include <thread>

namespace vk::builder::video {

// No handle: a null HANDLE on Windows, -1 on the host port.
#ifdef _WIN32
inline const NativeHandle kNoHandle = nullptr;
#else
inline constexpr NativeHandle kNoHandle = -1;
#endif

class ChildProcess {
  public:
    ChildProcess() = default;
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    // Ends a child that is still running and cleans up.
    ~ChildProcess();

    bool start(const std::wstring& commandLine, std::string* error,
               const std::atomic<bool>* cancel);
    // Closes the pipe, stops the watchdog, waits for the child (30 s, then it is ended
    // and waited for 5 s more) and hands back the last 2000 bytes of its error output.
    // Returns the exit code; -1 when there was no child.
    int finish(std::string& stderrTail);
    // Up to `count` bytes of the child's output; 0 at its end or on a failed read.
    size_t read(void* buffer, size_t count);
    // Ends the child with exit code 1.
    void terminate();

    bool wasKilled() const { return killed.load(); }

    NativeHandle pipeRead = kNoHandle;   // read end of the child's standard output
    NativeHandle process = kNoHandle;    // process handle (Windows) or process id (host port)
    NativeHandle stderrFile = kNoHandle; // receives the child's standard error
    std::string tempPath;                // that file's path, UTF-8
    std::thread watchdog;
    std::atomic<bool> finished{false};
    std::atomic<bool> killed{false}; // the watchdog ended the child on the cancel flag

  private:
    friend void cancel_watchdog(ChildProcess& child, const std::atomic<bool>* cancel);

    bool running() const;
    int waitAndClose();
    // Sets `finished` and wakes the watchdog, so ending a child never waits out its
    // 100 ms nap.
    void stopWatchdog();

    std::mutex watchdogMutex;
    std::condition_variable watchdogWake;
};

// The watchdog's body: ends the child when the flag is set, until `finished`.
void cancel_watchdog(ChildProcess& child, const std::atomic<bool>* cancel);

// The last 2000 bytes of the file; empty when it cannot be read.
std::string read_error_tail(const std::string& pathUtf8);

} // namespace vk::builder::video
