/*
 * Rebuilds a boot file by walking it in chunks from largest to smallest, placing each 32-byte
 * slice where the generator's shuffle sends it. The generator's state runs on across all chunks,
 * so the output depends on the file size as a whole. Example: 100 bytes gives one 64-byte chunk of
 * 2 slices, then one 32-byte chunk of 1 slice, and the last 4 bytes are copied unchanged.
 */
#include "disc/boot_scramble.h"

#include <cstring>
#include <utility>

namespace vk {

namespace {

constexpr size_t kSlice = 32;
constexpr size_t kLargestChunk = 0x200000;

class Generator {
  public:
    // Only the low 16 bits of the size seed the state.
    explicit Generator(size_t size) : state_(static_cast<uint32_t>(size & 0xFFFF)) {}
    uint32_t next() {
        state_ = (state_ * 2109 + 9273) & 0x7FFF;
        return (state_ + 0xC000) & 0xFFFF;
    }

  private:
    uint32_t state_;
};

} // namespace

std::vector<uint8_t> descramble_boot_file(const std::vector<uint8_t>& scrambled) {
    std::vector<uint8_t> out(scrambled.size());
    // Sized for the largest chunk's slices and reused for each smaller chunk, whose slices fill
    // only the front of it.
    std::vector<uint32_t> idx(kLargestChunk / kSlice);
    Generator generator(scrambled.size());
    size_t offset = 0;
    for (size_t chunk = kLargestChunk; chunk >= kSlice; chunk /= 2) {
        while (scrambled.size() - offset >= chunk) {
            const uint32_t slices = static_cast<uint32_t>(chunk / kSlice);
            for (uint32_t k = 0; k < slices; ++k) {
                idx[k] = k;
            }
            const uint8_t* source = scrambled.data() + offset;
            // Slices are visited from the last index down: each step swaps idx[i] with an earlier
            // or equal entry, and the next source slice goes to the position idx[i] then names.
            for (uint32_t i = slices; i-- > 0;) {
                const uint32_t x = (generator.next() * i) >> 16;
                std::swap(idx[i], idx[x]);
                std::memcpy(out.data() + offset + size_t(idx[i]) * kSlice, source, kSlice);
                source += kSlice;
            }
            offset += chunk;
        }
    }
    if (offset < scrambled.size()) {
        std::memcpy(out.data() + offset, scrambled.data() + offset, scrambled.size() - offset);
    }
    return out;
}

} // namespace vk
