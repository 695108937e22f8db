/*
 * Host half of the install file system: rename(2) for renames, and the VK_INSTALL_HOLD hook that
 * can stop one chosen call until a marker file disappears.
 */
#include "builder/install_fs.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <string>
#include <thread>

namespace vk::builder {

std::error_code rename_entry(const std::filesystem::path& from, const std::filesystem::path& to) {
    if (std::rename(from.c_str(), to.c_str()) != 0) {
        return std::error_code(errno, std::system_category());
    }
    return {};
}

void before_install_call(const char* kind) {
    const char* hold = std::getenv("VK_INSTALL_HOLD");
    if (hold == nullptr || *hold == '\0') {
        return;
    }
    const std::string text = hold;
    const std::size_t first = text.find(':');
    // Example "copy:3:/tmp/m": first = 4 and second = 6. The kind must equal "copy" exactly,
    // checked by both compare and length, and the marker is "/tmp/m".
    const std::size_t second = first == std::string::npos ? first : text.find(':', first + 1);
    if (second == std::string::npos || text.compare(0, first, kind) != 0 ||
        first != std::strlen(kind)) {
        return;
    }
    static std::mutex mutex;
    static std::map<std::string, long> calls;
    {
        const std::lock_guard<std::mutex> lock(mutex);
        // The counts are per kind, guarded by the mutex, and only matching kinds are counted. atol
        // reads "3" and stops at the colon. Counts start at 1, so an N of 0 or a non-number never
        // holds.
        if (++calls[kind] != std::atol(text.c_str() + first + 1)) {
            return;
        }
    }
    const std::filesystem::path marker = text.substr(second + 1);
    std::ofstream(marker).put('\n');
    // The test kills the program here; the deadline only keeps a forgotten hold from
    // lasting for ever.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(5);
    std::error_code ec;
    // exists() with an error code returns false on an error, so a failed check also ends the wait.
    while (std::filesystem::exists(marker, ec) && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

} // namespace vk::builder
