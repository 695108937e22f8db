// libFuzzer target: the ISO9660 descriptor check and directory walk. The input is XORed
// over a small valid file system (descriptor at LBA 16, root at 18 with a folder and a
// file), from the descriptor on; every LBA beyond the template reads as one of its
// sectors, so extents that point anywhere still find records. Only vk::DiscError may
// come out.
#include "disc/iso9660.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

constexpr size_t kSectors = 24;

void record(uint8_t* at, uint32_t lba, uint32_t size, bool dir, const char* name) {
    const size_t nameLength = std::strlen(name);
    const size_t length = (33 + nameLength + 1) & ~size_t(1);
    std::memset(at, 0, length);
    at[0] = static_cast<uint8_t>(length);
    for (int i = 0; i < 4; ++i) {
        at[2 + i] = at[9 - i] = static_cast<uint8_t>(lba >> (8 * i));
        at[10 + i] = at[17 - i] = static_cast<uint8_t>(size >> (8 * i));
    }
    at[25] = dir ? 2 : 0;
    at[32] = static_cast<uint8_t>(nameLength);
    std::memcpy(at + 33, name, nameLength);
}

std::vector<uint8_t> template_image() {
    std::vector<uint8_t> image(kSectors * 2048, 0);
    uint8_t* pvd = &image[16 * 2048];
    pvd[0] = 1;
    std::memcpy(pvd + 1, "CD001", 5);
    std::memcpy(pvd + 40, "VARNOK", 6);
    record(pvd + 156, 18, 2048, true, "\0");
    uint8_t* root = &image[18 * 2048];
    size_t off = 0;
    const auto add = [&](uint8_t* dir, uint32_t lba, uint32_t size, bool isDir, const char* name) {
        record(dir + off, lba, size, isDir, name);
        off += dir[off];
    };
    add(root, 18, 2048, true, "");
    root[32] = 1; // "."
    add(root, 18, 2048, true, "");
    root[off - 34 + 32] = 1;
    root[off - 34 + 33] = 1; // ".."
    add(root, 19, 2048, true, "MOVIES");
    add(root, 21, 5000, false, "1ST_READ.BIN;1");
    off = 0;
    uint8_t* movies = &image[19 * 2048];
    add(movies, 19, 2048, true, "");
    movies[32] = 1;
    add(movies, 20, 4096, true, "DEEP");
    add(movies, 22, 10, false, "A.4XM;1");
    return image;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t size) {
    static const std::vector<uint8_t> base = template_image();
    std::vector<uint8_t> image = base;
    for (size_t i = 0; i < size; ++i) {
        image[(16 * 2048 + i) % image.size()] ^= input[i];
    }
    const vk::SectorReader read = [&](uint32_t lba, uint8_t* out) {
        std::memcpy(out, &image[(lba % kSectors) * 2048], 2048);
    };
    std::vector<vk::IsoEntry> entries;
    std::string volumeId;
    try {
        vk::walk_iso9660(read, 16, entries, volumeId);
    } catch (const vk::DiscError&) {
    }
    return 0;
}
