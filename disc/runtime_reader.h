// Prepared runtime data read back (see disc/runtime_data.h for the files): the manifest
// parser with line-numbered errors and a presence check, the rebuild of any data-track
// sector from the prepared files alone, and the two verifiers built on them, against the
// disc image sector by sector and against the manifest's digests.
#pragma once

#include "disc/cdi_image.h"
#include "disc/runtime_data.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace vk::disc {

struct ManifestTrack {
    uint32_t number = 0;
    uint32_t session = 0;
    uint32_t start = 0;
    uint32_t length = 0;
    bool isData = false;
};

struct ManifestFile {
    uint32_t lba = 0;
    uint32_t size = 0;
    std::string path;
    std::string sha256;
};

struct DiscManifest {
    int format = 0;
    std::string version;
    std::string bootName;
    std::string bootHash;
    bool scrambled = false;
    uint32_t bootLba = 0;
    std::string metaIdxHash;
    std::string metaBinHash;
    std::vector<ManifestTrack> tracks;
    std::vector<ManifestFile> files;
};

// The sentence every message about damaged or missing prepared data ends with.
const std::string& reinstall_hint();

std::string manifest_line_error(uint64_t line, const std::string& what);

// Parses <data>/disc.manifest and checks that the files it lists are present with their
// sizes; throws RuntimeDataError.
DiscManifest load_manifest(const std::filesystem::path& dataDir);

// A file read at chosen offsets that remembers where its stream stands: reads in
// sector order then need no seek, which would throw the stream's buffer away.
class SectorFile {
  public:
    bool open(const std::filesystem::path& path);
    // Exactly `count` bytes at `offset`, else false.
    bool readAt(uint64_t offset, uint8_t* out, size_t count);
    std::ifstream& stream() { return stream_; }
    void rewind();

  private:
    static constexpr uint64_t kUnknown = ~uint64_t(0);
    std::vector<char> buffer_ = std::vector<char>(1 << 16);
    std::ifstream stream_;
    uint64_t position_ = kUnknown;
};

// Rebuilds disc sectors from prepared data. Each data file is checked against its digest
// the first time it is opened.
class RuntimeData {
  public:
    explicit RuntimeData(const std::filesystem::path& dataDir);
    RuntimeData(const RuntimeData&) = delete;
    RuntimeData& operator=(const RuntimeData&) = delete;
    ~RuntimeData();

    // False when `lba` is not in a data track of the manifest.
    bool readSector(uint32_t lba, uint8_t* out);
    // The stream of file `index` through a cache of the 16 most recently used.
    SectorFile& openFile(uint64_t index);
    // Hashes the data files on other threads, in LBA order, ahead of a walk over the disc
    // in that order: openFile then finds them checked. Only for such a walk.
    void hashAhead();

    const DiscManifest& manifest() const { return manifest_; }

  private:
    const ManifestFile* coveringFile(uint32_t lba, uint64_t& index) const;

    std::filesystem::path dataDir_;
    DiscManifest manifest_;
    std::vector<uint32_t> metaLbas_;
    SectorFile metaBin_;
    std::vector<uint64_t> fileOrder_;
    // Highest end sector of the files up to each place of fileOrder_: how far back a
    // covering file can still be.
    std::vector<uint64_t> reach_;
    std::vector<bool> verified_;
    // Least recently used first.
    std::vector<std::pair<uint64_t, std::unique_ptr<SectorFile>>> openFiles_;
    // Last: its threads read the members above.
    class HashAhead;
    std::vector<size_t> placeOf_; // each file's place in fileOrder_
    std::unique_ptr<HashAhead> ahead_;
};

inline constexpr size_t kOpenFileCache = 16;

// Empty when every data-track sector rebuilt from the prepared data equals the image's.
std::string verify_against_image(CdiImage& image, const std::filesystem::path& dataDir,
                                 const Progress& progress, const std::atomic<bool>* cancel);

// Empty when the system-sector files and every listed file still have their digests.
std::string verify_runtime_data(const std::filesystem::path& dataDir, const Progress& progress);

} // namespace vk::disc
