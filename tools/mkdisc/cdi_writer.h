// Writer of CDI disc images for the tests: the track data back to back from offset 0,
// then the session and track header, then the 8-byte footer (see disc/cdi_image.h for
// the layout the reader expects). Every header variant a real image can carry can be
// asked for per track, so the reader's handling of each one is exercised.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace mkdisc {

enum class CdiVersion { V2, V3, V35 };

uint32_t cdi_version_code(CdiVersion version);

struct TrackSpec {
    uint32_t session = 1;
    uint32_t mode = 1; // 0 audio, 1 data mode 1, 2 data mode 2
    uint32_t sectorSize = 2048;
    uint32_t pregap = 0;
    uint32_t length = 0;
    uint32_t postgap = 0; // sectors stored after the track, counted in totalLength
    uint32_t startLba = 0;
    std::string fileName;
    // Header record variants.
    bool extraBytes = false; // non-zero first u32 and 8 bytes before the start mark
    bool shifted = false;    // 0x80000000 marker: the field block begins 8 bytes later
    bool longTail = false;   // new layout only: 0xFFFFFFFF at B + 94, record ends at B + 176
    // Fills one addressable sector: 2048 user-data bytes for a data track, 2352 raw bytes
    // for an audio track. Empty: zeros.
    std::function<void(uint32_t index, uint8_t* out)> fill;
};

struct CdiLayout {
    CdiVersion version = CdiVersion::V35;
    std::vector<TrackSpec> tracks; // header order; sessions numbered from 1, ascending
};

// The header bytes (session count to the end of the last session, plus a disc trailer).
std::vector<uint8_t> cdi_header_bytes(const CdiLayout& layout);

// Byte offsets inside cdi_header_bytes of each track's field block (B), for tests that
// damage one field.
std::vector<uint64_t> cdi_field_blocks(const CdiLayout& layout);

// Frames 2048 user-data bytes as a stored sector of the track's size and mode.
void frame_sector(const TrackSpec& track, uint32_t lba, const uint8_t* user, uint8_t* out);

// Writes the whole image; throws std::runtime_error on failure.
void write_cdi(const std::filesystem::path& path, const CdiLayout& layout);

} // namespace mkdisc
