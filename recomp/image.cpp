/*
 * Models the executable as one byte array loaded at `base`, plus relocated ranges whose bytes are
 * read from their source inside that array. contains checks bounds and read16 fetches code through
 * either view, while resolve maps any cached or uncached alias onto the address the analysis uses.
 */
#include "recomp/image.h"

#include <cstdio>

namespace vk::recomp {

namespace {

// [address, address + length) inside [start, start + size), in 64 bits so that
// nothing wraps.
bool within(uint32_t address, uint32_t length, uint64_t start, uint64_t size) {
    return address >= start && uint64_t(address) - start + length <= size;
}

std::string format(const char* shape, uint32_t value) {
    char buf[16];
    std::snprintf(buf, sizeof buf, shape, unsigned(value));
    return buf;
}

} // namespace

bool Image::inMain(uint32_t address, uint32_t length) const {
    return within(address, length, base, bytes.size());
}

bool Image::contains(uint32_t address, uint32_t length) const {
    if (inMain(address, length))
        return true;
    for (const Relocated& r : relocated) {
        if (within(address, length, r.dest, r.size))
            return true;
    }
    return false;
}

uint16_t Image::read16(uint32_t address) const {
    auto byte = [this](uint32_t a) -> uint8_t {
        for (const Relocated& r : relocated) {
            if (within(a, 1, r.dest, r.size))
                return bytes[size_t(r.source - base) + (a - r.dest)];
        }
        return bytes[size_t(a - base)];
    };
    return uint16_t(byte(address) | (byte(address + 1) << 8));
}

uint32_t Image::resolve(uint32_t address) const {
    // Addresses from 0xE0000000 up never resolve.
    if (address >= 0xE0000000u)
        return 0;
    // Dropping the top three bits joins the mirrors: with base 0x8C010000, the address 0xAC010010
    // masks to 0x0C010010, which is offset 0x10 and returns 0x8C010010.
    const uint32_t a29 = address & 0x1FFFFFFFu;
    const uint32_t base29 = base & 0x1FFFFFFFu;
    if (a29 >= base29 && uint64_t(a29 - base29) < bytes.size())
        return base + (a29 - base29);
    for (const Relocated& r : relocated) {
        const uint32_t dest29 = r.dest & 0x1FFFFFFFu;
        if (a29 >= dest29 && a29 - dest29 < r.size)
            return r.dest + (a29 - dest29);
    }
    return 0;
}

std::string function_name(uint32_t address) {
    return format("f_%08X", address);
}
std::string hex_literal(uint32_t value) {
    return format("0x%08Xu", value);
}
std::string label_name(uint32_t address) {
    return format("L_%08X", address);
}

} // namespace vk::recomp
