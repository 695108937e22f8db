/*
 * Exercises prepare_runtime_data, which reads a CDI image built by the test helpers and extracts
 * every file of its ISO9660 tree under data/disc. It stores the system sectors in disc_meta.idx
 * and disc_meta.bin and writes disc.manifest. The Prepare fixture gives each test a fresh
 * temporary folder. Tests build an image, prepare it, then read back the files, the manifest lines
 * and the sector index. Refusals, cancellation and write failures are checked by their exact
 * message and by the data folder being absent or lacking a manifest. The free helpers (path
 * safety, sector rounding, hashing, cancellation) are tested by table.
 */
#include "disc/runtime_data.h"

#include "disc/runtime_reader.h"
#include "foundation/text.h"
#include "tests/disc/runtime_test_support.h"
#include "tests/foundation/small_disk.h"
#include "tests/support/platform.h"
#include "tests/support/temp_dir.h"
#include "tools/mkdisc/boot_scramble.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>

namespace {

namespace fs = std::filesystem;
using vk::test::boot_bytes;
using vk::test::error_of;
using vk::test::pattern_bytes;
using vk::test::TreeFile;

// Splits a file into lines with their newline endings dropped, so manifest lines can be compared
// whole.
std::vector<std::string> lines_of(const fs::path& path) {
    std::istringstream in(vk::test::read_file(path));
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

// disc_meta.idx is read as consecutive 4-byte LBAs in host byte order; trailing bytes short of
// four are dropped by the integer division.
std::vector<uint32_t> meta_lbas(const fs::path& dataDir) {
    const std::string idx = vk::test::read_file(dataDir / "disc_meta.idx");
    std::vector<uint32_t> lbas(idx.size() / 4);
    std::memcpy(lbas.data(), idx.data(), lbas.size() * 4);
    return lbas;
}

// Covers the boot executable, a two-level folder tree, an empty file, and TAIL.BIN, whose 40 bytes
// of 0xAB fill part of its last sector past the file's end so that sector counts as a system
// sector.
std::vector<TreeFile> sample_files() {
    return {{"1ST_READ.BIN", boot_bytes(1)},
            {"MOVIES/INTRO.4XM", pattern_bytes(9000, 1)},
            {"MOVIES/DEEP/END.4XM", pattern_bytes(4096, 2)},
            {"EMPTY.DAT", {}},
            {"TAIL.BIN", pattern_bytes(3000, 3), -1, std::vector<uint8_t>(40, 0xAB)}};
}

// Each test gets its own temporary folder; data() names a data folder inside it that the tests do
// not create beforehand.
class Prepare : public ::testing::Test {
  protected:
    vk::test::TempDir dir;
    fs::path data() const { return dir / "data"; }
};

TEST_F(Prepare, WritesFilesSystemSectorsAndManifest) {
    std::vector<std::pair<double, std::string>> progress;
    vk::test::write_data_disc(dir / "d.cdi", vk::test::tree_layout(11702, sample_files()));
    vk::CdiImage image(dir / "d.cdi");
    const vk::disc::PrepareResult r = vk::test::prepare(
        image, data(), [&](double v, const std::string& t) { progress.emplace_back(v, t); });
    EXPECT_EQ(r.version, "varnok_v1006_a");
    EXPECT_EQ(r.fileCount, 5u);
    // fileBytes sums the extracted file sizes: the 70000-byte boot executable plus 9000 + 4096 +
    // 3000, with the empty file adding nothing.
    EXPECT_EQ(r.fileBytes, 70000u + 9000 + 4096 + 3000);

    for (const TreeFile& f : sample_files()) {
        const std::string got = vk::test::read_file(data() / "disc" / f.path);
        EXPECT_EQ(got, std::string(f.data.begin(), f.data.end())) << f.path;
    }
    EXPECT_TRUE(fs::exists(data() / "disc/EMPTY.DAT"));
    // The manifest may pass through a temporary name, but none may be left after a successful
    // preparation.
    EXPECT_FALSE(fs::exists(data() / "disc.manifest.tmp"));

    const std::vector<std::string> lines = lines_of(data() / "disc.manifest");
    ASSERT_GE(lines.size(), 12u);
    EXPECT_EQ(lines[0], "vk-runtime-data 2");
    EXPECT_EQ(lines[1], "# Dados do Varnok preparados pelo Builder a partir do CDI do usuario. "
                        "Nao publique.");
    EXPECT_EQ(lines[2], "version varnok_v1006_a");
    const std::string bootHash = vk::disc::hash_bytes(boot_bytes(1).data(), boot_bytes(1).size());
    // The boot line carries the digest of the executable and 11702, the data track's start LBA.
    EXPECT_EQ(lines[3], "boot 1ST_READ.BIN " + bootHash + " 0 11702");
    EXPECT_EQ(lines[4], "meta " + vk::disc::hash_file(data() / "disc_meta.idx") + " " +
                            vk::disc::hash_file(data() / "disc_meta.bin"));
    // One line per track: the first at LBA 0, then the data track at 11702 with its 128 sectors.
    EXPECT_EQ(lines[5], "track 1 1 0 30 0");
    EXPECT_EQ(lines[6], "track 2 2 11702 128 1");
    // Walk order: a folder's records come before the files beside it.
    EXPECT_NE(lines[7].find(" MOVIES/DEEP/END.4XM"), std::string::npos);
    EXPECT_NE(lines[8].find(" MOVIES/INTRO.4XM"), std::string::npos);
    // Boot data starts at 11725, right after the root folder at 11722 and the two MOVIES folders
    // at 11723 and 11724.
    EXPECT_EQ(lines[9], "file 11725 70000 " + bootHash + " 1ST_READ.BIN");
    // An empty file takes no sectors, so EMPTY.DAT shows 11767, the same LBA as TAIL.BIN: 11725
    // plus 35 sectors for 70000 bytes, 5 for INTRO's 9000 and 2 for END's 4096.
    EXPECT_EQ(lines[10], "file 11767 0 " + vk::disc::hash_bytes(nullptr, 0) + " EMPTY.DAT");
    EXPECT_EQ(lines[11].rfind("file 11767 3000 ", 0), 0u);
    ASSERT_EQ(lines.size(), 12u);

    // System sectors: IP.BIN's text sector, the descriptor, the three folders and the tail
    // sector of TAIL.BIN; never blank sectors (the rest of IP.BIN here) or file sectors.
    const std::vector<uint32_t> meta = meta_lbas(data());
    // metaSectors equals the number of index entries, and the data file holds one 2048-byte sector
    // per entry, in the same order.
    EXPECT_EQ(r.metaSectors, meta.size());
    EXPECT_EQ(fs::file_size(data() / "disc_meta.bin"), meta.size() * 2048);
    // 11703 is part of the blank remainder of IP.BIN, which must not be stored.
    EXPECT_EQ(std::find(meta.begin(), meta.end(), 11703u), meta.end());
    // 11702 is IP.BIN's text sector, 11718 is 11702 + 16 where ISO9660 puts the volume descriptor,
    // and 11722 to 11724 are the three folders.
    for (uint32_t lba : {11702u, 11718u, 11722u, 11723u, 11724u}) {
        EXPECT_NE(std::find(meta.begin(), meta.end(), lba), meta.end()) << lba;
    }
    // TAIL.BIN's 3000 bytes span 11767 and 11768; its last sector 11768 holds the 0xAB bytes past
    // the end and so must be stored.
    const uint32_t tailLba = 11725 + 35 + 5 + 2 + 1; // after boot, INTRO, END, and one more
    EXPECT_NE(std::find(meta.begin(), meta.end(), tailLba), meta.end());
    EXPECT_EQ(std::find(meta.begin(), meta.end(), 11725u), meta.end()); // boot file data
    EXPECT_EQ(std::find(meta.begin(), meta.end(), 11719u), meta.end()); // blank
    // The index is kept in ascending LBA order.
    EXPECT_TRUE(std::is_sorted(meta.begin(), meta.end()));

    ASSERT_FALSE(progress.empty());
    // Progress starts with the first file's message, reaches 0.7 at the system-sector step and
    // ends at exactly 1.0.
    EXPECT_EQ(progress.front().second, "arquivos do disco: 1");
    EXPECT_EQ(progress.back(), std::make_pair(1.0, std::string("dados prontos")));
    EXPECT_NE(std::find(progress.begin(), progress.end(),
                        std::make_pair(0.7, std::string("setores do sistema e diretorios"))),
              progress.end());
}

TEST_F(Prepare, ScrambledBootIsIdentifiedAndExtractedAsStored) {
    const std::vector<uint8_t> scrambled = mkdisc::scramble_boot_file(boot_bytes(2));
    vk::test::write_data_disc(dir / "d.cdi",
                              vk::test::tree_layout(11702, {{"1ST_READ.BIN", scrambled}}));
    vk::CdiImage image(dir / "d.cdi");
    EXPECT_EQ(vk::test::prepare(image, data()).version, "varnok_v1006_b");
    const vk::disc::DiscManifest m = vk::disc::load_manifest(data());
    EXPECT_TRUE(m.scrambled);
    // Identification uses the digest of the unscrambled executable, while the file entry and the
    // extracted bytes stay those of the scrambled form stored on the disc.
    EXPECT_EQ(m.bootHash, vk::disc::hash_bytes(boot_bytes(2).data(), boot_bytes(2).size()));
    ASSERT_EQ(m.files.size(), 1u);
    EXPECT_EQ(m.files[0].sha256, vk::disc::hash_bytes(scrambled.data(), scrambled.size()));
    EXPECT_NE(m.files[0].sha256, m.bootHash);
    EXPECT_EQ(vk::test::read_file(data() / "disc/1ST_READ.BIN"),
              std::string(scrambled.begin(), scrambled.end()));
}

TEST_F(Prepare, RefusedDiscsLeaveTheDataFolderUntouched) {
    struct Case {
        const char* what;
        std::vector<TreeFile> files;
        std::string bootName;
        std::string message;
    };
    const std::vector<uint8_t> boot = boot_bytes(1);
    // In each case the boot name is looked up as a file. FAR.BIN starts at 11830, the first LBA
    // past the 128-sector data track. HUGE.BIN claims 0xFFFFFFF0 bytes, and AUDIO.BIN lies at LBA
    // 5 in the first track. Names that differ only in letter case clash, a device name is refused
    // as a path, and ".." is refused as an ISO9660 name.
    const Case cases[] = {
        {"unknown boot executable",
         {{"1ST_READ.BIN", pattern_bytes(5000, 77)}},
         "1ST_READ.BIN",
         "versao nao suportada: QZ-8827316 V1.006 (o executavel de boot nao tem o hash da versao "
         "recompilada)"},
        {"no boot executable",
         {{"OTHER.BIN", boot}},
         "1ST_READ.BIN",
         "executavel de boot 1ST_READ.BIN nao encontrado"},
        {"boot name is a folder",
         {{"GAME.BIN/X.BIN", boot}},
         "GAME.BIN",
         "executavel de boot GAME.BIN nao encontrado"},
        {"extent past the track",
         {{"1ST_READ.BIN", boot}, {"FAR.BIN", {1, 2}, 11702 + 128}},
         "1ST_READ.BIN",
         "arquivo fora da faixa de dados do disco: FAR.BIN"},
        {"file far larger than the image",
         {{"1ST_READ.BIN", boot}, {"HUGE.BIN", {1}, -1, {}, 0xFFFFFFF0}},
         "1ST_READ.BIN",
         "arquivo fora da faixa de dados do disco: HUGE.BIN"},
        {"extent in the audio track",
         {{"1ST_READ.BIN", boot}, {"AUDIO.BIN", {}, 5, {}, 4096}},
         "1ST_READ.BIN",
         "arquivo fora da faixa de dados do disco: AUDIO.BIN"},
        {"two spellings of one name",
         {{"1ST_READ.BIN", boot}, {"A.BIN", {1}}, {"a.bin", {2}}},
         "1ST_READ.BIN",
         "arquivo repetido no disco: a.bin"},
        {"device name",
         {{"1ST_READ.BIN", boot}, {"LPT1.DAT", {1}}},
         "1ST_READ.BIN",
         "caminho invalido no disco: LPT1.DAT"},
        {"parent name",
         {{"1ST_READ.BIN", boot}, {"..", {1}}},
         "1ST_READ.BIN",
         "nome de arquivo ISO9660 invalido"},
    };
    // Every case rewrites the same d.cdi and reopens it, so no state carries over between cases.
    for (const Case& c : cases) {
        vk::test::write_data_disc(dir / "d.cdi", vk::test::tree_layout(11702, c.files, c.bootName));
        vk::CdiImage image(dir / "d.cdi");
        // The message must match in full, and after every refusal the data folder must not exist
        // at all.
        EXPECT_EQ(error_of([&] { vk::test::prepare(image, data()); }), c.message) << c.what;
        EXPECT_FALSE(fs::exists(data())) << c.what;
    }
}

// Rebuilt images share extents between names. Each name is extracted as the disc stores
// it, and every sector is rebuilt exactly from the prepared data.
TEST_F(Prepare, FilesThatShareSectorsArePreparedAndVerified) {
    // Boot data at 11730 spans 35 sectors up to 11764. PART.BIN at 11740 is the first 100 bytes of
    // boot sector 10, and LATE.BIN at 11760 is all of boot sector 30, so every name reads bytes
    // that the boot file also holds.
    const std::vector<uint8_t>& boot = boot_bytes(1);
    const auto slice = [&](size_t from, size_t count) {
        return std::vector<uint8_t>(boot.begin() + from, boot.begin() + from + count);
    };
    // The boot executable goes last: the layout clears the rest of a file's last sector,
    // and the other files lie inside it.
    const std::vector<TreeFile> files = {
        {"PART.BIN", slice(10 * 2048, 100), 11740}, // ends inside a sector of another
        {"LATE.BIN", slice(30 * 2048, 2048), 11760},
        {"COPY.BIN", boot, 11730}, // one extent under two names
        {"ZERO.BIN", {}, 11730},   // empty, at another file's LBA
        {"1ST_READ.BIN", boot, 11730}};
    vk::test::write_data_disc(dir / "d.cdi", vk::test::tree_layout(11702, files));
    vk::CdiImage image(dir / "d.cdi");
    // All five names count as files, including the empty one and the second name for the boot
    // extent.
    EXPECT_EQ(vk::test::prepare(image, data()).fileCount, files.size());
    for (const TreeFile& f : files) {
        EXPECT_EQ(vk::test::read_file(data() / "disc" / f.path),
                  std::string(f.data.begin(), f.data.end()))
            << f.path;
    }
    // Both checks return an empty string on success: the first compares the prepared data with the
    // image, and the second uses only the data folder.
    EXPECT_EQ(vk::disc::verify_against_image(image, data(), {}, nullptr), "");
    EXPECT_EQ(vk::disc::verify_runtime_data(data(), {}), "");
    const std::vector<uint32_t> meta = meta_lbas(data());
    // Sector 11740 must be stored because PART.BIN's 100 bytes leave the rest of that sector,
    // which holds boot data, uncovered.
    EXPECT_NE(std::find(meta.begin(), meta.end(), 11740u), meta.end())
        << "PART.BIN's sector holds more than PART.BIN";
}

TEST_F(Prepare, DirectoryLoopIsRefused) {
    vk::test::IsoLayout iso = vk::test::tree_layout(11702, {{"1ST_READ.BIN", boot_bytes(1)}});
    // Rewrites the root folder at 11722 so it lists itself as the subfolder LOOP; the walk must
    // refuse it and name that LBA.
    iso.directory(11722, 11722,
                  {vk::test::dir_record(11725, 70000, false, "1ST_READ.BIN;1"),
                   vk::test::dir_record(11722, 2048, true, "LOOP")});
    vk::test::write_data_disc(dir / "d.cdi", iso);
    vk::CdiImage image(dir / "d.cdi");
    EXPECT_EQ(error_of([&] { vk::test::prepare(image, data()); }),
              "laco de diretorios ISO9660 na LBA 11722");
}

TEST_F(Prepare, SectorMapIsBoundedByARealDisc) {
    // A track far beyond the end of any disc must not size the map.
    mkdisc::CdiLayout layout;
    mkdisc::TrackSpec far;
    far.session = 1;
    far.mode = 0;
    far.sectorSize = 2352;
    far.length = 2;
    // 0xFFFFFF00 is 4294967040; the expected message names 4294967042, that start plus the track's
    // two sectors.
    far.startLba = 0xFFFFFF00;
    layout.tracks.push_back(far);
    const vk::test::IsoLayout iso = vk::test::tree_layout(11702, {{"1ST_READ.BIN", boot_bytes(1)}});
    mkdisc::TrackSpec data;
    data.session = 2;
    data.mode = 1;
    data.length = 64;
    data.startLba = 11702;
    // The data track serves the ISO layout's sectors by LBA, and zeros for any sector the layout
    // does not define.
    data.fill = [&](uint32_t i, uint8_t* out) {
        const auto it = iso.sectors().find(11702 + i);
        std::memset(out, 0, 2048);
        if (it != iso.sectors().end()) {
            std::memcpy(out, it->second.data(), 2048);
        }
    };
    layout.tracks.push_back(data);
    mkdisc::write_cdi(dir / "d.cdi", layout);
    vk::CdiImage image(dir / "d.cdi");
    EXPECT_EQ(error_of([&] { vk::test::prepare(image, this->data()); }),
              "imagem com setores alem do tamanho de um disco real: LBA 4294967042");
    // The refusal leaves no data folder behind.
    EXPECT_FALSE(fs::exists(this->data()));
}

TEST_F(Prepare, DataFolderMustBeNewOrEmpty) {
    vk::test::write_data_disc(dir / "d.cdi",
                              vk::test::tree_layout(11702, {{"1ST_READ.BIN", boot_bytes(1)}}));
    vk::CdiImage image(dir / "d.cdi");

    // A folder with any entry in it is refused, while an existing empty folder is accepted as if
    // it were new.
    vk::test::write_file(dir / "full/old.txt", "x");
    EXPECT_EQ(error_of([&] { vk::test::prepare(image, dir / "full"); }),
              "a pasta de dados precisa ser nova ou vazia: " + vk::path_to_utf8(dir / "full"));

    fs::create_directories(dir / "empty");
    EXPECT_EQ(vk::test::prepare(image, dir / "empty").fileCount, 1u);
}

TEST_F(Prepare, DataFolderMustNotBeALink) {
    vk::test::write_data_disc(dir / "d.cdi",
                              vk::test::tree_layout(11702, {{"1ST_READ.BIN", boot_bytes(1)}}));
    vk::CdiImage image(dir / "d.cdi");
    fs::create_directories(dir / "target");
    std::error_code ec;
    fs::create_directory_symlink(dir / "target", dir / "link", ec);
    // The test is skipped where the platform refuses to create a directory symlink.
    if (ec) {
        GTEST_SKIP() << "folder links cannot be made here: " << ec.message();
    }
    EXPECT_EQ(error_of([&] { vk::test::prepare(image, dir / "link"); }),
              "a pasta de dados nao pode ser um link: " + vk::path_to_utf8(dir / "link"));
}

TEST_F(Prepare, FilesOfNoBytesAtAllReportSevenTenths) {
    // Only an empty boot executable makes a disc without any file bytes; a table that
    // knows the digest of nothing accepts it.
    static const std::string emptyDigest = vk::disc::hash_bytes(nullptr, 0);
    // A one-row table whose digest is the SHA-256 of no bytes, so the empty boot file A.DAT is
    // accepted; the string is static so the c_str pointer stays valid.
    const vk::disc::KnownBootExecutable table[] = {
        {"varnok_v1006_a", "QZ-8827316", "V1.006", 0, emptyDigest.c_str()}};
    vk::test::write_data_disc(
        dir / "d.cdi", vk::test::tree_layout(11702, {{"A.DAT", {}}, {"B.DAT", {}}}, "A.DAT"));
    vk::CdiImage image(dir / "d.cdi");
    std::vector<double> values;
    // The detail overload takes the table to identify against as its last argument.
    const vk::disc::PrepareResult r = vk::disc::detail::prepare_runtime_data(
        image, data(),
        [&](double v, const std::string& t) {
            if (t.rfind("arquivos do disco", 0) == 0) {
                values.push_back(v);
            }
        },
        nullptr, table);
    // With zero file bytes in total there is no byte fraction to report, so each of the two files
    // reports 0.7.
    EXPECT_EQ(values, (std::vector<double>{0.7, 0.7}));
    EXPECT_EQ(r.fileCount, 2u);
    EXPECT_EQ(r.fileBytes, 0u);
    EXPECT_EQ(vk::test::read_file(data() / "disc/A.DAT"), "");
}

TEST_F(Prepare, CancellationLeavesNothingThatPassesAsValid) {
    std::vector<TreeFile> files = sample_files();
    vk::test::write_data_disc(dir / "d.cdi", vk::test::tree_layout(11702, files));
    vk::CdiImage image(dir / "d.cdi");
    // With cancelAfter 0 the flag is already set before the start; with 2 and 5 it is set at the
    // second and the fifth per-file progress message.
    for (const int cancelAfter : {0, 2, 5}) {
        const fs::path folder = dir / ("c" + std::to_string(cancelAfter));
        std::atomic<bool> cancel{cancelAfter == 0};
        int seen = 0;
        const std::string error = error_of([&] {
            vk::test::prepare(
                image, folder,
                [&](double, const std::string& t) {
                    if (t.rfind("arquivos do disco", 0) == 0 && ++seen == cancelAfter) {
                        cancel.exchange(true);
                    }
                },
                &cancel);
        });
        EXPECT_EQ(error, "cancelado") << cancelAfter;
        // Whatever was written before the cancellation, there is no manifest, so both verification
        // and loading reject the folder.
        EXPECT_FALSE(fs::exists(folder / "disc.manifest")) << cancelAfter;
        EXPECT_NE(error_of([&] { vk::disc::verify_runtime_data(folder, {}); }), "");
        EXPECT_NE(error_of([&] { vk::disc::load_manifest(folder); }), "");
        // The next preparation into that folder refuses it until the caller clears it.
        EXPECT_EQ(error_of([&] {
                      vk::test::prepare(image, folder);
                  }).rfind("a pasta de dados precisa ser nova ou vazia: ", 0),
                  0u);
    }
}

TEST_F(Prepare, FilesOfManyRunsAreWrittenAndHashedWhole) {
    // Files of more than one read of the image, ending on and off a run's edge.
    const std::vector<TreeFile> files = {
        {"1ST_READ.BIN", boot_bytes(1)},
        {"ONE_MORE.BIN", pattern_bytes((1 << 20) + 1, 11)},
        {"TAIL.BIN", pattern_bytes((2 << 20) - 5, 12), -1, {0, 0, 7}},
        {"EVEN.BIN", pattern_bytes(1 << 20, 13)},
        {"SMALL.BIN", pattern_bytes(100, 14)}};
    // 3000 sectors fit the files: 35 + 513 + 1024 + 512 + 1 sectors after the root folder.
    vk::test::DataDisc disc;
    disc.length = 3000;
    vk::test::write_data_disc(dir / "d.cdi", vk::test::tree_layout(11702, files), disc);
    vk::CdiImage image(dir / "d.cdi");
    vk::test::prepare(image, data());
    const std::vector<std::string> lines = lines_of(data() / "disc.manifest");
    for (const TreeFile& f : files) {
        const std::string bytes(f.data.begin(), f.data.end());
        EXPECT_EQ(vk::test::read_file(data() / "disc" / f.path), bytes) << f.path;
        // Each file must have exactly one manifest line ending in its size, digest and path, which
        // shows that a file read in several runs is hashed whole.
        const std::string line = " " + std::to_string(bytes.size()) + " " +
                                 vk::disc::hash_bytes(f.data.data(), f.data.size()) + " " + f.path;
        EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                                [&](const std::string& l) {
                                    return l.size() > line.size() &&
                                           l.compare(l.size() - line.size(), line.size(), line) ==
                                               0;
                                }),
                  1)
            << f.path;
    }
    // TAIL.BIN's last sector holds a byte after the file's end.
    const uint32_t tailLba = 11723 + 35 + 513 + 1023; // root at 11722, then the files
    const std::vector<uint32_t> meta = meta_lbas(data());
    EXPECT_NE(std::find(meta.begin(), meta.end(), tailLba), meta.end());
    EXPECT_EQ(vk::disc::verify_against_image(image, data(), {}, nullptr), "");
}

TEST_F(Prepare, FileThatCannotBeWrittenIsNamed) {
    // The folder made for A.BIN/X.BIN stands where the file A.BIN is to be written; the
    // failure is named whether more files follow or not.
    for (const bool more : {false, true}) {
        std::vector<TreeFile> files = {{"1ST_READ.BIN", boot_bytes(1)},
                                       {"A.BIN/X.BIN", pattern_bytes(5000, 4)},
                                       {"A.BIN", pattern_bytes(3000, 5)}};
        if (more) {
            files.push_back({"Z.BIN", pattern_bytes(9000, 6)});
        }
        vk::test::write_data_disc(dir / "d.cdi", vk::test::tree_layout(11702, files));
        vk::CdiImage image(dir / "d.cdi");
        const fs::path folder = dir / (more ? "more" : "last");
        try {
            vk::test::prepare(image, folder);
            ADD_FAILURE() << "no error; " << more;
        } catch (const vk::disc::RuntimeDataError& e) {
            // The system's error comes with it, for the caller to tell a full disk or an
            // access refused from a damaged disc.
            EXPECT_TRUE(e.code) << more;
            // The message names the full destination path, then the system's description in
            // parentheses.
            EXPECT_EQ(std::string(e.what()), "falha ao gravar " +
                                                 vk::path_to_utf8(folder / "disc" / "A.BIN") +
                                                 " (" + vk::describe_error(e.code) + ")")
                << more;
        }
        // A failed write leaves no manifest.
        EXPECT_FALSE(fs::exists(folder / "disc.manifest")) << more;
    }
}

// The disk fills while the files are extracted, or while the system sectors are stored:
// the error carries the system's own (a full disk) and names what could not be written.
TEST(PrepareOnAFullDisk, TheSystemsErrorAndTheDestinationAreTold) {
    vk::test::TempDir dir;
    vk::test::DataDisc disc;
    // 1600 sectors hold the boot file, the 2 MB BIG.BIN and MORE.BIN.
    disc.length = 1600;
    vk::test::write_data_disc(dir / "d.cdi",
                              vk::test::tree_layout(11702, {{"1ST_READ.BIN", boot_bytes(1)},
                                                            {"BIG.BIN", pattern_bytes(2 << 20, 7)},
                                                            {"MORE.BIN", pattern_bytes(9000, 8)}}),
                              disc);
    vk::CdiImage image(dir / "d.cdi");
    const struct {
        const char* fillAt; // the progress text at which the disk fills up
        bool exact;         // the whole message is known; else its start and end
        std::string message;
    } cases[] = {
        {"arquivos do disco: 1", false, "falha ao gravar "},
        {"setores do sistema e diretorios", true, "falha ao gravar os setores do sistema em "},
    };
    for (const auto& c : cases) {
        // An empty path means no small 8 MB volume could be made here, and the case is skipped
        // with the reason.
        vk::test::SmallDisk disk(8 << 20);
        if (disk.path().empty()) {
            GTEST_SKIP() << disk.why();
        }
        const fs::path folder = disk / "data";
        bool filled = false;
        try {
            // The callback fills the disk once, at the step the case names, so the writes after it
            // fail for lack of space.
            vk::test::prepare(image, folder, [&](double, const std::string& text) {
                if (!filled && text == c.fillAt) {
                    vk::test::fill_disk(disk / "enchimento");
                    filled = true;
                }
            });
            ADD_FAILURE() << "no error; " << c.fillAt;
        } catch (const vk::disc::RuntimeDataError& e) {
            EXPECT_TRUE(vk::test::is_disk_full(e.code)) << c.fillAt << ": " << e.what();
            const std::string what = e.what();
            const std::string ending = " (" + vk::describe_error(e.code) + ")";
            if (c.exact) {
                EXPECT_EQ(what, c.message + vk::path_to_utf8(folder) + ending) << c.fillAt;
            } else {
                // Files are written side by side: which one meets the full disk first
                // depends on the writers' pace.
                EXPECT_EQ(what.rfind(c.message + vk::path_to_utf8(folder / "disc"), 0), 0u) << what;
                // std::min keeps substr from throwing when the message is shorter than the
                // expected ending.
                EXPECT_EQ(what.substr(what.size() - std::min(what.size(), ending.size())), ending)
                    << what;
            }
        }
        EXPECT_TRUE(filled) << c.fillAt;
        EXPECT_FALSE(fs::exists(folder / "disc.manifest")) << c.fillAt;
    }
}

TEST(SafeRelativePath, Table) {
    const struct {
        const char* path;
        bool safe;
    } cases[] = {
        {"A/B.BIN", true},      {"COM10", true},   {"console/auxil.bin", true},
        {"a..b", true},         {"", false},       {"/abs", false},
        {"a\\b", false},        {"C:x", false},    {"a//b", false},
        {"a/./b", false},       {"a/../b", false}, {"..", false},
        {"dir/aux.txt", false}, {"COM1", false},   {"x/lpt9.dat", false},
        {"NUL", false},         {"a/", true},      {"con.a.b", false},
    };
    // Rejected are the empty path, absolute paths, backslashes, drive-like colons, empty, "." or
    // ".." segments, and device names such as CON, AUX, NUL, COM1 or lpt9 in any case or with any
    // extension. Accepted are COM10, names that merely begin with a device name such as console or
    // auxil, ".." inside a name, and a trailing slash.
    for (const auto& c : cases) {
        EXPECT_EQ(vk::disc::is_safe_relative_path(c.path), c.safe) << c.path;
    }
}

TEST(PrepareHelpers, SmallFunctions) {
    // Byte counts round up to whole 2048-byte sectors: 2049 bytes need 2.
    EXPECT_EQ(vk::disc::sectors_for_bytes(0), 0u);
    EXPECT_EQ(vk::disc::sectors_for_bytes(1), 1u);
    EXPECT_EQ(vk::disc::sectors_for_bytes(2048), 1u);
    EXPECT_EQ(vk::disc::sectors_for_bytes(2049), 2u);
    EXPECT_EQ(vk::disc::sectors_for_bytes(0xFFFFFFFF), 0x200000u); // no wrap to 0
    // Only ASCII letters are lowered; the byte 0xC9 passes through unchanged.
    EXPECT_EQ(vk::disc::to_lower_ascii("AbC-\xC9"), "abc-\xC9");
    EXPECT_EQ(vk::disc::hash_bytes(reinterpret_cast<const uint8_t*>("abc"), 3),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    vk::test::TempDir dir;
    // A missing file hashes like an empty one instead of failing.
    EXPECT_EQ(vk::disc::hash_file(dir / "missing"), vk::disc::hash_bytes(nullptr, 0));
    std::atomic<bool> flag{false};
    // A null flag and an unset flag both return; only a set flag throws, with the message
    // "cancelado".
    vk::disc::throw_if_cancelled(nullptr);
    vk::disc::throw_if_cancelled(&flag);
    flag = true;
    EXPECT_EQ(error_of([&] { vk::disc::throw_if_cancelled(&flag); }), "cancelado");
}

} // namespace
