// Little-endian fields of bytes that came from outside: a disc image's headers and
// directory sectors, a film's header, a sound file, an index the builder wrote. Every
// offset is checked against the buffer in 64-bit arithmetic before a byte is touched,
// so a field near the end can never wrap past it. The reader only says that a read
// failed; each module turns that into its own error text.
//
// ByteView serves offsets the caller computes: a read outside the buffer gives nothing.
// ByteCursor serves fields stored one after another: a read past the end gives 0 and
// fails the cursor for good, so the caller checks ok() once after a group of reads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <string_view>

namespace vk {

class ByteView {
  public:
    ByteView() = default;
    ByteView(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    ByteView(std::span<const uint8_t> bytes) : ByteView(bytes.data(), bytes.size()) {}
    // Text buffers (a film header read into a std::string) hold bytes as char.
    explicit ByteView(std::string_view bytes)
        : ByteView(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()) {}

    const uint8_t* data() const { return data_; }
    uint64_t size() const { return size_; }

    // True when [offset, offset + count) lies wholly inside the buffer.
    bool has(uint64_t offset, uint64_t count) const {
        return offset <= size_ && count <= size_ - offset;
    }

    // True when the bytes at offset are exactly `text` (false when they run past the end).
    bool matches(uint64_t offset, std::string_view text) const {
        return has(offset, text.size()) &&
               std::memcmp(data_ + offset, text.data(), text.size()) == 0;
    }

    std::optional<uint8_t> u8(uint64_t offset) const {
        if (!has(offset, 1)) {
            return std::nullopt;
        }
        return data_[offset];
    }

    std::optional<uint16_t> u16(uint64_t offset) const {
        if (!has(offset, 2)) {
            return std::nullopt;
        }
        return static_cast<uint16_t>(data_[offset] | data_[offset + 1] << 8);
    }

    std::optional<uint32_t> u32(uint64_t offset) const {
        if (!has(offset, 4)) {
            return std::nullopt;
        }
        const uint8_t* p = data_ + offset;
        return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
    }

  private:
    const uint8_t* data_ = nullptr;
    uint64_t size_ = 0;
};

class ByteCursor {
  public:
    explicit ByteCursor(ByteView bytes, uint64_t position = 0)
        : bytes_(bytes), position_(position) {}

    bool ok() const { return !failed_; }
    bool failed() const { return failed_; }
    uint64_t position() const { return position_; }

    uint8_t u8() { return take(bytes_.u8(position_), 1); }
    uint16_t u16() { return take(bytes_.u16(position_), 2); }
    uint32_t u32() { return take(bytes_.u32(position_), 4); }

    // Steps over fields the caller does not need; past the end it fails like a read.
    void skip(uint64_t count) {
        if (failed_ || !bytes_.has(position_, count)) {
            failed_ = true;
            return;
        }
        position_ += count;
    }

  private:
    template <typename T>
    T take(std::optional<T> value, uint64_t count) {
        if (failed_ || !value) {
            failed_ = true;
            return 0;
        }
        position_ += count;
        return *value;
    }

    ByteView bytes_;
    uint64_t position_ = 0;
    bool failed_ = false;
};

} // namespace vk
