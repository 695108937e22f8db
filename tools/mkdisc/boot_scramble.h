// The console's boot-file scramble, as a disc mastering tool applies it: the exact
// inverse of vk::descramble_boot_file. The same generator (seeded with the file size)
// and the same chunking choose, for each 32-byte slice position of a chunk, which slice
// of the plain file goes there.
#pragma once

#include <cstdint>
#include <vector>

namespace mkdisc {

std::vector<uint8_t> scramble_boot_file(const std::vector<uint8_t>& plain);

} // namespace mkdisc
