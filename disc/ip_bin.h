// IP.BIN, the boot header in the first 16 sectors (32 KiB) of the disc's data track. Its
// first 256 bytes are fixed-width ASCII text fields at the console's published offsets
// (hardware id at 0, peripherals at 56, product number at 64, version at 74, boot file
// name at 96, title at 128 ...); the rest is boot code this reader does not look at.
#pragma once

#include "disc/disc_error.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace vk {

struct IpBin {
    std::string hardwareId;
    std::string makerId;
    std::string deviceInfo;
    std::string areaSymbols;
    std::string peripherals;
    std::string productNumber;
    std::string productVersion;
    std::string releaseDate;
    std::string bootFileName;
    std::string softwareMaker;
    std::string title;
};

inline constexpr size_t kIpBinMinBytes = 3072;

// One field: printable ASCII kept, every other byte shown as '?', trailing spaces cut.
std::string ip_bin_field(const uint8_t* bytes, size_t offset, size_t width);

// Checks the hardware id and the peripherals field; throws vk::DiscError.
IpBin parse_ip_bin(const uint8_t* bytes, size_t count);

} // namespace vk
