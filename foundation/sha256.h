// SHA-256 as FIPS 180-4 defines it: an incremental hasher and the digest of a whole
// file. Digests are shown as 64 lower-case hexadecimal characters.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

namespace vk {

class Sha256 {
  public:
    Sha256();
    void update(const void* data, size_t count);
    // Completes the hash. The object is spent afterwards: each digest needs a new one.
    void finish(uint8_t out[32]);
    std::string hexDigest();
    void transform(const uint8_t block[64]);

  private:
    // Whole blocks, on the processor's SHA instructions when it has them.
    void compress(const uint8_t* blocks, size_t count);

    uint32_t state[8];
    uint8_t buffer[64];
    uint64_t buffered = 0;
    uint64_t total = 0;
};

// The digest of the whole file, read in 1 MiB pieces; empty when it cannot be opened.
std::string sha256_file(const std::filesystem::path& path);

// The same, except that a file that cannot be opened hashes as empty input: for callers
// that compare the digest with an expected one and report a mismatch either way.
std::string sha256_file_or_empty_input(const std::filesystem::path& path);

// Lower-case hexadecimal text of bytes, two characters each.
std::string hex_lower(const uint8_t* bytes, size_t count);

} // namespace vk
