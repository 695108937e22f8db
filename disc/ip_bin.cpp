/*
 * Pulls the text fields of an IP.BIN header from fixed offsets and checks two of them. Each field
 * is copied byte by byte, with non-printable bytes shown as '?' and trailing spaces cut, so a
 * field of only spaces comes out empty.
 */
#include "disc/ip_bin.h"

#include <algorithm>

namespace vk {

std::string ip_bin_field(const uint8_t* bytes, size_t offset, size_t width) {
    std::string field(width, '?');
    for (size_t i = 0; i < width; ++i) {
        const uint8_t b = bytes[offset + i];
        if (b >= 0x20 && b <= 0x7E) {
            field[i] = static_cast<char>(b);
        }
    }
    while (!field.empty() && field.back() == ' ') {
        field.pop_back();
    }
    return field;
}

IpBin parse_ip_bin(const uint8_t* bytes, size_t count) {
    // The size is checked before any field is read, even though the fields span only the first 256
    // bytes.
    if (count < kIpBinMinBytes) {
        throw DiscError("IP.BIN truncado (" + std::to_string(count) +
                        " bytes; esperado >= " + std::to_string(kIpBinMinBytes) + ")");
    }
    IpBin ip;
    ip.hardwareId = ip_bin_field(bytes, 0, 16);
    ip.makerId = ip_bin_field(bytes, 16, 16);
    ip.deviceInfo = ip_bin_field(bytes, 32, 16);
    ip.areaSymbols = ip_bin_field(bytes, 48, 8);
    ip.peripherals = ip_bin_field(bytes, 56, 8);
    ip.productNumber = ip_bin_field(bytes, 64, 10);
    ip.productVersion = ip_bin_field(bytes, 74, 6);
    ip.releaseDate = ip_bin_field(bytes, 80, 16);
    ip.bootFileName = ip_bin_field(bytes, 96, 16);
    ip.softwareMaker = ip_bin_field(bytes, 112, 16);
    ip.title = ip_bin_field(bytes, 128, 128);

    // The comparison runs after trailing spaces are cut, so the 16-byte field "SEGA SEGAKATANA "
    // matches.
    if (ip.hardwareId != "SEGA SEGAKATANA") {
        throw DiscError("IP.BIN invalido: hardware_id '" + ip.hardwareId + "'");
    }
    // A peripherals field of only spaces is empty here and passes, since all_of over nothing is
    // true.
    const bool hex = std::all_of(ip.peripherals.begin(), ip.peripherals.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    });
    if (!hex) {
        throw DiscError("perifericos IP.BIN invalidos: '" + ip.peripherals + "'");
    }
    return ip;
}

} // namespace vk
