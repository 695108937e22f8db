// Bounds-checked little-endian reads from a byte buffer that came from outside (a CDI
// header, a directory sector, IP.BIN). Every offset is checked in 64-bit arithmetic
// before a byte is touched, so a field near the end of the buffer can never wrap past
// it; a failed check throws vk::DiscError with the caller's own message.
#pragma once

#include "disc/disc_error.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

namespace vk {

class ByteReader {
  public:
    ByteReader(const uint8_t* data, size_t size, std::string failure)
        : data_(data), size_(size), failure_(std::move(failure)) {}

    uint64_t size() const { return size_; }

    // True when [offset, offset + count) lies wholly inside the buffer.
    bool has(uint64_t offset, uint64_t count) const {
        return offset <= size_ && count <= size_ - offset;
    }

    // Throws the reader's message (or the one given) unless the range is inside.
    void require(uint64_t offset, uint64_t count) const { require(offset, count, failure_); }
    void require(uint64_t offset, uint64_t count, const std::string& message) const {
        if (!has(offset, count)) {
            throw DiscError(message);
        }
    }

    const uint8_t* bytes(uint64_t offset, uint64_t count) const {
        require(offset, count);
        return data_ + offset;
    }

    uint8_t u8(uint64_t offset) const { return *bytes(offset, 1); }

    uint16_t u16(uint64_t offset) const {
        const uint8_t* p = bytes(offset, 2);
        return static_cast<uint16_t>(p[0] | p[1] << 8);
    }

    uint32_t u32(uint64_t offset) const {
        const uint8_t* p = bytes(offset, 4);
        return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
    }

  private:
    const uint8_t* data_;
    uint64_t size_;
    std::string failure_;
};

} // namespace vk
