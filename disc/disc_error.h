// The one error of everything that reads a disc image: the CDI container, IP.BIN and
// the ISO9660 file system. Its text is the Portuguese message shown to the player.
#pragma once

#include <stdexcept>
#include <string>

namespace vk {

struct DiscError : std::runtime_error {
    explicit DiscError(const std::string& message) : std::runtime_error(message) {}
    explicit DiscError(const char* message) : std::runtime_error(message) {}
};

} // namespace vk
