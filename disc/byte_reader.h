// The disc readers' view of a CDI header or footer and of a directory sector: the
// foundation's bounds-checked little-endian reads, where a read outside the buffer
// throws vk::DiscError with the caller's own message.
#pragma once

#include "disc/disc_error.h"
#include "foundation/byte_reader.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

namespace vk {

class ByteReader {
  public:
    ByteReader(const uint8_t* data, size_t size, std::string failure)
        : view_(data, size), failure_(std::move(failure)) {}

    // Throws the reader's message (or the one given) unless the range is inside.
    void require(uint64_t offset, uint64_t count) const { require(offset, count, failure_); }
    void require(uint64_t offset, uint64_t count, const std::string& message) const {
        if (!view_.has(offset, count)) {
            throw DiscError(message);
        }
    }

    const uint8_t* bytes(uint64_t offset, uint64_t count) const {
        require(offset, count);
        return view_.data() + offset;
    }

    uint8_t u8(uint64_t offset) const { return need(view_.u8(offset)); }
    uint16_t u16(uint64_t offset) const { return need(view_.u16(offset)); }
    uint32_t u32(uint64_t offset) const { return need(view_.u32(offset)); }

  private:
    template <typename T>
    T need(std::optional<T> value) const {
        if (!value) {
            throw DiscError(failure_);
        }
        return *value;
    }

    ByteView view_;
    std::string failure_;
};

} // namespace vk
