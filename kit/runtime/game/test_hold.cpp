#include "game/test_hold.h"

#include <fstream>
#include <thread>

namespace vk {

namespace {

std::string utf8(const std::filesystem::path& p) {
    const std::u8string u = p.u8string();
    return std::string(u.begin(), u.end());
}

} // namespace

std::string hold_while_marked(const std::filesystem::path& marker,
                              std::chrono::milliseconds limit) {
    // The marker is made under another name and renamed once closed: a test removes it
    // the moment it appears, and Windows refuses to delete a file that is still open.
    std::filesystem::path making = marker;
    making += ".new";
    std::error_code ec;
    {
        std::ofstream out(making, std::ios::binary | std::ios::trunc);
        if (!out) {
            return "nao foi possivel criar o marcador de espera " + utf8(marker);
        }
    }
    std::filesystem::rename(making, marker, ec);
    if (ec) {
        std::filesystem::remove(making, ec);
        return "nao foi possivel criar o marcador de espera " + utf8(marker);
    }
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::filesystem::exists(marker, ec) || ec) {
        if (std::chrono::steady_clock::now() >= end) {
            std::filesystem::remove(marker, ec);
            return "ninguem removeu o marcador de espera " + utf8(marker) + " em " +
                   std::to_string(limit.count()) + " ms";
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return {};
}

} // namespace vk
