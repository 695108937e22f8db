/*
 * Reorders a boot file in 32-byte slices with a shuffle driven by one generator seeded from the
 * file size. The generator state carries across chunks, so chunks are shuffled in file order and
 * each output slice depends on every earlier draw.
 */
#include "tools/mkdisc/boot_scramble.h"

#include <cstring>
#include <numeric>
#include <utility>

namespace mkdisc {

std::vector<uint8_t> scramble_boot_file(const std::vector<uint8_t>& plain) {
    std::vector<uint8_t> out(plain.size());
    uint32_t state = static_cast<uint32_t>(plain.size() & 0xFFFF);
    size_t offset = 0;
    std::vector<uint32_t> idx;
    // For example, 100 bytes give one 64-byte chunk, then one 32-byte chunk, then 4 tail bytes
    // copied as they are; empty input yields an empty vector.
    for (size_t chunk = 0x200000; chunk >= 32; chunk >>= 1) {
        while (plain.size() - offset >= chunk) {
            idx.assign(chunk / 32, 0);
            std::iota(idx.begin(), idx.end(), 0u);
            // The descramble copies the c-th stored slice to plain slice idx[i]; storing
            // plain slice idx[i] as the c-th slice undoes it.
            size_t stored = 0;
            for (size_t i = idx.size(); i-- > 0;) {
                state = (state * 2109 + 9273) & 0x7FFF;
                const uint32_t draw = (state + 0xC000) & 0xFFFF;
                // draw is at most 0xFFFF, so x stays below i and slice i is swapped with an
                // earlier one; at i = 0, x is 0 but the state still advances.
                const size_t x = (size_t(draw) * i) >> 16;
                std::swap(idx[i], idx[x]);
                std::memcpy(out.data() + offset + stored * 32,
                            plain.data() + offset + size_t(idx[i]) * 32, 32);
                ++stored;
            }
            offset += chunk;
        }
    }
    if (offset < plain.size()) {
        std::memcpy(out.data() + offset, plain.data() + offset, plain.size() - offset);
    }
    return out;
}

} // namespace mkdisc
