// IP.BIN of our own test discs: the 32 KiB boot header whose first 256 bytes are the
// fixed-width text fields the builder reads; the rest (boot code on a real disc) is zero.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace mkdisc {

struct IpBinFields {
    std::string hardwareId = "SEGA SEGAKATANA";
    std::string makerId = "VARNOK TEST DISC";
    std::string deviceInfo = "0000 CD-ROM1/2";
    std::string areaSymbols = "JUE";
    std::string peripherals = "E000F10";
    std::string productNumber = "QZ-8827316";
    std::string productVersion = "V1.006";
    std::string releaseDate = "20261214";
    std::string bootFileName = "1ST_READ.BIN";
    std::string softwareMaker = "VARNOK TESTS";
    std::string title = "VARNOK DEMO";
};

// 32768 bytes; each field left-aligned in its window and padded with spaces.
std::vector<uint8_t> make_ip_bin(const IpBinFields& fields);

} // namespace mkdisc
