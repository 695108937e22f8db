/*
 * Holds the shared parts of ChildProcess: the cancel watchdog loop and its shutdown, the
 * error-file tail reader, and a destructor that always runs finish.
 */
#include "video/ffmpeg_child.h"

#include "foundation/text.h"

#include <chrono>
#include <fstream>

namespace vk::builder::video {

namespace {
constexpr size_t kErrorTail = 2000;
}

void cancel_watchdog(ChildProcess& child, const std::atomic<bool>* cancel) {
    std::unique_lock<std::mutex> lock(child.watchdogMutex);
    while (!child.finished.load()) {
        if (cancel->load()) {
            // Setting killed before ending the child lets wasKilled tell a cancel apart from an
            // ordinary failure.
            child.killed.exchange(true);
            child.terminate();
            return;
        }
        child.watchdogWake.wait_for(lock, std::chrono::milliseconds(100),
                                    [&child] { return child.finished.load(); });
    }
}

void ChildProcess::stopWatchdog() {
    {
        const std::lock_guard<std::mutex> lock(watchdogMutex);
        // Set under the mutex so the watchdog cannot miss the notify between checking finished and
        // starting to wait.
        finished.exchange(true);
    }
    watchdogWake.notify_all();
    if (watchdog.joinable()) {
        watchdog.join();
    }
}

std::string read_error_tail(const std::string& pathUtf8) {
    std::ifstream in(path_from_utf8(pathUtf8), std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (text.size() > kErrorTail) {
        // Keeps only the end: a 5000-byte file loses its first 3000 bytes.
        text.erase(0, text.size() - kErrorTail);
    }
    return text;
}

ChildProcess::~ChildProcess() {
    if (running()) {
        terminate();
    }
    std::string ignored;
    finish(ignored);
}

} // namespace vk::builder::video
