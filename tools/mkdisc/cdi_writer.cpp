/*
 * Builds CDI disc images: every track's sectors in layout order, then the session and track
 * header, then an 8-byte footer locating that header. build_header yields the header bytes and
 * each track's field-block offset together. frame_sector wraps 2048 user bytes in the sync,
 * address and subheader that a track's size and mode need, and write_cdi calls it once per sector.
 */
#include "tools/mkdisc/cdi_writer.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <stdexcept>

namespace mkdisc {

namespace {

constexpr uint8_t kTrackMark[10] = {0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF};

// Stores v little-endian, growing out first so a field can sit past the current end; for example,
// 0x80000000 becomes 00 00 00 80.
void put32(std::vector<uint8_t>& out, uint64_t at, uint32_t v) {
    if (out.size() < at + 4) {
        out.resize(at + 4);
    }
    for (int i = 0; i < 4; ++i) {
        out[at + i] = static_cast<uint8_t>(v >> (8 * i));
    }
}

uint32_t size_code(uint32_t sectorSize) {
    switch (sectorSize) {
    case 2048:
        return 0;
    case 2336:
        return 1;
    case 2352:
        return 2;
    }
    throw std::runtime_error("unsupported sector size " + std::to_string(sectorSize));
}

// Packs two decimal digits into one byte, so 38 becomes 0x38; only values up to 99 fit.
uint8_t bcd(uint32_t v) {
    return static_cast<uint8_t>((v / 10) << 4 | (v % 10));
}

struct Built {
    std::vector<uint8_t> bytes;
    std::vector<uint64_t> blocks;
};

// Sessions 1 up to the highest track session are written in order, each listing its tracks in
// layout order, so a track with session 0 is left out. For example, with V3.5, no variants and a
// first track whose name is 5 bytes, the record starts at 4, the marks sit at 8 and 18, the name
// length at 32, B at 61, and the record ends at 159.
Built build_header(const CdiLayout& layout) {
    const bool oldLayout = layout.version == CdiVersion::V2;
    Built built;
    std::vector<uint8_t>& h = built.bytes;
    uint32_t sessions = 0;
    for (const TrackSpec& t : layout.tracks) {
        sessions = std::max(sessions, t.session);
    }
    h.resize(2);
    h[0] = static_cast<uint8_t>(sessions);
    h[1] = static_cast<uint8_t>(sessions >> 8);
    for (uint32_t s = 1; s <= sessions; ++s) {
        uint16_t count = 0;
        for (const TrackSpec& t : layout.tracks) {
            count += t.session == s;
        }
        h.push_back(static_cast<uint8_t>(count));
        h.push_back(static_cast<uint8_t>(count >> 8));
        for (const TrackSpec& t : layout.tracks) {
            if (t.session != s) {
                continue;
            }
            uint64_t pos = h.size();
            // extraBytes stores 2 as the first u32 and leaves 8 zero bytes before the marks.
            put32(h, pos, t.extraBytes ? 2 : 0);
            pos += t.extraBytes ? 12 : 4;
            h.resize(pos + 25);
            std::memcpy(&h[pos], kTrackMark, 10);
            std::memcpy(&h[pos + 10], kTrackMark, 10);
            h[pos + 24] = static_cast<uint8_t>(t.fileName.size());
            h.insert(h.end(), t.fileName.begin(), t.fileName.end());
            const uint64_t n = h.size();
            h.resize(n + 23);
            uint64_t b = n + 23;
            // The shifted marker takes the last bytes before where B would have been, and B moves
            // 8 bytes later.
            if (t.shifted) {
                put32(h, n + 19, 0x80000000);
                h.resize(n + 31);
                b = n + 31;
            }
            built.blocks.push_back(b);
            const uint64_t end = oldLayout ? b + 89 : (t.longTail ? b + 176 : b + 98);
            h.resize(end);
            put32(h, b + 2, t.pregap);
            put32(h, b + 6, t.length);
            put32(h, b + 16, t.mode);
            put32(h, b + 32, t.startLba);
            // This is the total count of stored sectors; write_cdi writes the same pregap + length
            // + postgap for the track, so header and data agree.
            put32(h, b + 36, t.pregap + t.length + t.postgap);
            put32(h, b + 56, size_code(t.sectorSize));
            if (!oldLayout && t.longTail) {
                put32(h, b + 94, 0xFFFFFFFF);
            }
        }
        h.resize(h.size() + (oldLayout ? 12 : 13));
    }
    // The disc trailer real images carry after the last session (not read).
    h.resize(h.size() + 16);
    return built;
}

} // namespace

uint32_t cdi_version_code(CdiVersion version) {
    switch (version) {
    case CdiVersion::V2:
        return 0x80000004;
    case CdiVersion::V3:
        return 0x80000005;
    case CdiVersion::V35:
        break;
    }
    return 0x80000006;
}

std::vector<uint8_t> cdi_header_bytes(const CdiLayout& layout) {
    return build_header(layout).bytes;
}

std::vector<uint64_t> cdi_field_blocks(const CdiLayout& layout) {
    return build_header(layout).blocks;
}

void frame_sector(const TrackSpec& track, uint32_t lba, const uint8_t* user, uint8_t* out) {
    // Zeroing first means every byte not written below stays zero, including the tail of a
    // 2352-byte sector after the user data.
    std::memset(out, 0, track.sectorSize);
    if (track.sectorSize == 2048) {
        std::memcpy(out, user, 2048);
        return;
    }
    uint8_t* p = out;
    if (track.sectorSize == 2352) {
        static constexpr uint8_t kSync[12] = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                              0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};
        std::memcpy(p, kSync, 12);
        // Addresses count from 150 sectors before LBA 0: LBA 11702 gives 11852, which is minute 2,
        // second 38, frame 2, stored as 0x02 0x38 0x02.
        const uint32_t address = lba + 150;
        p[12] = bcd(address / (75 * 60));
        p[13] = bcd(address / 75 % 60);
        p[14] = bcd(address % 75);
        p[15] = static_cast<uint8_t>(track.mode);
        p += 16;
    }
    // User data then starts at offset 24 for 2352-byte mode 2, at 8 for 2336, and at 16 for
    // 2352-byte mode 1.
    if (track.mode == 2) {
        // Mode 2 form 1 subheader, twice: file 0, channel 0, submode "data", coding 0.
        static constexpr uint8_t kSubheader[8] = {0, 0, 0x08, 0, 0, 0, 0x08, 0};
        std::memcpy(p, kSubheader, 8);
        p += 8;
    }
    std::memcpy(p, user, 2048);
}

void write_cdi(const std::filesystem::path& path, const CdiLayout& layout) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) {
        throw std::runtime_error("cannot create " + path.string());
    }
    uint64_t written = 0;
    std::vector<uint8_t> user(2048), stored(2352);
    for (const TrackSpec& t : layout.tracks) {
        const uint32_t total = t.pregap + t.length + t.postgap;
        for (uint32_t k = 0; k < total; ++k) {
            std::memset(stored.data(), 0, stored.size());
            const bool addressable = k >= t.pregap && k < t.pregap + t.length;
            // index wraps for pregap sectors, so their address startLba + index lands before
            // startLba; k = 0 with a pregap of 150 gives startLba - 150.
            const uint32_t index = k - t.pregap;
            if (t.mode == 0) {
                if (addressable && t.fill) {
                    t.fill(index, stored.data());
                }
            } else {
                std::memset(user.data(), 0, user.size());
                if (addressable && t.fill) {
                    t.fill(index, user.data());
                }
                frame_sector(t, t.startLba + index, user.data(), stored.data());
            }
            out.write(reinterpret_cast<const char*>(stored.data()), t.sectorSize);
        }
        written += uint64_t(total) * t.sectorSize;
    }
    const std::vector<uint8_t> header = cdi_header_bytes(layout);
    out.write(reinterpret_cast<const char*>(header.data()),
              static_cast<std::streamsize>(header.size()));
    const uint64_t headerOffset = written;
    const uint64_t fileSize = headerOffset + header.size() + 8;
    const uint32_t version = cdi_version_code(layout.version);
    // V2 stores the header's absolute offset, while later versions store its distance to the end
    // of the file, footer included; 2,352,000 data bytes and a 200-byte header give 208.
    const uint32_t offset = layout.version == CdiVersion::V2
                                ? static_cast<uint32_t>(headerOffset)
                                : static_cast<uint32_t>(fileSize - headerOffset);
    std::vector<uint8_t> footer;
    put32(footer, 0, version);
    put32(footer, 4, offset);
    out.write(reinterpret_cast<const char*>(footer.data()), 8);
    // A failed earlier write leaves the stream failed, so this one check covers every write.
    if (!out.flush()) {
        throw std::runtime_error("cannot write " + path.string());
    }
}

} // namespace mkdisc
