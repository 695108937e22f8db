// Independent readers against ours on the same discs: iat turns the CDI into the data
// track's ISO9660 image, and libcdio's iso-info and iso-read list and read it. Host only.
#include "disc/iso9660.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

namespace {

namespace fs = std::filesystem;

// Fixture directory from the VK_DISC_FIXTURE_DIR macro; each parameter below names a .cdi file in
// it.
const fs::path kFixtures = VK_DISC_FIXTURE_DIR;

int run(const std::string& command) {
    // Discards both output streams and returns std::system's raw status, so callers treat only 0
    // as success.
    return std::system((command + " >/dev/null 2>&1").c_str());
}

std::string lower(std::string s) {
    for (char& c : s) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return s;
}

struct Listed {
    uint32_t lsn = 0;
    uint64_t size = 0;
    bool isDir = false;
};

// iso-info -l prints "/dir/:" headers and "  d [LSN  11725]      2048 <date>  name" lines.
std::map<std::string, Listed> parse_listing(const std::string& text) {
    std::map<std::string, Listed> out;
    std::istringstream in(text);
    std::string line, folder;
    while (std::getline(in, line)) {
        if (!line.empty() && line[0] == '/' && line.back() == ':') {
            folder = line.substr(1, line.size() - 2); // "" or "sub/"
            continue;
        }
        const size_t lsn = line.find("[LSN");
        if (lsn == std::string::npos) {
            continue;
        }
        Listed l;
        // A 'd' anywhere before the bracket marks a directory.
        l.isDir = line.find('d') < lsn;
        std::istringstream fields(line.substr(lsn + 4));
        std::string closing;
        // From "[LSN  11725]      2048": the first >> stops at ']' with 11725, the second takes
        // "]", and the third reads 2048.
        fields >> l.lsn >> closing >> l.size;
        const std::string name = line.substr(line.rfind(' ') + 1);
        // Dot entries are skipped so the map's size can be compared with our entry count.
        if (name != "." && name != "..") {
            out[folder + name] = l;
        }
    }
    return out;
}

class CrossCheck : public ::testing::TestWithParam<const char*> {};

TEST_P(CrossCheck, IatAndLibcdioSeeWhatWeSee) {
    if (run("command -v iat") != 0 || run("command -v iso-info") != 0) {
        GTEST_SKIP() << "iat or iso-info missing (scripts/deps installs them)";
    }
    vk::test::TempDir dir;
    const fs::path cdi = kFixtures / (std::string(GetParam()) + ".cdi");
    ASSERT_EQ(run("iat '" + cdi.string() + "' '" + (dir / "track.iso").string() + "'"), 0);

    vk::CdiImage image(cdi);
    const uint32_t start = image.dataTrack().startLba;
    // The file system was mastered at the track's start LBA, so its addresses are
    // absolute: put the track there, with a copy of its descriptors at sector 16.
    {
        const std::string track = vk::test::read_file(dir / "track.iso");
        // At least 32 sectors are needed, since that many are copied to the front.
        ASSERT_GE(track.size(), 32u * 2048);
        std::ofstream abs(dir / "abs.iso", std::ios::binary);
        abs.write(track.data(), 32 * 2048);
        // Seeking past the 32 copied sectors leaves zeros up to the track's start LBA.
        abs.seekp(std::streamoff(start) * 2048);
        abs.write(track.data(), static_cast<std::streamsize>(track.size()));
    }
    const std::string abs = (dir / "abs.iso").string();
    // Redirected to a file rather than through run, which discards output.
    ASSERT_EQ(std::system(("iso-info -i '" + abs + "' -l > '" + (dir / "list.txt").string() +
                           "' 2>/dev/null")
                              .c_str()),
              0);
    const std::map<std::string, Listed> theirs =
        parse_listing(vk::test::read_file(dir / "list.txt"));

    // The primary volume descriptor sits at sector 16 of the data track.
    vk::Iso9660 iso(image, start + 16);
    ASSERT_EQ(theirs.size(), iso.entries().size());
    for (const vk::IsoEntry& e : iso.entries()) {
        // Our path is lower-cased for the lookup, so the other tool's listing is expected in lower
        // case.
        const auto it = theirs.find(lower(e.path));
        ASSERT_NE(it, theirs.end()) << e.path;
        EXPECT_EQ(it->second.lsn, e.lba) << e.path;
        EXPECT_EQ(it->second.isDir, e.isDir) << e.path;
        if (e.isDir) {
            continue;
        }
        EXPECT_EQ(it->second.size, e.size) << e.path;
        const fs::path out = dir / "out.bin";
        ASSERT_EQ(
            run("iso-read -i '" + abs + "' -e '/" + lower(e.path) + "' -o '" + out.string() + "'"),
            0)
            << e.path;
        // Whole-file contents must match byte for byte.
        const std::vector<uint8_t> ours = iso.readAll(e);
        EXPECT_EQ(vk::test::read_file(out), std::string(ours.begin(), ours.end())) << e.path;
    }
}

INSTANTIATE_TEST_SUITE_P(Discs, CrossCheck,
                         ::testing::Values("d2_2048_plain", "d3_2336_scrambled",
                                           "d35_2352_scrambled", "d35_2352_mode1"));

} // namespace
