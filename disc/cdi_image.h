// Reader of CDI disc images: the sessions and tracks of the image and the 2048 user-data
// bytes of any sector by its absolute LBA.
//
// Layout of a CDI file:
//   [track data][header][footer]
// The track data of every track, in header order, are stored back to back from offset 0,
// each as `totalLength` sectors of the track's own size (2048, 2336 or 2352 bytes): the
// pregap first, then the addressable sectors. The footer is the last 8 bytes: a u32
// version (0x80000004 "CDI v2", 0x80000005 "CDI v3", 0x80000006 "CDI v3.5") and a u32
// that locates the header (v2: its offset; v3 and v3.5: its distance from the end of the
// file). The header holds a u16 session count and, per session, a u16 track count and
// one variable-length record per track; v2 uses the old record layout, v3 and v3.5 the
// new one (longer track and session tails). All integers are little-endian.
#pragma once

#include "disc/disc_error.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace vk {

inline constexpr uint32_t kSectorBytes = 2048;

struct CdiTrack {
    uint32_t session = 0;
    uint32_t number = 0;
    uint32_t mode = 0; // 0 audio, 1 data mode 1, 2 data mode 2
    uint32_t pregap = 0;
    uint32_t length = 0;
    uint32_t startLba = 0;
    uint32_t totalLength = 0;
    uint32_t sectorSize = 0;
    uint32_t sectorSizeCode = 0;
    uint64_t dataOffset = 0;
    std::string fileName;

    // File offset of the 2048 user-data bytes of `lba`, which must lie in this track.
    uint64_t fileOffset(uint32_t lba) const;
};

// The most header bytes a valid image can need: the session count, then 99 sessions of
// 99 tracks, each track record at its largest (the 12 bytes before the start mark, a
// 255-byte name, the field block 8 bytes later and the long tail of the new layout),
// each session with its count and trailer. Only this much of a header is read, so a
// damaged footer that points far back into a large image cannot make the reader load
// the image into memory; a header that needs more fails as truncated.
inline constexpr uint64_t kCdiMaxTrackRecordBytes = 12 + 25 + 255 + 31 + 176;
inline constexpr uint64_t kCdiMaxHeaderBytes =
    2 + 99 * (2 + 13) + 99 * 99 * kCdiMaxTrackRecordBytes;

// The track records of a header buffer (the bytes between the header offset and the
// footer, at most kCdiMaxHeaderBytes of them), checked against the end of the track
// data.
std::vector<CdiTrack> parse_cdi_header(const uint8_t* data, size_t size, uint32_t version,
                                       uint64_t headerOffset);

class CdiImage {
  public:
    explicit CdiImage(const std::filesystem::path& path);
    CdiImage(const CdiImage&) = delete;
    CdiImage& operator=(const CdiImage&) = delete;

    // The last data track in header order: the boot track of a two-session disc.
    const CdiTrack& dataTrack() const;
    // The first track whose addressable sectors hold `lba`.
    const CdiTrack& trackFor(uint32_t lba) const;
    // Fills `out` with the 2048 user-data bytes of `lba`.
    void readSector(uint32_t lba, uint8_t* out);
    // Fills `out` with the user data of `count` consecutive sectors from `lba`, 2048 bytes
    // each, read from the file in one piece when they lie in one track.
    void readSectors(uint32_t lba, uint32_t count, uint8_t* out);

    const std::filesystem::path& path() const { return path_; }
    uint64_t fileSize() const { return fileSize_; }
    uint64_t headerOffset() const { return headerOffset_; }
    const std::string& versionName() const { return versionName_; }
    const std::vector<CdiTrack>& tracks() const { return tracks_; }

  private:
    std::filesystem::path path_;
    std::vector<char> buffer_; // the stream's buffer; outlives the stream
    std::ifstream stream_;
    uint64_t fileSize_ = 0;
    uint64_t headerOffset_ = 0;
    std::string versionName_;
    std::vector<CdiTrack> tracks_;

    static constexpr uint64_t kUnknownPosition = ~uint64_t(0);
    uint64_t position_ = kUnknownPosition; // where the stream stands after the last read
    std::vector<uint8_t> run_;             // framed sectors of readSectors

    void seekTo(uint64_t offset);
};

} // namespace vk
