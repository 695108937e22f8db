// libFuzzer target: the CDI header walk. The input changes a valid two-session header
// (its first byte picks the layout, its second where the header is cut, the rest is
// XORed over the header bytes), so the fuzzer starts from a header that parses and
// explores the damage around it. Only vk::DiscError may come out.
#include "disc/cdi_image.h"
#include "tools/mkdisc/cdi_writer.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

std::vector<uint8_t> template_header(mkdisc::CdiVersion version) {
    mkdisc::CdiLayout layout;
    layout.version = version;
    mkdisc::TrackSpec audio;
    audio.session = 1;
    audio.mode = 0;
    audio.sectorSize = 2352;
    audio.pregap = 150;
    audio.length = 4;
    mkdisc::TrackSpec data;
    data.session = 2;
    data.mode = 2;
    data.sectorSize = 2336;
    data.pregap = 150;
    data.length = 40;
    data.startLba = 11702;
    data.extraBytes = true;
    data.longTail = version != mkdisc::CdiVersion::V2;
    layout.tracks = {audio, data};
    return mkdisc::cdi_header_bytes(layout);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t size) {
    static const mkdisc::CdiVersion kVersions[3] = {mkdisc::CdiVersion::V2, mkdisc::CdiVersion::V3,
                                                    mkdisc::CdiVersion::V35};
    const mkdisc::CdiVersion version = kVersions[size > 0 ? input[0] % 3 : 2];
    std::vector<uint8_t> header = template_header(version);
    if (size > 1 && input[1] != 0) {
        header.resize(header.size() * input[1] / 255);
    }
    for (size_t i = 2; i < size && !header.empty(); ++i) {
        header[(i - 2) % header.size()] ^= input[i];
    }
    const uint64_t trackBytes = uint64_t(154) * 2352 + uint64_t(190) * 2336;
    try {
        vk::parse_cdi_header(header.data(), header.size(), mkdisc::cdi_version_code(version),
                             trackBytes);
    } catch (const vk::DiscError&) {
    }
    return 0;
}
