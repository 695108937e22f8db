// The boot executable as the recompiler sees it, and the options of C++ generation.
//
// The image is the whole file loaded at `base`, plus the relocated regions: code the
// game copies at run time from inside the file to another address. A region's bytes
// are readable at its destination and take precedence over the main image where the
// two overlap. SH-4 addresses below 0xE0000000 that differ only in their top three
// bits (the regions P0 to P3) name the same memory; `resolve` maps every such alias to
// one canonical address carrying the region bits of `base` (or of the region's `dest`).
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "recomp/config.h"

namespace vk::recomp {

struct Image {
    uint32_t base = 0;
    std::vector<uint8_t> bytes;
    std::vector<Relocated> relocated; // each inside the file (checked by the driver)

    // Whether all of [address, address + length) lies in the main image, or else in one
    // relocated region. Exact arithmetic, no wrap-around.
    bool contains(uint32_t address, uint32_t length) const;
    // Whether the address lies in the main image (not a relocated region).
    bool inMain(uint32_t address, uint32_t length) const;
    // The little-endian halfword at the address; `contains(address, 2)` must hold.
    uint16_t read16(uint32_t address) const;
    // The canonical address of the same memory, or 0 when the address is in neither
    // the main image nor a relocated region (and for 0xE0000000 and above).
    uint32_t resolve(uint32_t address) const;
};

struct CodegenOptions {
    std::filesystem::path outDir;
    bool inlinePoolConstants = true;
    bool comments = true;
    int funcsPerFile = 400; // compared as an unsigned 32-bit number
    std::set<uint32_t> setjmp;
    std::set<uint32_t> longjmp;
    std::set<uint32_t> nativeSlots;
    std::set<uint32_t> nativeWaits;
    // The caller's cancel flag, read between functions; may be null.
    const std::atomic<bool>* cancel = nullptr;
};

std::string function_name(uint32_t address); // f_8C09E904
std::string hex_literal(uint32_t value);     // 0x8C09E904u
std::string label_name(uint32_t address);    // L_8C09E904

} // namespace vk::recomp
