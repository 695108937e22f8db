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
    {
        std::ofstream out(marker, std::ios::binary | std::ios::trunc);
        if (!out) {
            return "nao foi possivel criar o marcador de espera " + utf8(marker);
        }
    }
    const auto end = std::chrono::steady_clock::now() + limit;
    std::error_code ec;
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
