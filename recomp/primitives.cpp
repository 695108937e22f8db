/*
 * Formats a value as eight zero-padded upper-case hex digits.
 */
#include "recomp/primitives.h"

#include <cstdio>

namespace vk::recomp {

std::string hex8(uint32_t value) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%08X", unsigned(value));
    return buf;
}

} // namespace vk::recomp
