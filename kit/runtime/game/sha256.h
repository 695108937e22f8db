// SHA-256 (FIPS 180-4), incremental, for the data check of --verify-data.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace vk {

class Sha256 {
  public:
    Sha256();
    void update(const void* data, size_t size);
    // The digest as 64 lower-case hexadecimal characters; ends the object's use.
    std::string hex();

  private:
    void block(const uint8_t* p);
    uint32_t h_[8];
    uint8_t buf_[64];
    size_t used_ = 0;
    uint64_t total_ = 0;
};

} // namespace vk
