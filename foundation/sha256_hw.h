// The SHA-256 compression function, portable and on the x86 SHA extensions; vk::Sha256
// uses the latter when the processor has them (checked once).
#pragma once

#include <cstddef>
#include <cstdint>

namespace vk::detail {

void sha256_portable_blocks(uint32_t state[8], const uint8_t* data, size_t blocks);

bool sha256_hw_available();
// Compresses `blocks` consecutive 64-byte blocks into `state`.
void sha256_hw_blocks(uint32_t state[8], const uint8_t* data, size_t blocks);

} // namespace vk::detail
