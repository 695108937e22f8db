// The small helpers every stage of the recompiler shares: the address text its
// warnings and generated names carry, and the test of an opcode flag.
#pragma once

#include <cstdint>
#include <string>

namespace vk::recomp {

// Eight upper-case hex digits, no prefix: "8C010000".
std::string hex8(uint32_t value);

// Whether `bit` (one of the kFlag* values) is set in an instruction's flags.
constexpr bool has(uint16_t flags, uint16_t bit) {
    return (flags & bit) != 0;
}

} // namespace vk::recomp
