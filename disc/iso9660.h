// The ISO9660 file system of a disc's data track, read into one flat list of entries.
//
// Only the primary volume descriptor is read (type 1, "CD001", at the LBA the caller
// names; the volume id at bytes 40-71, the root directory record at byte 156). A
// directory extent is a run of 2048-byte sectors of variable-length records: byte 0 the
// record length (0 ends the sector), bytes 2-5 the extent LBA and 10-13 the data length
// (little-endian halves of both-endian fields), byte 25 the flags (bit 1: directory),
// byte 32 the name length and the name from byte 33. Names keep only ASCII letters,
// digits, '-', '.' and '_', without the ";1" version suffix. All LBAs are absolute: the
// file system was mastered at the start of its session.
#pragma once

#include "disc/cdi_image.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace vk {

struct IsoEntry {
    std::string path; // names from the root down, joined with '/'
    uint32_t lba = 0;
    uint32_t size = 0;
    bool isDir = false;
};

// Limits on what a damaged or hostile disc can make the walk do. No real disc comes near
// them: ISO9660 itself allows 255 bytes of path, and a disc holds a few thousand files.
inline constexpr size_t kIsoMaxPathBytes = 255;
inline constexpr size_t kIsoMaxEntries = 100000;
inline constexpr uint64_t kIsoMaxDirectorySectors = 131072;
// A whole-file read is for the boot executable, which must fit the console's 16 MiB RAM.
inline constexpr uint32_t kIsoMaxReadAllBytes = 16u << 20;

// The name of a directory record as the disc's file list shows it; throws vk::DiscError.
std::string clean_iso_name(const uint8_t* name, size_t length);

// Reads one 2048-byte sector by absolute LBA.
using SectorReader = std::function<void(uint32_t lba, uint8_t* out)>;

// The descriptor check and tree walk on their own, over any sector source.
void walk_iso9660(const SectorReader& read, uint32_t pvdLba, std::vector<IsoEntry>& entries,
                  std::string& volumeId);

class Iso9660 {
  public:
    // Reads the descriptor at `pvdLba` and walks the whole tree. The image must outlive
    // this object.
    Iso9660(CdiImage& image, uint32_t pvdLba);

    // The first entry whose path equals `path`, ASCII letters compared case-insensitively.
    const IsoEntry* find(const std::string& path) const;

    // Streams the file to `sink` one sector (at most 2048 bytes) at a time.
    void read(const IsoEntry& entry, const std::function<void(const uint8_t*, size_t)>& sink) const;
    // The whole file; only for small files.
    std::vector<uint8_t> readAll(const IsoEntry& entry) const;

    const std::vector<IsoEntry>& entries() const { return entries_; }
    const std::string& volumeId() const { return volumeId_; }

  private:
    CdiImage* image_;
    std::vector<IsoEntry> entries_;
    std::string volumeId_;
};

} // namespace vk
