/*
 * Builds CDI images with the disc-writing tool and checks that vk::CdiImage reads them back. It
 * covers track fields, version names, which track is the data (boot) track, sector reads one at a
 * time and in runs, and the exact error text for malformed files. audio_track and data_track
 * describe the tracks. stamp fills every data sector with a pattern keyed to its LBA, so a sector
 * read from the wrong place fails the compare. RawImage assembles a minimal image from header
 * bytes, zeroed data and a footer, so a test can corrupt one field. open_error turns the
 * constructor's DiscError into its message.
 */
#include "disc/cdi_image.h"

#include "foundation/text.h"
#include "tests/disc/disc_fixture.h"
#include "tests/support/temp_dir.h"
#include "tools/mkdisc/cdi_writer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <functional>

namespace {

namespace fs = std::filesystem;
using mkdisc::CdiLayout;
using mkdisc::CdiVersion;
using mkdisc::TrackSpec;

// Every data sector carries its own LBA, so a sector read from the wrong place shows.
void stamp(uint32_t startLba, uint32_t index, uint8_t* out) {
    const uint32_t lba = startLba + index;
    for (uint32_t k = 0; k < 2048; k += 4) {
        // Each 4-byte word mixes the LBA with the byte offset k, so a wrong sector and a shifted
        // position inside a sector both change the bytes; only the first 2048 bytes of out are
        // written.
        const uint32_t v = lba * 2654435761u ^ k;
        std::memcpy(out + k, &v, 4);
    }
}

// Raw 2352-byte mode 0 sectors with a 150-sector pregap, no postgap and no fill. Each audio track
// therefore takes 150 + length sectors, which the data-offset checks below rely on.
TrackSpec audio_track(uint32_t session, uint32_t startLba, uint32_t length) {
    TrackSpec t;
    t.session = session;
    t.mode = 0;
    t.sectorSize = 2352;
    t.pregap = 150;
    t.length = length;
    t.startLba = startLba;
    t.fileName = "audio.raw";
    return t;
}

// Same pregap as audio, plus a 2-sector postgap. The fill lambda captures startLba, so fill index
// i carries the stamp of LBA startLba + i, the address the reader is later asked for.
TrackSpec data_track(uint32_t session, uint32_t startLba, uint32_t length, uint32_t size,
                     uint32_t mode) {
    TrackSpec t;
    t.session = session;
    t.mode = mode;
    t.sectorSize = size;
    t.pregap = 150;
    t.length = length;
    t.postgap = 2;
    t.startLba = startLba;
    t.fill = [startLba](uint32_t index, uint8_t* out) { stamp(startLba, index, out); };
    return t;
}

// One parameter set: CDI version, data sector size and mode, and three layout markers that the
// test applies to every track.
struct Variant {
    CdiVersion version;
    uint32_t sectorSize;
    uint32_t mode;
    bool extra, shifted, longTail;
};

class CdiLayouts : public ::testing::TestWithParam<Variant> {};

TEST_P(CdiLayouts, ParsesTracksAndReadsEveryDataSector) {
    const Variant v = GetParam();
    vk::test::TempDir dir;
    CdiLayout layout;
    layout.version = v.version;
    layout.tracks = {audio_track(1, 0, 20), audio_track(1, 170, 10),
                     data_track(2, 11702, 40, v.sectorSize, v.mode)};
    for (TrackSpec& t : layout.tracks) {
        t.extraBytes = v.extra;
        t.shifted = v.shifted;
        t.longTail = v.longTail;
    }
    mkdisc::write_cdi(dir / "d.cdi", layout);

    vk::CdiImage image(dir / "d.cdi");
    const char* names[] = {"CDI v2", "CDI v3", "CDI v3.5"};
    // The array is indexed by the enum's integer value, so its order must follow the enumerators
    // V2, V3, V35.
    EXPECT_EQ(image.versionName(), names[int(v.version)]);
    ASSERT_EQ(image.tracks().size(), 3u);
    const vk::CdiTrack& data = image.dataTrack();
    EXPECT_EQ(&data, &image.tracks()[2]);
    EXPECT_EQ(data.session, 2u);
    EXPECT_EQ(data.number, 3u);
    EXPECT_EQ(data.mode, v.mode);
    EXPECT_EQ(data.pregap, 150u);
    EXPECT_EQ(data.length, 40u);
    EXPECT_EQ(data.startLba, 11702u);
    // 150 pregap + 40 length + 2 postgap = 192.
    EXPECT_EQ(data.totalLength, 192u);
    EXPECT_EQ(data.sectorSize, v.sectorSize);
    EXPECT_EQ(image.tracks()[0].fileName, "audio.raw");
    EXPECT_EQ(image.tracks()[1].number, 2u);
    // Tracks lie back to back: two audio tracks of 170 and 160 sectors, then the pregap.
    EXPECT_EQ(data.dataOffset, uint64_t(330) * 2352 + uint64_t(150) * v.sectorSize);
    // The header follows all 192 sectors of the data track. With 2048-byte sectors: 776160 +
    // 393216 = 1169376.
    EXPECT_EQ(image.headerOffset(), uint64_t(330) * 2352 + uint64_t(192) * v.sectorSize);

    uint8_t got[2048], want[2048];
    for (uint32_t i = 0; i < 40; ++i) {
        image.readSector(11702 + i, got);
        stamp(11702, i, want);
        ASSERT_EQ(std::memcmp(got, want, 2048), 0) << "LBA " << 11702 + i;
    }
    // Runs read in one piece, the whole track and a few from its middle, give the same.
    std::vector<uint8_t> run(40 * 2048);
    // The whole track, an interior run and the single last sector, so both ends of a run are
    // exercised.
    for (const auto& [first, count] : {std::pair(0u, 40u), std::pair(7u, 5u), std::pair(39u, 1u)}) {
        image.readSectors(11702 + first, count, run.data());
        for (uint32_t i = 0; i < count; ++i) {
            stamp(11702, first + i, want);
            ASSERT_EQ(std::memcmp(run.data() + i * 2048, want, 2048), 0) << first << "+" << i;
        }
    }
    // LBA 175 falls in 170..179, the sectors of the second audio track.
    EXPECT_EQ(&image.trackFor(175), &image.tracks()[1]);
}

// Eleven combinations spread the sector sizes, modes and markers over the three versions; not
// every combination is listed.
INSTANTIATE_TEST_SUITE_P(AllVariants, CdiLayouts,
                         ::testing::Values(Variant{CdiVersion::V2, 2048, 1, false, false, false},
                                           Variant{CdiVersion::V2, 2336, 2, true, false, false},
                                           Variant{CdiVersion::V2, 2352, 1, false, true, false},
                                           Variant{CdiVersion::V2, 2352, 2, true, true, false},
                                           Variant{CdiVersion::V3, 2048, 1, false, false, true},
                                           Variant{CdiVersion::V3, 2336, 2, true, true, false},
                                           Variant{CdiVersion::V3, 2352, 2, false, false, false},
                                           Variant{CdiVersion::V35, 2048, 2, true, false, true},
                                           Variant{CdiVersion::V35, 2336, 2, false, true, true},
                                           Variant{CdiVersion::V35, 2352, 1, true, true, true},
                                           Variant{CdiVersion::V35, 2352, 2, false, false, false}));

// A 2352-byte sector holds sync and header (16 bytes), then for mode 2 the subheader
// (8 more); 2336-byte sectors start with the subheader.
TEST(CdiTrack, UserDataOffsetsBySectorSizeAndMode) {
    vk::CdiTrack t;
    t.startLba = 100;
    t.dataOffset = 1000;
    struct Case {
        uint32_t size, mode;
        uint64_t expected;
    } cases[] = {{2048, 1, 1000 + 3 * 2048},
                 {2336, 2, 1000 + 3 * 2336 + 8},
                 {2352, 1, 1000 + 3 * 2352 + 16},
                 {2352, 2, 1000 + 3 * 2352 + 24}};
    for (const Case& c : cases) {
        t.sectorSize = c.size;
        t.mode = c.mode;
        // LBA 103 is index 3 from startLba 100. For example, 2336 mode 2 gives 1000 + 7008 + 8 =
        // 8016.
        EXPECT_EQ(t.fileOffset(103), c.expected) << c.size << " mode " << c.mode;
    }
    // The sector index is widened before the product: 3 million sectors of 2352 bytes
    // are past 4 GiB.
    t.sectorSize = 2352;
    t.mode = 2;
    // 3000000 × 2352 = 7056000000, above 4294967296.
    EXPECT_EQ(t.fileOffset(100 + 3000000), 1000 + uint64_t(3000000) * 2352 + 24);
    // 1000 is none of 2048, 2336 or 2352, so fileOffset throws; FAIL runs only if it returns.
    t.sectorSize = 1000;
    try {
        t.fileOffset(100);
        FAIL();
    } catch (const vk::DiscError& e) {
        EXPECT_STREQ(e.what(), "tamanho de setor invalido: 1000");
    }
}

TEST(CdiImage, LastDataTrackIsTheBootTrackEvenBeforeAnAudioTrack) {
    vk::test::TempDir dir;
    CdiLayout layout;
    // The audio track in session 3 comes last, yet dataTrack returns the later of the two data
    // tracks, at LBA 500.
    layout.tracks = {data_track(1, 0, 8, 2048, 1), data_track(2, 500, 8, 2352, 2),
                     audio_track(3, 900, 5)};
    mkdisc::write_cdi(dir / "d.cdi", layout);
    vk::CdiImage image(dir / "d.cdi");
    EXPECT_EQ(image.dataTrack().startLba, 500u);
    EXPECT_EQ(image.dataTrack().number, 2u);
}

TEST(CdiImage, NinetyNineSessionsAndEmptySessionsAreAccepted) {
    vk::test::TempDir dir;
    CdiLayout layout;
    // The only track is placed in session 99. Its number is still 1, so track numbers count tracks
    // rather than sessions.
    layout.tracks = {data_track(99, 0, 4, 2048, 1)};
    mkdisc::write_cdi(dir / "d.cdi", layout);
    vk::CdiImage image(dir / "d.cdi");
    ASSERT_EQ(image.tracks().size(), 1u);
    EXPECT_EQ(image.tracks()[0].session, 99u);
    EXPECT_EQ(image.tracks()[0].number, 1u);
}

// Declared early so the header-cap test can use it before its definition below.
std::string open_error(const fs::path& path);

// The header read is capped at what 99 sessions of 99 tracks can need: the largest such
// header still opens, and a footer that points far back into a large image is refused
// by what the first header bytes say.
TEST(CdiImage, HeaderReadIsCappedAtTheLargestValidHeader) {
    vk::test::TempDir dir;
    CdiLayout layout;
    for (uint32_t s = 1; s <= 99; ++s) {
        for (uint32_t t = 0; t < 99; ++t) {
            // 9801 tracks with length and pregap 0, so they hold no sectors but each record takes
            // its largest form: a 255-byte name with all three markers on.
            TrackSpec track = audio_track(s, 0, 0);
            track.pregap = 0;
            track.fileName = std::string(255, 'n');
            track.extraBytes = track.shifted = track.longTail = true;
            layout.tracks.push_back(track);
        }
    }
    TrackSpec& last = layout.tracks.back();
    // The final slot becomes a data track so dataTrack has something to return.
    last = data_track(99, 0, 4, 2048, 1);
    last.fileName = std::string(255, 'n');
    last.extraBytes = last.shifted = last.longTail = true;
    mkdisc::write_cdi(dir / "max.cdi", layout);
    vk::CdiImage image(dir / "max.cdi");
    EXPECT_EQ(image.tracks().size(), 99u * 99u);
    EXPECT_EQ(image.dataTrack().session, 99u);

    // 256 MiB of nothing with the header offset near the start.
    const uint64_t size = uint64_t(256) << 20;
    {
        std::ofstream out(dir / "far.cdi", std::ios::binary);
        out.seekp(static_cast<std::streamoff>(size - 8));
        // For versions other than 0x80000004 the second footer word is a distance back from the
        // end of the file (see RawImage::write). size - 64 therefore puts the header at byte 64,
        // where every byte is zero, so the session count reads 0.
        const uint32_t footer[2] = {0x80000006, uint32_t(size - 64)};
        out.write(reinterpret_cast<const char*>(footer), 8);
    }
    EXPECT_EQ(open_error(dir / "far.cdi"), "numero de sessoes CDI invalido: 0");
}

// Returns the DiscError text, or "(no error)" when construction succeeds, so a missing throw shows
// up as a string mismatch; other exception types propagate.
std::string open_error(const fs::path& path) {
    try {
        vk::CdiImage image(path);
    } catch (const vk::DiscError& e) {
        return e.what();
    }
    return "(no error)";
}

// A one-track image assembled from its parts, so a test can damage any of them.
struct RawImage {
    CdiLayout layout;
    std::vector<uint8_t> header;
    // Offsets into header of each track's field block; the damage cases address fields as
    // blocks[0] + k.
    std::vector<uint64_t> blocks;
    // 4 sectors × 2048 = 8192, which matches the track because both gaps are 0.
    uint64_t dataBytes = 0;
    // First footer word. 0x80000004 switches write to an absolute header offset.
    uint32_t version = 0x80000006;
    int64_t footerOffset = -1; // -1: the right value

    RawImage() {
        layout.tracks = {data_track(1, 0, 4, 2048, 1)};
        // With no gaps, the track's sectors are exactly the dataBytes stored before the header.
        layout.tracks[0].pregap = 0;
        layout.tracks[0].postgap = 0;
        header = mkdisc::cdi_header_bytes(layout);
        blocks = mkdisc::cdi_field_blocks(layout);
        dataBytes = 4 * 2048;
    }
    // Writes v little-endian at header[at..at+3]; at + 3 must lie inside header.
    void set32(uint64_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) {
            header[at + i] = static_cast<uint8_t>(v >> (8 * i));
        }
    }
    // File layout: zeroed data, then header, then the 8-byte footer, for dataBytes + header.size()
    // + 8 bytes in all.
    void write(const fs::path& path) const {
        std::ofstream out(path, std::ios::binary);
        const std::vector<char> data(dataBytes, 0);
        out.write(data.data(), static_cast<std::streamsize>(data.size()));
        out.write(reinterpret_cast<const char*>(header.data()),
                  static_cast<std::streamsize>(header.size()));
        const uint64_t fileSize = dataBytes + header.size() + 8;
        // An explicit footerOffset wins. For 0x80000004 the footer gives the header's absolute
        // position, dataBytes. Otherwise it gives the distance back from the file end,
        // header.size() + 8; a 100-byte header gives 108.
        const uint32_t offset = footerOffset >= 0       ? uint32_t(footerOffset)
                                : version == 0x80000004 ? uint32_t(dataBytes)
                                                        : uint32_t(fileSize - dataBytes);
        const uint32_t footer[2] = {version, offset};
        out.write(reinterpret_cast<const char*>(footer), 8);
    }
};

TEST(CdiImage, EveryDamageHasItsMessage) {
    // what labels a failing case, damage edits the image before it is written, and message is the
    // exact DiscError text expected.
    struct Case {
        const char* what;
        std::function<void(RawImage&)> damage;
        std::string message;
    };
    // Header byte 0 holds the session count and byte 2 the first session's track count. Inside a
    // field block the cases use +2 pregap, +6 length, +16 mode, +36 total and +56 sector size
    // code.
    const Case cases[] = {
        {"unknown version", [](RawImage& r) { r.version = 0x12345678; },
         "versao CDI nao reconhecida: 305419896"},
        {"v2 offset 0",
         [](RawImage& r) {
             r.version = 0x80000004;
             // A v2 offset of 0 puts the header at the start of the file.
             r.footerOffset = 0;
         },
         "offset de cabecalho CDI invalido"},
        {"v2 offset at the footer",
         [](RawImage& r) {
             r.version = 0x80000004;
             // Points at the footer itself, leaving no room for a header.
             r.footerOffset = int64_t(r.dataBytes + r.header.size());
         },
         "offset de cabecalho CDI invalido"},
        {"v3.5 offset beyond the file", [](RawImage& r) { r.footerOffset = 0x7FFFFFFF; },
         "offset de cabecalho CDI invalido"},
        {"no sessions", [](RawImage& r) { r.header[0] = 0; }, "numero de sessoes CDI invalido: 0"},
        {"100 sessions", [](RawImage& r) { r.header[0] = 100; },
         "numero de sessoes CDI invalido: 100"},
        {"100 tracks", [](RawImage& r) { r.header[2] = 100; },
         "numero de faixas CDI invalido na sessao 1"},
        {"no tracks at all",
         [](RawImage& r) { r.header = {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}; },
         "imagem CDI sem faixas"},
        {"missing track mark", [](RawImage& r) { r.header[4 + 4 + 6] = 0xFE; },
         "marca de faixa CDI ausente"},
        {"mark cut by the end", [](RawImage& r) { r.header.resize(4 + 4 + 12); },
         "marca de faixa CDI ausente"},
        {"unknown mode", [](RawImage& r) { r.set32(r.blocks[0] + 16, 3); },
         "modo de faixa CDI desconhecido: 3"},
        {"unknown sector size code", [](RawImage& r) { r.set32(r.blocks[0] + 56, 7); },
         "codigo de tamanho de setor CDI desconhecido: 7"},
        {"total below pregap + length", [](RawImage& r) { r.set32(r.blocks[0] + 36, 3); },
         "faixa CDI com comprimento inconsistente"},
        // 0xFFFFFFFF + 2 wraps to 1 in 32 bits, which a total of 1 would satisfy.
        {"pregap + length wrapping",
         [](RawImage& r) {
             r.set32(r.blocks[0] + 2, 0xFFFFFFFF);
             r.set32(r.blocks[0] + 6, 2);
             r.set32(r.blocks[0] + 36, 1);
         },
         "faixa CDI com comprimento inconsistente"},
        {"track data past the header", [](RawImage& r) { r.set32(r.blocks[0] + 36, 5); },
         "faixa CDI ultrapassa o fim dos dados"},
        // 0x200004 sectors of 2048 bytes are 8 KiB past 4 GiB: 32-bit products wrap to
        // exactly the 4 sectors stored.
        {"sizes wrapping at 4 GiB",
         [](RawImage& r) {
             // Length stays 4, so pregap + length equals the total 0x200004 and only the data-size
             // check can reject it.
             r.set32(r.blocks[0] + 2, 0x200000);
             r.set32(r.blocks[0] + 36, 0x200004);
         },
         "faixa CDI ultrapassa o fim dos dados"},
        {"record cut in the field block", [](RawImage& r) { r.header.resize(r.blocks[0] + 40); },
         "cabecalho CDI truncado"},
        {"session tail cut", [](RawImage& r) { r.header.resize(r.blocks[0] + 98 + 5); },
         "cabecalho CDI truncado"},
        {"one byte of header", [](RawImage& r) { r.header = {1}; }, "cabecalho CDI truncado"},
    };
    vk::test::TempDir dir;
    for (const Case& c : cases) {
        // A fresh RawImage per case keeps damages from stacking; every case overwrites the same
        // file.
        RawImage raw;
        // For example, total 3 is below pregap 0 + length 4. Total 5 passes that check, but 5 ×
        // 2048 = 10240 exceeds the 8192 bytes stored.
        c.damage(raw);
        raw.write(dir / "bad.cdi");
        EXPECT_EQ(open_error(dir / "bad.cdi"), c.message) << c.what;
    }
}

TEST(CdiImage, TinyAndMissingFiles) {
    vk::test::TempDir dir;
    // 39 bytes is under the size minimum.
    vk::test::write_file(dir / "39.cdi", std::string(39, '\0'));
    EXPECT_EQ(open_error(dir / "39.cdi"), "arquivo pequeno demais para CDI");
    // 40 bytes passes the size check, and its all-zero footer gives version 0.
    vk::test::write_file(dir / "40.cdi", std::string(40, '\0'));
    EXPECT_EQ(open_error(dir / "40.cdi"), "versao CDI nao reconhecida: 0");
    EXPECT_EQ(open_error(dir / "none.cdi"),
              "falha ao abrir imagem '" + vk::to_utf8(dir / "none.cdi") + "'");
}

TEST(CdiImage, NonZeroFirstWordMovesTheMarkAndTheShiftMovesTheFields) {
    // With the same header bytes, flipping each marker changes where the fields are read
    // from; a reader that ignored one would find no mark or read a wrong length.
    vk::test::TempDir dir;
    // Four marker combinations, each rewriting d.cdi and reopening it.
    for (const bool extra : {false, true}) {
        for (const bool shifted : {false, true}) {
            CdiLayout layout;
            layout.tracks = {data_track(1, 0, 6, 2048, 1)};
            layout.tracks[0].extraBytes = extra;
            layout.tracks[0].shifted = shifted;
            mkdisc::write_cdi(dir / "d.cdi", layout);
            vk::CdiImage image(dir / "d.cdi");
            EXPECT_EQ(image.tracks()[0].length, 6u) << extra << shifted;
        }
    }
}

TEST(CdiImage, SectorsOutsideTracksAndTruncatedReads) {
    vk::test::TempDir dir;
    CdiLayout layout;
    layout.tracks = {audio_track(1, 0, 10), data_track(2, 1000, 6, 2048, 1)};
    mkdisc::write_cdi(dir / "d.cdi", layout);
    uint8_t sector[2048];
    {
        vk::CdiImage image(dir / "d.cdi");
        // 999 sits just before the data track's 1000..1005, 1006 just after it, and 0xFFFFFFFF is
        // the largest LBA.
        const struct { uint32_t lba; } outside[] = {{999}, {1006}, {0xFFFFFFFF}};
        for (const auto& o : outside) {
            try {
                image.readSector(o.lba, sector);
                ADD_FAILURE() << o.lba;
            } catch (const vk::DiscError& e) {
                EXPECT_EQ(std::string(e.what()),
                          "LBA " + std::to_string(o.lba) + " fora de todas as faixas");
            }
        }
        image.readSector(5, sector); // audio sectors read like any other
        // A run names the sector a single read would: the first outside the track.
        std::vector<uint8_t> run(4 * 2048);
        // 1003 with count 4 covers 1003..1006 and fails at 1006; 998 fails at its very first
        // sector.
        for (const auto& [first, bad] : {std::pair(1003u, 1006u), std::pair(998u, 998u)}) {
            try {
                image.readSectors(first, 4, run.data());
                ADD_FAILURE() << first;
            } catch (const vk::DiscError& e) {
                EXPECT_EQ(std::string(e.what()),
                          "LBA " + std::to_string(bad) + " fora de todas as faixas");
            }
        }
    }
    // Cut the file in the middle of the last data sector: only that sector fails.
    CdiLayout noGap = layout;
    // With no postgap, nothing follows sector 1005 in the file but the header.
    noGap.tracks[1].postgap = 0;
    mkdisc::write_cdi(dir / "d.cdi", noGap);
    vk::CdiImage image(dir / "d.cdi");
    // The image is opened before the resize, so its header is already parsed. The cut keeps 100
    // bytes of sector 1005 and drops everything after, header included.
    fs::resize_file(dir / "d.cdi", image.tracks()[1].fileOffset(1005) + 100);
    try {
        image.readSector(1005, sector);
        ADD_FAILURE();
    } catch (const vk::DiscError& e) {
        EXPECT_STREQ(e.what(), "leitura truncada na LBA 1005");
    }
    // Sector 1002 lies wholly before the cut.
    image.readSector(1002, sector);
    uint8_t want[2048];
    stamp(1000, 2, want);
    EXPECT_EQ(std::memcmp(sector, want, 2048), 0);
    // A run over the cut names the cut sector.
    std::vector<uint8_t> run(8 * 2048);
    try {
        // Sectors 1001..1005; the four before the cut read fine, and the error names 1005.
        image.readSectors(1001, 5, run.data());
        ADD_FAILURE();
    } catch (const vk::DiscError& e) {
        EXPECT_STREQ(e.what(), "leitura truncada na LBA 1005");
    }
    image.readSectors(1000, 5, run.data());
    for (uint32_t i = 0; i < 5; ++i) {
        stamp(1000, i, want);
        EXPECT_EQ(std::memcmp(run.data() + i * 2048, want, 2048), 0) << i;
    }
    // A count of 0 returns without error even at an LBA outside every track.
    image.readSectors(5000, 0, run.data()); // nothing to read, nothing checked
}

TEST(CdiImage, RunOverlappingAnEarlierTrackReadsThoseSectorsFromIt) {
    // Damaged or odd headers can give two tracks common LBAs; a sector belongs to the
    // first track in header order that holds it, in a run as in a single read.
    vk::test::TempDir dir;
    CdiLayout layout;
    // Track 1 covers 1004..1007 and track 2 covers 1000..1009. Run index 4..7 must therefore show
    // track 1's 0xA5 fill, and the rest track 2's stamp.
    layout.tracks = {data_track(1, 1004, 4, 2352, 2), data_track(2, 1000, 10, 2048, 1)};
    layout.tracks[0].fill = [](uint32_t, uint8_t* out) { std::memset(out, 0xA5, 2048); };
    mkdisc::write_cdi(dir / "d.cdi", layout);
    vk::CdiImage image(dir / "d.cdi");
    std::vector<uint8_t> run(10 * 2048);
    image.readSectors(1000, 10, run.data());
    uint8_t want[2048];
    for (uint32_t i = 0; i < 10; ++i) {
        if (i >= 4 && i < 8) {
            std::memset(want, 0xA5, 2048);
        } else {
            stamp(1000, i, want);
        }
        EXPECT_EQ(std::memcmp(run.data() + i * 2048, want, 2048), 0) << i;
    }
}

TEST(CdiImage, NoDataTrack) {
    vk::test::TempDir dir;
    CdiLayout layout;
    // With only an audio track, dataTrack has nothing to return and throws.
    layout.tracks = {audio_track(1, 0, 4)};
    mkdisc::write_cdi(dir / "d.cdi", layout);
    vk::CdiImage image(dir / "d.cdi");
    try {
        image.dataTrack();
        FAIL();
    } catch (const vk::DiscError& e) {
        EXPECT_STREQ(e.what(), "imagem CDI sem faixa de dados (boot)");
    }
}

} // namespace
