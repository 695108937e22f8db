/*
 * Builds a 32 KiB boot header whose first 256 bytes are eleven fixed-width text fields laid end to
 * end, with the title last at 128, and whose remaining bytes are zero.
 */
#include "tools/mkdisc/ip_bin_writer.h"

#include <algorithm>

namespace mkdisc {

namespace {

// Spaces fill the whole window before the text is copied, so longer text is cut at width, and
// "JUE" in an 8-byte window ends in 5 spaces.
void put_field(std::vector<uint8_t>& ip, size_t offset, size_t width, const std::string& text) {
    std::fill(ip.begin() + offset, ip.begin() + offset + width, ' ');
    std::copy_n(text.begin(), std::min(width, text.size()), ip.begin() + offset);
}

} // namespace

std::vector<uint8_t> make_ip_bin(const IpBinFields& f) {
    std::vector<uint8_t> ip(32768, 0);
    put_field(ip, 0, 16, f.hardwareId);
    put_field(ip, 16, 16, f.makerId);
    put_field(ip, 32, 16, f.deviceInfo);
    put_field(ip, 48, 8, f.areaSymbols);
    put_field(ip, 56, 8, f.peripherals);
    put_field(ip, 64, 10, f.productNumber);
    put_field(ip, 74, 6, f.productVersion);
    put_field(ip, 80, 16, f.releaseDate);
    put_field(ip, 96, 16, f.bootFileName);
    put_field(ip, 112, 16, f.softwareMaker);
    put_field(ip, 128, 128, f.title);
    return ip;
}

} // namespace mkdisc
