// Small hand-made SH-4 images for the recompiler's tests: instruction words laid out
// little-endian from the usual load address.
#pragma once

#include "recomp/image.h"

#include <cstdint>
#include <initializer_list>

namespace vk::recomp {

inline constexpr uint32_t kBase = 0x8C010000;

// An image of SH-4 words at kBase.
inline Image image_of(std::initializer_list<uint16_t> words) {
    Image image;
    image.base = kBase;
    for (uint16_t w : words) {
        image.bytes.push_back(uint8_t(w & 0xFF));
        image.bytes.push_back(uint8_t(w >> 8));
    }
    return image;
}

} // namespace vk::recomp
