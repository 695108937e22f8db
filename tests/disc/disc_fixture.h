// Small disc images made inside the tests: ISO9660 sectors laid out by hand (so a test
// can plant exactly the damaged record it is about) and CDI images around them, written
// with the test-disc maker's CDI writer.
#pragma once

#include "tools/mkdisc/cdi_writer.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace vk::test {

using Sector = std::array<uint8_t, 2048>;

// One directory record: the extent, the length, the flags and the raw name bytes.
std::vector<uint8_t> dir_record(uint32_t lba, uint32_t size, bool isDir, const std::string& name);

// A file system laid out sector by sector at absolute LBAs.
class IsoLayout {
  public:
    // The primary volume descriptor at `lba`, its root directory record pointing at
    // `rootLba` with `rootBytes` bytes.
    void pvd(uint32_t lba, uint32_t rootLba, uint32_t rootBytes, const std::string& volumeId);
    // A directory extent of whole sectors at `lba`: "." and ".." and then the records,
    // packed sector by sector the way a mastering tool does.
    void directory(uint32_t lba, uint32_t parentLba,
                   const std::vector<std::vector<uint8_t>>& records, uint32_t sectors = 1);
    // Raw bytes placed from the start of `lba` on, over as many sectors as they need.
    void bytes(uint32_t lba, const std::vector<uint8_t>& data);
    Sector& sector(uint32_t lba) { return sectors_[lba]; }
    const std::map<uint32_t, Sector>& sectors() const { return sectors_; }

  private:
    std::map<uint32_t, Sector> sectors_;
};

struct DataDisc {
    mkdisc::CdiVersion version = mkdisc::CdiVersion::V35;
    uint32_t sectorSize = 2352;
    uint32_t mode = 2;
    uint32_t startLba = 11702;
    uint32_t length = 128;      // addressable sectors of the data track
    uint32_t audioSectors = 30; // 0: a single data session
};

// Writes a CDI whose data track holds the layout's sectors (zeros elsewhere).
void write_data_disc(const std::filesystem::path& path, const IsoLayout& layout,
                     const DataDisc& disc = {});

// A small valid disc: IP.BIN (from the test-disc maker) in the first 16 sectors, the
// descriptor at start + 16, the root at start + 20 holding the given file records.
struct SimpleFile {
    std::string name;
    std::vector<uint8_t> data;
};
IsoLayout simple_layout(uint32_t startLba, const std::vector<SimpleFile>& files,
                        const std::string& bootName = "1ST_READ.BIN");

std::vector<uint8_t> pattern_bytes(size_t count, uint32_t seed);

} // namespace vk::test

namespace vk::test {

// A file of a test disc; `path` may name folders ("MOVIES/A.4XM"). A negative `lba`
// lets the layout choose; `tail` is written into the last sector after the file's end.
struct TreeFile {
    TreeFile(std::string path_, std::vector<uint8_t> data_, int64_t lba_ = -1,
             std::vector<uint8_t> tail_ = {}, int64_t sizeOverride_ = -1)
        : path(std::move(path_)), data(std::move(data_)), lba(lba_), tail(std::move(tail_)),
          sizeOverride(sizeOverride_) {}
    std::string path;
    std::vector<uint8_t> data;
    int64_t lba;
    std::vector<uint8_t> tail;
    int64_t sizeOverride; // recorded size when it should differ from data.size()
};

// IP.BIN at `startLba`, the descriptor at +16, the root directory at +20, one sector per
// folder after it, then the files in order (a sector gap of `gap` between them).
IsoLayout tree_layout(uint32_t startLba, const std::vector<TreeFile>& files,
                      const std::string& bootName = "1ST_READ.BIN", uint32_t gap = 0);

} // namespace vk::test
