// The console's published boot-file scramble, undone. A scrambled boot executable is cut
// into chunks (2 MiB while that much remains, then 1 MiB, halving down to 32 bytes), and
// the 32-byte slices inside each chunk are shuffled by a small linear congruential
// generator seeded with the file size; a tail under 32 bytes stays where it is. Only
// used to recognise a boot executable stored scrambled: the file itself is never changed.
#pragma once

#include <cstdint>
#include <vector>

namespace vk {

std::vector<uint8_t> descramble_boot_file(const std::vector<uint8_t>& scrambled);

} // namespace vk
