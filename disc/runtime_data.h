// Preparation of one disc's runtime data: the files of the data track's ISO9660 file
// system extracted unchanged, every other non-empty sector of the data tracks kept in
// disc_meta.idx/disc_meta.bin, and disc.manifest, from which every data-track sector of
// the disc can be rebuilt exactly.
//
// <data>/disc/<path>   each file of the disc, byte for byte (the boot executable as stored)
// disc_meta.idx        u32 little-endian LBAs of the kept sectors, ascending per track
// disc_meta.bin        the 2048 user-data bytes of each of those sectors, same order
// disc.manifest        LF-ended ASCII lines, written last (through disc.manifest.tmp):
//   vk-runtime-data 2
//   # <comment>
//   version <label>
//   boot <name> <sha256> <scrambled 0|1> <data track start LBA>
//   meta <sha256 of disc_meta.idx> <sha256 of disc_meta.bin>
//   track <number> <session> <start LBA> <length> <data 0|1>      one per image track
//   file <lba> <size> <sha256> <path to the end of the line>       one per file, walk order
#pragma once

#include "disc/cdi_image.h"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <stdexcept>
#include <string>
#include <system_error>

namespace vk::disc {

// `code` is the system's error when a file could not be written (a full disk, an access
// refused), so that the caller can tell that from damaged data; empty otherwise.
struct RuntimeDataError : std::runtime_error {
    explicit RuntimeDataError(const std::string& message) : std::runtime_error(message) {}
    explicit RuntimeDataError(const char* message) : std::runtime_error(message) {}
    RuntimeDataError(const std::string& message, std::error_code code)
        : std::runtime_error(message), code(code) {}
    std::error_code code;
};

// The error of a file that could not be written: `what` (naming the file or folder) and
// the system's own text of `code`.
RuntimeDataError write_error(const std::string& what, const std::error_code& code);

struct PrepareResult {
    uint64_t fileCount = 0;
    uint64_t fileBytes = 0;
    uint32_t metaSectors = 0;
    std::string version;
};

struct KnownBootExecutable {
    const char* label;
    const char* productNumber;
    const char* version;
    uint64_t size;
    const char* sha256;
};

// The boot executables of the supported release, one per disc. Their digests are set
// when the system is built (see disc/CMakeLists.txt).
extern const KnownBootExecutable kKnownBootExecutables[2];

inline constexpr int kManifestFormat = 2;

// The last LBA (exclusive) a real disc can have: 99 minutes of 75 sectors a second. The
// sector map is sized from the image's tracks, so a damaged header is stopped here.
inline constexpr uint64_t kMaxDiscSectors = 99 * 60 * 75;

using Progress = std::function<void(double, const std::string&)>;

PrepareResult prepare_runtime_data(CdiImage& image, const std::filesystem::path& dataDir,
                                   const Progress& progress, const std::atomic<bool>* cancel);

// Throws RuntimeDataError "cancelado" when the flag is set.
void throw_if_cancelled(const std::atomic<bool>* cancel);

// A '/'-separated relative path that stays inside the folder it is joined to, each of
// whose names Windows keeps as a plain file name (see vk::is_windows_reserved_name).
bool is_safe_relative_path(const std::string& path);

std::string hash_file(const std::filesystem::path& path);
std::string hash_bytes(const uint8_t* bytes, size_t count);
uint32_t sectors_for_bytes(uint32_t bytes);
std::filesystem::path utf8_to_path(const std::string& text);
std::string to_lower_ascii(std::string text);

namespace detail {
// prepare_runtime_data against a table of the caller's (the tests' own discs).
PrepareResult prepare_runtime_data(CdiImage& image, const std::filesystem::path& dataDir,
                                   const Progress& progress, const std::atomic<bool>* cancel,
                                   std::span<const KnownBootExecutable> known);
} // namespace detail

} // namespace vk::disc
