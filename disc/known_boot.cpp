/*
 * Holds the boot executables of the supported release, one per disc, each with its product number,
 * version, size and digest.
 */
#include "disc/runtime_data.h"

#include "disc/known_boot_digests.h"

namespace vk::disc {

const KnownBootExecutable kKnownBootExecutables[2] = {
    {"varnok_v1006_a", "QZ-8827316", "V1.006", VK_BOOT_SIZE_DISC1, VK_BOOT_SHA256_DISC1},
    {"varnok_v1006_b", "QZ-8827316", "V1.006", VK_BOOT_SIZE_DISC2, VK_BOOT_SHA256_DISC2},
};

} // namespace vk::disc
