// Discs mastered by genisoimage through mkdisc, read by our reader on both targets.
#include "disc/iso9660.h"
#include "disc/runtime_data.h"
#include "disc/runtime_reader.h"
#include "foundation/text.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;

// Turns the build-time fixture directory, given as UTF-8 text, into a path; every test below reads
// its CDIs and reference files relative to it.
fs::path fixtures() {
    return vk::path_from_utf8(VK_DISC_FIXTURE_DIR);
}

// One mastered fixture: its file stem, the version name the image must report, and whether the
// prepared manifest must mark the boot executable as scrambled.
struct Disc {
    const char* name;
    const char* version;
    bool scrambled;
};

// Three CDI versions and the 2048, 2336 and 2352 sector sizes are covered, with scrambled and
// unscrambled boot executables both present.
const Disc kDiscs[] = {{"d2_2048_plain", "CDI v2", false},
                       {"d3_2336_scrambled", "CDI v3", true},
                       {"d35_2352_scrambled", "CDI v3.5", true},
                       {"d35_2352_mode1", "CDI v3.5", false}};

// gtest prints parameters through this overload, so a failure names the fixture instead of dumping
// the struct's bytes.
void PrintTo(const Disc& disc, std::ostream* os) {
    *os << disc.name;
}

class MkdiscImage : public ::testing::TestWithParam<Disc> {
  protected:
    // The fixtures come from a separate host build; without boot.bin the whole suite is skipped
    // instead of failing.
    void SetUp() override {
        if (!fs::exists(fixtures() / "boot.bin")) {
            GTEST_SKIP() << "no test discs in " << VK_DISC_FIXTURE_DIR
                         << " (the host build's mkdisc makes them; VK_HOST_BUILD unset?)";
        }
    }
};

std::string read_all(const fs::path& path) {
    return vk::test::read_file(path);
}

// One fixture end to end: header version, data track start, descriptor at start + 16, listing, a
// byte-compared read, then preparation into a temporary folder and both verifiers.
TEST_P(MkdiscImage, ListsReadsPreparesAndVerifies) {
    const Disc disc = GetParam();
    vk::CdiImage image(fixtures() / (std::string(disc.name) + ".cdi"));
    EXPECT_EQ(image.versionName(), disc.version);
    const vk::CdiTrack& track = image.dataTrack();
    EXPECT_EQ(track.startLba, 11702u);
    vk::Iso9660 iso(image, track.startLba + 16);
    EXPECT_EQ(iso.volumeId(), "VARNOK_TEST");

    std::vector<std::string> paths;
    // Folders get a trailing slash so EMPTYDIR/ and MOVIES/ are told apart from files; the list is
    // sorted before comparing, so walk order is not checked here.
    for (const vk::IsoEntry& e : iso.entries()) {
        paths.push_back(e.path + (e.isDir ? "/" : ""));
    }
    const std::vector<std::string> expected = {
        "1ST_READ.BIN", "EMPTY.DAT",           "EMPTYDIR/",        "MOVIES/",
        "MOVIES/DEEP/", "MOVIES/DEEP/ODD.BIN", "MOVIES/INTRO.4XM", "README.TXT"};
    std::vector<std::string> sorted = paths;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, expected);

    const std::string odd = read_all(fixtures() / "files/MOVIES/DEEP/ODD.BIN");
    // The lookup path is lower case, so this also checks that find ignores letter case; the
    // dereference assumes the entry is found.
    const std::vector<uint8_t> got = iso.readAll(*iso.find("movies/deep/odd.bin"));
    EXPECT_EQ(std::string(got.begin(), got.end()), odd);

    // Identification against a table that knows the plain boot executable.
    const std::string boot = read_all(fixtures() / "boot.bin");
    const std::string digest =
        vk::disc::hash_bytes(reinterpret_cast<const uint8_t*>(boot.data()), boot.size());
    // A one-row identification table built from the fixture's own boot.bin, so its size and digest
    // match and preparation must report this row's version name.
    const vk::disc::KnownBootExecutable table[] = {
        {"varnok_v1006_a", "QZ-8827316", "V1.006", boot.size(), digest.c_str()}};
    vk::test::TempDir dir;
    const vk::disc::PrepareResult r =
        vk::disc::detail::prepare_runtime_data(image, dir / "data", {}, nullptr, table);
    EXPECT_EQ(r.version, "varnok_v1006_a");
    // Five files: the eight listed paths minus the three folders.
    EXPECT_EQ(r.fileCount, 5u);
    const vk::disc::DiscManifest m = vk::disc::load_manifest(dir / "data");
    EXPECT_EQ(m.scrambled, disc.scrambled);
    EXPECT_EQ(m.bootHash, digest);
    EXPECT_EQ(m.tracks.size(), image.tracks().size());
    EXPECT_EQ(read_all(dir / "data/disc/MOVIES/INTRO.4XM"),
              read_all(fixtures() / "files/MOVIES/INTRO.4XM"));
    // The extracted boot executable equals the plain boot.bin exactly when the disc is not
    // scrambled, so for scrambled discs the two must differ.
    EXPECT_EQ(read_all(dir / "data/disc/1ST_READ.BIN") == boot, !disc.scrambled);

    // Both verifiers report success as an empty string: the first compares the prepared folder
    // with the image, the second checks the folder alone.
    EXPECT_EQ(vk::disc::verify_against_image(image, dir / "data", {}, nullptr), "");
    EXPECT_EQ(vk::disc::verify_runtime_data(dir / "data", {}), "");
}

// The fixture stem becomes the test name suffix, so stems must stay letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Discs, MkdiscImage, ::testing::ValuesIn(kDiscs),
                         [](const auto& info) { return std::string(info.param.name); });

// Data/data discs: both sessions hold a data track, and the file system of the second
// (with IP.BIN at its start) names files whose extents lie in the first.
struct DataDataDisc {
    const char* name;
    uint32_t sectorSize;
    uint32_t mode;
    bool scrambled;
};

// Five sector size and mode pairs for two-session discs; `scrambled` marks which ones must prepare
// a scrambled boot executable.
const DataDataDisc kDataDataDiscs[] = {{"dd_2048_mode1", 2048, 1, false},
                                       {"dd_2048_mode2", 2048, 2, true},
                                       {"dd_2336_mode2", 2336, 2, false},
                                       {"dd_2352_mode1", 2352, 1, false},
                                       {"dd_2352_mode2", 2352, 2, true}};

void PrintTo(const DataDataDisc& disc, std::ostream* os) {
    *os << disc.name;
}

class DataDataImage : public ::testing::TestWithParam<DataDataDisc> {
  protected:
    void SetUp() override {
        // The "first" folder holds the reference files of the first session, so its presence shows
        // the data/data fixtures were made.
        if (!fs::exists(fixtures() / "first")) {
            GTEST_SKIP() << "no data/data test discs in " << VK_DISC_FIXTURE_DIR
                         << " (the host build's mkdisc makes them; VK_HOST_BUILD unset?)";
        }
    }
};

TEST_P(DataDataImage, FilesOfTheFirstSessionArePreparedVerifiedAndExtracted) {
    const DataDataDisc disc = GetParam();
    vk::CdiImage image(fixtures() / (std::string(disc.name) + ".cdi"));
    ASSERT_EQ(image.tracks().size(), 2u);
    const vk::CdiTrack& first = image.tracks()[0];
    const vk::CdiTrack& last = image.tracks()[1];
    for (const vk::CdiTrack* t : {&first, &last}) {
        EXPECT_EQ(t->mode, disc.mode);
        EXPECT_EQ(t->sectorSize, disc.sectorSize);
    }
    EXPECT_EQ(first.session, 1u);
    EXPECT_EQ(last.session, 2u);
    // The file system is read from the last track, in session 2, even though session 1 also holds
    // data.
    EXPECT_EQ(&image.dataTrack(), &last);

    // Which files the second session's file system places in the first track.
    vk::Iso9660 iso(image, last.startLba + 16);
    std::vector<std::string> inFirst, inLast;
    for (const vk::IsoEntry& e : iso.entries()) {
        // Empty files are skipped because their extent need not lie in any track; each other file
        // is sorted by whether its extent starts before the second track, and trackFor must agree
        // with that split.
        if (!e.isDir && e.size > 0) {
            (e.lba < last.startLba ? inFirst : inLast).push_back(e.path);
            EXPECT_EQ(&image.trackFor(e.lba), e.lba < last.startLba ? &first : &last) << e.path;
        }
    }
    std::sort(inFirst.begin(), inFirst.end());
    EXPECT_EQ(inFirst, (std::vector<std::string>{"BIG.DAT", "MOVIES/OPENING.4XM"}));
    EXPECT_FALSE(inLast.empty());

    const std::string boot = read_all(fixtures() / "boot.bin");
    const std::string digest =
        vk::disc::hash_bytes(reinterpret_cast<const uint8_t*>(boot.data()), boot.size());
    const vk::disc::KnownBootExecutable table[] = {
        {"varnok_v1006_a", "QZ-8827316", "V1.006", boot.size(), digest.c_str()}};
    vk::test::TempDir dir;
    const fs::path data = dir / "data";
    const vk::disc::PrepareResult r =
        vk::disc::detail::prepare_runtime_data(image, data, {}, nullptr, table);
    EXPECT_EQ(r.version, "varnok_v1006_a");
    // Eight files: the seven byte-compared below plus 1ST_READ.BIN.
    EXPECT_EQ(r.fileCount, 8u);
    const vk::disc::DiscManifest m = vk::disc::load_manifest(data);
    EXPECT_EQ(m.scrambled, disc.scrambled);
    ASSERT_EQ(m.tracks.size(), 2u);
    EXPECT_TRUE(m.tracks[0].isData && m.tracks[1].isData);

    // Byte for byte, the files of both sessions.
    for (const char* path :
         {"first/MOVIES/OPENING.4XM", "first/BIG.DAT", "first/EMPTY1.DAT", "files/MOVIES/INTRO.4XM",
          "files/MOVIES/DEEP/ODD.BIN", "files/EMPTY.DAT", "files/README.TXT"}) {
        // Drops the reference folder prefix, e.g. "first/BIG.DAT" becomes "BIG.DAT", because both
        // sessions' files land together under data/disc.
        const std::string relative = std::string(path).substr(std::string(path).find('/') + 1);
        EXPECT_EQ(read_all(data / "disc" / vk::path_from_utf8(relative)),
                  read_all(fixtures() / vk::path_from_utf8(path)))
            << path;
    }
    EXPECT_EQ(read_all(data / "disc/1ST_READ.BIN") == boot, !disc.scrambled);

    EXPECT_EQ(vk::disc::verify_against_image(image, data, {}, nullptr), "");
    EXPECT_EQ(vk::disc::verify_runtime_data(data, {}), "");
}

INSTANTIATE_TEST_SUITE_P(Discs, DataDataImage, ::testing::ValuesIn(kDataDataDiscs),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
