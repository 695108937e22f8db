/*
 * Exercises the reading side of prepared game data. load_manifest parses disc.manifest and checks
 * that the listed files and the system-sector pair are present with fitting sizes. RuntimeData
 * rebuilds 2048-byte data-track sectors from stored system sectors, listed files and zeros, and
 * verify_runtime_data and verify_against_image compare the data with its digests and with a CDI
 * image. HandData writes small data sets by hand at chosen LBAs, while RoundTrip and
 * VerifyAgainstImage build an image and prepare it through the shared helpers. Failures are thrown
 * and caught as text with error_of, except that the verify functions return some findings as a
 * string, empty when nothing differs.
 */
#include "disc/runtime_reader.h"

#include "foundation/text.h"
#include "tests/disc/runtime_test_support.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

namespace {

namespace fs = std::filesystem;
using vk::test::boot_bytes;
using vk::test::error_of;
using vk::test::pattern_bytes;
using vk::test::TreeFile;

// Ends most thrown messages below, after ". " or a newline; the cancellation message and the
// strings the verify functions return carry none of it.
const std::string kHint = "Gere a instalacao de novo com o Varnok Builder (a partir do seu CDI).";

// Digest text as the manifest stores it, made with the library's hash_bytes over the raw bytes.
std::string digest(const std::string& bytes) {
    return vk::disc::hash_bytes(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

// One sector of user data, 2048 copies of one character, so the first byte of a read tells which
// source served it.
std::string sector_text(char fill) {
    return std::string(2048, fill);
}

// Prepared data written by hand: files, system sectors and the manifest around them.
struct HandData {
    explicit HandData(fs::path folder) : dir(std::move(folder)) {}
    fs::path dir;
    std::vector<std::pair<std::string, std::string>> files; // path, bytes
    // LBA of each entry of files at the same index; write() walks both vectors in step, so their
    // lengths must match.
    std::vector<uint32_t> fileLbas;
    // LBAs of the stored system sectors, in the order their 2048-byte copies follow each other in
    // metaBytes; DamageIsNamed shows the loader refusing them out of ascending order.
    std::vector<uint32_t> metaLbas;
    std::string metaBytes;
    // An audio track starting at 0 and a data track starting at 100, with the last field of each
    // line marking data.
    std::string tracks = "track 1 1 0 100 0\ntrack 2 2 100 400 1\n";

    // One-sector files F0, F1, ... at LBAs 200, 201, ..., file i filled with 'a' + i.
    void addSectorFiles(int count) {
        for (int i = 0; i < count; ++i) {
            files.emplace_back("F" + std::to_string(i), sector_text(char('a' + i)));
            fileLbas.push_back(200 + i);
        }
    }

    // Writes disc_meta.idx as each LBA's four raw bytes in host order, then disc_meta.bin and each
    // file under disc/, and last the manifest. Its meta line holds the digests of the two meta
    // files, and its file lines read LBA, size, digest and path. The boot line is fixed: a digest
    // of 64 'a's, a 0 read as not scrambled, and boot LBA 100.
    void write() const {
        std::string idx;
        for (uint32_t lba : metaLbas) {
            idx.append(reinterpret_cast<const char*>(&lba), 4);
        }
        vk::test::write_file(dir / "disc_meta.idx", idx);
        vk::test::write_file(dir / "disc_meta.bin", metaBytes);
        std::string m = "vk-runtime-data 2\nversion varnok_v1006_a\nboot 1ST_READ.BIN " +
                        std::string(64, 'a') + " 0 100\nmeta " + digest(idx) + " " +
                        digest(metaBytes) + "\n" + tracks;
        for (size_t i = 0; i < files.size(); ++i) {
            vk::test::write_file(dir / "disc" / files[i].first, files[i].second);
            m += "file " + std::to_string(fileLbas[i]) + " " +
                 std::to_string(files[i].second.size()) + " " + digest(files[i].second) + " " +
                 files[i].first + "\n";
        }
        vk::test::write_file(dir / "disc.manifest", m);
    }
};

// The rewritten manifest keeps the same fields but gains a leading comment, a blank line and CR LF
// endings, none of which may change a parsed value.
TEST(LoadManifest, ReadsEveryLineKind) {
    vk::test::TempDir dir;
    HandData data(dir.path());
    data.files = {{"A.BIN", "abc"}, {"SUB/B C.BIN", "de"}};
    data.fileLbas = {120, 130};
    data.write();
    // CR LF line ends read like LF.
    std::string text = vk::test::read_file(dir / "disc.manifest");
    std::string crlf;
    for (char c : text) {
        crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    }
    // Only a '#' in the first column and a truly empty line are skipped; LineErrors shows that
    // leading spaces turn either one into an error.
    vk::test::write_file(dir / "disc.manifest", "# comment\n\n" + crlf);
    const vk::disc::DiscManifest m = vk::disc::load_manifest(dir.path());
    EXPECT_EQ(m.format, 2);
    EXPECT_EQ(m.version, "varnok_v1006_a");
    EXPECT_EQ(m.bootName, "1ST_READ.BIN");
    EXPECT_FALSE(m.scrambled);
    EXPECT_EQ(m.bootLba, 100u);
    ASSERT_EQ(m.tracks.size(), 2u);
    EXPECT_EQ(m.tracks[1].start, 100u);
    EXPECT_TRUE(m.tracks[1].isData);
    EXPECT_FALSE(m.tracks[0].isData);
    ASSERT_EQ(m.files.size(), 2u);
    EXPECT_EQ(m.files[1].path, "SUB/B C.BIN"); // the path runs to the end of the line
    EXPECT_EQ(m.files[1].lba, 130u);
    EXPECT_EQ(m.files[0].size, 3u);
}

TEST(LoadManifest, LineErrors) {
    const std::string head =
        "vk-runtime-data 2\nboot B " + std::string(64, 'a') + " 0 1\nmeta x y\ntrack 1 1 0 10 1\n";
    const struct {
        std::string text, message;
    } cases[] = {
        {head + "   \n", "disc.manifest invalido (linha 5: chave desconhecida ). " + kHint},
        {head + "  # note\n", "disc.manifest invalido (linha 5: chave desconhecida #). " + kHint},
        {head + "track 2 1 0 10\n", "disc.manifest invalido (linha 5: campos faltando). " + kHint},
        {head + "track 2 1 x 10 1\n",
         "disc.manifest invalido (linha 5: campos faltando). " + kHint},
        {head + "file 1 2 abc\n", "disc.manifest invalido (linha 5: caminho invalido). " + kHint},
        {head + "file 1 2 abc ../up\n",
         "disc.manifest invalido (linha 5: caminho invalido). " + kHint},
        {head + "file 1 2 abc /abs\n",
         "disc.manifest invalido (linha 5: caminho invalido). " + kHint},
        {head + "file 1 2 abc a\\b\n",
         "disc.manifest invalido (linha 5: caminho invalido). " + kHint},
        {head + "file 1 2 abc C:b\n",
         "disc.manifest invalido (linha 5: caminho invalido). " + kHint},
        {"boot B h 0 1\nmeta x y\ntrack 1 1 0 10 1\n",
         "dados do jogo em formato 0; este executavel usa o formato 2. " + kHint},
        {"vk-runtime-data 3\n",
         "dados do jogo em formato 3; este executavel usa o formato 2. " + kHint},
        {"vk-runtime-data 2\nmeta x y\ntrack 1 1 0 10 1\n", "disc.manifest incompleto. " + kHint},
        {"vk-runtime-data 2\nboot B h 0 1\nmeta x y\n", "disc.manifest incompleto. " + kHint},
    };
    vk::test::TempDir dir;
    for (const auto& c : cases) {
        vk::test::write_file(dir / "disc.manifest", c.text);
        EXPECT_EQ(error_of([&] { vk::disc::load_manifest(dir.path()); }), c.message) << c.text;
    }
    // With no manifest at all, the message names the folder, converted to UTF-8, instead of a
    // line.
    fs::remove(dir / "disc.manifest");
    EXPECT_EQ(error_of([&] { vk::disc::load_manifest(dir.path()); }),
              "dados do jogo nao encontrados em " + vk::path_to_utf8(dir.path()) +
                  " (falta disc.manifest). " + kHint);
}

// Eight one-byte files are listed, seven are deleted and disc_meta.idx is cut to six bytes, giving
// 7 + 1 = 8 problems. The count covers all eight, while the list names only the first five missing
// files, in manifest order, and then the meta pair.
TEST(LoadManifest, PresenceCheckCountsEveryProblemAndShowsFive) {
    vk::test::TempDir dir;
    HandData data(dir.path());
    for (int i = 0; i < 8; ++i) {
        data.files.emplace_back("F" + std::to_string(i) + ".BIN", "x");
        data.fileLbas.push_back(200 + i);
    }
    data.write();
    for (int i = 0; i < 7; ++i) {
        fs::remove(dir / "disc" / ("F" + std::to_string(i) + ".BIN"));
    }
    vk::test::write_file(dir / "disc_meta.idx", "123456"); // not a multiple of 4
    std::string expected = "dados do jogo incompletos em " + vk::path_to_utf8(dir.path()) +
                           ": 8 problema(s), por exemplo:";
    for (int i = 0; i < 5; ++i) {
        expected += "\n  F" + std::to_string(i) + ".BIN (ausente)";
    }
    expected += "\n  disc_meta.idx/disc_meta.bin (ausente ou inconsistente)\n" + kHint;
    EXPECT_EQ(error_of([&] { vk::disc::load_manifest(dir.path()); }), expected);

    // Rewriting everything clears the earlier problems; F3 then holds two bytes where the manifest
    // records one, which is reported as a size difference.
    data.write();
    vk::test::write_file(dir / "disc/F3.BIN", "xy");
    EXPECT_EQ(error_of([&] { vk::disc::load_manifest(dir.path()); }),
              "dados do jogo incompletos em " + vk::path_to_utf8(dir.path()) +
                  ": 1 problema(s), por exemplo:\n  F3.BIN (tamanho diferente)\n" + kHint);
}

// A.BIN's 3000 bytes span two sectors from 150: sector 150 is full and 151 would take the last
// 3000 - 2048 = 952 bytes. Sector 160 lies in the data track but in no file, so it reads as zeros.
// Sectors in the audio track or past the data track make readSector return false rather than
// throw.
TEST(RuntimeData, RebuildsSectorsFromSystemSectorsFilesAndZeros) {
    vk::test::TempDir dir;
    HandData data(dir.path());
    data.files = {{"A.BIN", std::string(3000, 'a')}};
    data.fileLbas = {150};
    // Sector 151 (A.BIN's last) is also a system sector: the stored copy wins.
    data.metaLbas = {120, 151};
    data.metaBytes = sector_text('m') + sector_text('t');
    data.write();
    vk::disc::RuntimeData rd(dir.path());
    uint8_t s[2048];
    ASSERT_TRUE(rd.readSector(120, s));
    EXPECT_EQ(std::string(s, s + 2048), sector_text('m'));
    ASSERT_TRUE(rd.readSector(150, s));
    EXPECT_EQ(std::string(s, s + 2048), sector_text('a'));
    ASSERT_TRUE(rd.readSector(151, s));
    EXPECT_EQ(std::string(s, s + 2048), sector_text('t'));
    ASSERT_TRUE(rd.readSector(160, s));
    EXPECT_EQ(std::string(s, s + 2048), std::string(2048, '\0'));
    EXPECT_FALSE(rd.readSector(50, s));  // audio track
    EXPECT_FALSE(rd.readSector(500, s)); // past every track
}

TEST(RuntimeData, ManyFilesStartingInsideTheCoveringFile) {
    // Ten empty files recorded at LBAs inside a 20-sector file sort after it; the covering
    // file must still be found behind all of them.
    vk::test::TempDir dir;
    HandData data(dir.path());
    std::string big;
    for (int k = 0; k < 20; ++k) {
        big += sector_text(char('A' + k));
    }
    data.files = {{"BIG.BIN", big}};
    data.fileLbas = {200};
    for (int i = 0; i < 10; ++i) {
        data.files.emplace_back("Z" + std::to_string(i), "");
        // i % 3 spreads the ten files over LBAs 201, 202 and 203, so several share an LBA.
        data.fileLbas.push_back(201 + i % 3);
    }
    data.write();
    vk::disc::RuntimeData rd(dir.path());
    uint8_t s[2048];
    // Sector k of BIG.BIN starts with 'A' + k, so each read proves both the file and the offset
    // inside it.
    for (uint32_t k = 0; k < 20; ++k) {
        ASSERT_TRUE(rd.readSector(200 + k, s));
        EXPECT_EQ(s[0], 'A' + k) << k;
    }
}

// Seventeen one-sector files at LBAs 200 to 216 are each read once, one more than the open-file
// cache holds.
TEST(RuntimeData, OpenFileCacheKeepsSixteenAndHashesOnce) {
    vk::test::TempDir dir;
    HandData data(dir.path());
    data.addSectorFiles(17);
    data.write();
    vk::disc::RuntimeData rd(dir.path());
    uint8_t s[2048];
    for (uint32_t i = 0; i < 17; ++i) {
        ASSERT_TRUE(rd.readSector(200 + i, s));
    }
    // F0 was closed when F16 opened: a new file in its place is opened afresh and, being
    // verified already, served without a second hash.
    fs::remove(dir / "disc/F0");
    // The new F0 no longer matches its recorded digest, so reading 'Z' back is what shows that no
    // hash was made.
    vk::test::write_file(dir / "disc/F0", sector_text('Z'));
    ASSERT_TRUE(rd.readSector(200, s));
    EXPECT_EQ(s[0], 'Z');
}

// F0 to F7 sit at LBAs 200 to 207, and EMPTY shares LBA 203 with F3. F3 and F6 get same-size wrong
// content, which the constructor's presence check lets through, and F7 disappears only after
// construction.
TEST(RuntimeData, HashingAheadServesTheWalkAndChecksFilesItPassedBy) {
    vk::test::TempDir dir;
    HandData data(dir.path());
    data.addSectorFiles(8);
    data.files.emplace_back("EMPTY", ""); // covers nothing, never opened
    data.fileLbas.push_back(203);
    data.write();
    vk::test::write_file(dir / "disc/F3", sector_text('X'));
    vk::test::write_file(dir / "disc/F6", sector_text('Y'));
    vk::disc::RuntimeData rd(dir.path());
    fs::remove(dir / "disc/F7"); // gone after the presence check
    rd.hashAhead();
    uint8_t s[2048];
    // In LBA order, and back to a file the walk had gone past.
    for (const uint32_t i : {0u, 1u, 4u, 2u, 5u}) {
        ASSERT_TRUE(rd.readSector(200 + i, s)) << i;
        EXPECT_EQ(s[0], 'a' + i) << i;
    }
    // Damage is named as without hashing ahead: behind the walk and in front of it.
    EXPECT_EQ(error_of([&] { rd.readSector(203, s); }),
              "arquivo de dados do jogo alterado ou corrompido: F3. " + kHint);
    EXPECT_EQ(error_of([&] { rd.readSector(206, s); }),
              "arquivo de dados do jogo alterado ou corrompido: F6. " + kHint);
    EXPECT_EQ(error_of([&] { rd.readSector(207, s); }),
              "arquivo de dados do jogo ausente: F7. " + kHint);
}

// Three stages. Out-of-order idx LBAs and a changed disc_meta.bin are refused by the RuntimeData
// constructor, while a same-size change to A.BIN shows only when its sector is read.
// verify_runtime_data returns the same damage as text naming the file, without the hint.
TEST(RuntimeData, DamageIsNamed) {
    vk::test::TempDir dir;
    HandData data(dir.path());
    data.files = {{"A.BIN", sector_text('a')}};
    data.fileLbas = {150};
    data.metaLbas = {130, 120};
    data.metaBytes = sector_text('1') + sector_text('2');
    data.write();
    EXPECT_EQ(error_of([&] { vk::disc::RuntimeData rd(dir.path()); }),
              "disc_meta.idx fora de ordem. " + kHint);

    // Ascending again; disc_meta.bin is then rewritten with a different second sector after the
    // manifest has recorded the digest of the first version.
    data.metaLbas = {120, 130};
    data.write();
    vk::test::write_file(dir / "disc_meta.bin", sector_text('1') + sector_text('3'));
    EXPECT_EQ(error_of([&] { vk::disc::RuntimeData rd(dir.path()); }),
              "setores de sistema alterados ou corrompidos. " + kHint);
    EXPECT_EQ(vk::disc::verify_runtime_data(dir.path(), {}),
              "arquivo alterado ou corrompido: disc_meta.bin");

    // write() restores disc_meta.bin, so construction now succeeds and only A.BIN is damaged.
    data.write();
    vk::test::write_file(dir / "disc/A.BIN", sector_text('b'));
    vk::disc::RuntimeData rd(dir.path());
    uint8_t s[2048];
    EXPECT_EQ(error_of([&] { rd.readSector(150, s); }),
              "arquivo de dados do jogo alterado ou corrompido: A.BIN. " + kHint);
    EXPECT_EQ(vk::disc::verify_runtime_data(dir.path(), {}),
              "arquivo alterado ou corrompido: A.BIN");
}

// Progress is the running share of all file bytes after each file. Of 2 + 0 + 6 = 8 bytes, A gives
// 2/8 = 0.25, the empty B leaves 0.25, and C reaches 8/8 = 1.0. The empty return means no problem
// was found.
TEST(VerifyRuntimeData, ProgressByBytes) {
    vk::test::TempDir dir;
    HandData data(dir.path());
    data.files = {{"A", "12"}, {"B", ""}, {"C", "345678"}};
    data.fileLbas = {150, 151, 152};
    data.write();
    std::vector<std::pair<double, std::string>> seen;
    EXPECT_EQ(vk::disc::verify_runtime_data(
                  dir.path(), [&](double v, const std::string& t) { seen.emplace_back(v, t); }),
              "");
    const std::vector<std::pair<double, std::string>> expected = {
        {0.25, "A"}, {0.25, "B"}, {1.0, "C"}};
    EXPECT_EQ(seen, expected);
}

// The round trip on discs of every layout: prepare, then rebuild each data-track sector
// and compare it with the image.
class RoundTrip : public ::testing::TestWithParam<std::tuple<mkdisc::CdiVersion, uint32_t>> {};

// Each pair of CDI version and sector size builds a 1500-sector data session at LBA 11702 and
// prepares it. It then checks that BIG.BIN came out byte for byte and expects both verifiers to
// find nothing.
TEST_P(RoundTrip, PreparedDataRebuildEverySector) {
    const auto [version, sectorSize] = GetParam();
    vk::test::TempDir dir;
    vk::test::DataDisc disc;
    disc.version = version;
    disc.sectorSize = sectorSize;
    // Mode 1 only with 2048-byte sectors; the 2336 and 2352 layouts are written as mode 2.
    disc.mode = sectorSize == 2048 ? 1 : 2;
    disc.length = 1500;
    // BIG.BIN is written out in several large pieces.
    std::vector<TreeFile> files = {{"1ST_READ.BIN", boot_bytes(1)},
                                   {"MOVIES/A.4XM", pattern_bytes(10000, 5)},
                                   {"BIG.BIN", pattern_bytes((5 << 19) + 100, 7)},
                                   {"TAIL.BIN", pattern_bytes(100, 6), -1, {1, 2, 3}},
                                   {"EMPTY", {}}};
    vk::test::write_data_disc(dir / "d.cdi", vk::test::tree_layout(11702, files), disc);
    vk::CdiImage image(dir / "d.cdi");
    vk::test::prepare(image, dir / "data");
    // (5 << 19) + 100 = 2,621,540 bytes, 100 past an exact 1280 sectors, so the file ends inside a
    // sector.
    const std::vector<uint8_t> big = pattern_bytes((5 << 19) + 100, 7);
    EXPECT_EQ(vk::test::read_file(dir / "data/disc/BIG.BIN"), std::string(big.begin(), big.end()));
    std::vector<double> progress;
    EXPECT_EQ(vk::disc::verify_against_image(
                  image, dir / "data", [&](double v, const std::string&) { progress.push_back(v); },
                  nullptr),
              "");
    // verify_against_image is expected to report progress exactly once, at 0.0.
    EXPECT_EQ(progress, std::vector<double>{0.0});
    EXPECT_EQ(vk::disc::verify_runtime_data(dir / "data", {}), "");
}

INSTANTIATE_TEST_SUITE_P(Layouts, RoundTrip,
                         ::testing::Combine(::testing::Values(mkdisc::CdiVersion::V2,
                                                              mkdisc::CdiVersion::V3,
                                                              mkdisc::CdiVersion::V35),
                                            ::testing::Values(2048u, 2336u, 2352u)));

// Shares one prepared disc among tests. SetUp writes an image from LBA 11702 and prepares it into
// dir/data, verify runs verify_against_image on that pair, and flip_image_byte edits the image
// file in place.
class VerifyAgainstImage : public ::testing::Test {
  protected:
    void SetUp() override {
        // Empty files recorded inside the boot executable's extent, more than eight.
        std::vector<TreeFile> files = {{"1ST_READ.BIN", boot_bytes(1)},
                                       {"DATA.BIN", pattern_bytes(5000, 9)}};
        for (int i = 0; i < 10; ++i) {
            // All ten empty files are recorded at LBA 11725 + 3 = 11728.
            files.push_back({"Z" + std::to_string(i), {}, 11725 + 3});
        }
        vk::test::write_data_disc(dir / "d.cdi", vk::test::tree_layout(11702, files));
        image = std::make_unique<vk::CdiImage>(dir / "d.cdi");
        vk::test::prepare(*image, dir / "data");
    }
    std::string verify(const std::atomic<bool>* cancel = nullptr) {
        return vk::disc::verify_against_image(*image, dir / "data", {}, cancel);
    }
    // XORs one user-data byte of a sector with 0x40, so a second call with the same arguments
    // restores it. The image object is released before the write and rebuilt after it, so later
    // checks read the changed file.
    void flip_image_byte(uint32_t lba, uint32_t at) {
        image.reset();
        std::fstream f(dir / "d.cdi", std::ios::in | std::ios::out | std::ios::binary);
        // The offset counts 2352 bytes per sector and skips 24 bytes to reach user data; lba -
        // 11702 turns the LBA into a place inside the data session.
        const uint64_t offset =
            uint64_t(30 + 150) * 2352 + uint64_t(lba - 11702 + 150) * 2352 + 24 + at;
        f.seekg(static_cast<std::streamoff>(offset));
        char c = 0;
        f.read(&c, 1);
        c ^= 0x40;
        f.seekp(static_cast<std::streamoff>(offset));
        f.write(&c, 1);
        f.close();
        image = std::make_unique<vk::CdiImage>(dir / "d.cdi");
    }
    vk::test::TempDir dir;
    std::unique_ptr<vk::CdiImage> image;
};

// Each flip is undone before the next, so every message names one sector, and the last verify
// shows the image whole again.
TEST_F(VerifyAgainstImage, IdenticalDataPassAndEachFlipIsNamed) {
    EXPECT_EQ(verify(), "");
    flip_image_byte(11730, 100); // inside the boot executable
    EXPECT_EQ(verify(), "setor 11730 diferente da imagem");
    flip_image_byte(11730, 100);
    flip_image_byte(11718, 0); // the volume descriptor, a system sector
    EXPECT_EQ(verify(), "setor 11718 diferente da imagem");
    flip_image_byte(11718, 0);
    flip_image_byte(11800, 7); // a blank sector outside every file
    EXPECT_EQ(verify(), "setor 11800 diferente da imagem");
    flip_image_byte(11800, 7);
    EXPECT_EQ(verify(), "");
}

// Each damage is undone before the next. Unlike a difference from the image, which is returned,
// damage to the prepared data is thrown with the hint.
TEST_F(VerifyAgainstImage, DamagedPreparedDataIsNamed) {
    const fs::path data = dir / "data";
    const std::string file = vk::test::read_file(data / "disc/DATA.BIN");
    std::string changed = file;
    changed[4000] ^= 1;
    vk::test::write_file(data / "disc/DATA.BIN", changed);
    EXPECT_EQ(error_of([&] { verify(); }),
              "arquivo de dados do jogo alterado ou corrompido: DATA.BIN. " + kHint);
    vk::test::write_file(data / "disc/DATA.BIN", file);

    const std::string meta = vk::test::read_file(data / "disc_meta.bin");
    changed = meta;
    changed[10] ^= 1;
    vk::test::write_file(data / "disc_meta.bin", changed);
    EXPECT_EQ(error_of([&] { verify(); }), "setores de sistema alterados ou corrompidos. " + kHint);
    vk::test::write_file(data / "disc_meta.bin", meta);

    const std::string manifest = vk::test::read_file(data / "disc.manifest");
    changed = manifest;
    // The digest is the field just before the path. Toggling between '0' and '1' always changes
    // it, and the mismatch is blamed on DATA.BIN even though the file is intact.
    const size_t at = changed.find(" DATA.BIN") - 1;
    changed[at] = changed[at] == '0' ? '1' : '0'; // the last digit of DATA.BIN's digest
    vk::test::write_file(data / "disc.manifest", changed);
    EXPECT_EQ(error_of([&] { verify(); }),
              "arquivo de dados do jogo alterado ou corrompido: DATA.BIN. " + kHint);
    vk::test::write_file(data / "disc.manifest", manifest);
    EXPECT_EQ(verify(), "");
}

// A cancel flag set from the start makes verify throw "cancelado". A single-session image with no
// audio sectors then meets data prepared from the fixture's disc, and the mismatch comes back as a
// returned string.
TEST_F(VerifyAgainstImage, TrackCountAndCancellation) {
    std::atomic<bool> cancel{true};
    EXPECT_EQ(error_of([&] { verify(&cancel); }), "cancelado");

    vk::test::DataDisc single;
    single.audioSectors = 0;
    vk::test::write_data_disc(
        dir / "one.cdi", vk::test::tree_layout(11702, {{"1ST_READ.BIN", boot_bytes(1)}}), single);
    vk::CdiImage other(dir / "one.cdi");
    EXPECT_EQ(vk::disc::verify_against_image(other, dir / "data", {}, nullptr),
              "numero de faixas diferente");
}

} // namespace
