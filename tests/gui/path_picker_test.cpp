/*
 * Checks how the path picker chooses the folder a dialog opens in. The tests expect
 * picker_start_folder to walk up from the current path to the nearest existing plain folder, and
 * to use the whenEmpty fallback only when the current path is empty. SetUp builds
 * jogos/varnok/disco1.cdi under a fresh TempDir for every test. is_plain_directory decides what
 * counts as a folder, and symbolic links and mount points are expected not to count.
 * is_plain_directory_entry runs that same decision on raw attribute and tag values, so it can be
 * tested on any target.
 */
#include "gui/path_picker.h"

#include "tests/support/platform.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

namespace vk::ui {
namespace {

namespace fs = std::filesystem;
using vk::test::TempDir;

class PathPickerTest : public ::testing::Test {
  protected:
    // Runs before each test, so every case starts from the same tree: one folder two levels down
    // that holds one file.
    void SetUp() override {
        fs::create_directories(dir / "jogos" / "varnok");
        vk::test::write_file(dir / "jogos" / "varnok" / "disco1.cdi", "x");
    }
    TempDir dir;
};

TEST_F(PathPickerTest, StartsAtTheNearestExistingFolder) {
    const fs::path jogos = dir / "jogos";
    const fs::path varnok = jogos / "varnok";
    const fs::path fallback = dir / "programa";
    fs::create_directories(fallback);
    struct Case {
        fs::path current;
        bool folderMode;
        fs::path expected;
        // Defaults to an empty path, so most rows give no fallback at all.
        fs::path whenEmpty = {};
    };
    // Worked row: varnok/gone/deeper/disco1.cdi, then gone/deeper, then gone are all missing, so
    // the walk stops at varnok. In folder mode, a file in the path is passed over in the same way.
    const Case cases[] = {
        {varnok / "disco1.cdi", false, varnok},
        {varnok, true, varnok},
        {varnok, false, jogos}, // file mode starts at the parent
        {varnok / "gone" / "deeper" / "disco1.cdi", false, varnok},
        {jogos / "gone" / "Varnok", true, jogos},
        // A file where a folder is expected is not a folder: go on up.
        {varnok / "disco1.cdi", true, varnok},
        {varnok / "disco1.cdi" / "x.cdi", false, varnok},
        {{}, true, fallback, fallback},
        {{}, false, fallback, fallback}, // the fallback is a folder in either mode
        {{}, true, fallback, fallback / "missing" / "too"},
        {varnok, true, varnok, fallback}, // the fallback only serves an empty path
    };
    for (const Case& c : cases) {
        // The streamed text names the row and its mode, since the loop alone would not show which
        // case failed.
        EXPECT_EQ(picker_start_folder(c.current, c.folderMode, c.whenEmpty), c.expected)
            << c.current << (c.folderMode ? " (folder)" : " (file)");
    }
}

// A relative path is not resolved against the working directory. With no existing ancestor and no
// fallback, the expected result is empty.
TEST_F(PathPickerTest, EmptyOrRelativePathsEndEmpty) {
    EXPECT_EQ(picker_start_folder({}, true, {}), fs::path());
    EXPECT_EQ(picker_start_folder("disco1.cdi", false, {}), fs::path());
    EXPECT_EQ(picker_start_folder("no-such-folder/disco1.cdi", false, {}), fs::path());
}

TEST_F(PathPickerTest, StopsAtTheRootWhenNothingAboveExists) {
    // The root of the temporary folder surely exists on this host, so it is where the walk must
    // end.
    const fs::path root = dir.path().root_path();
    const fs::path reached =
        picker_start_folder(root / "no-such-folder-vk" / "a" / "b.cdi", false, {});
    EXPECT_EQ(reached, root);
}

TEST_F(PathPickerTest, SymbolicLinkToAFolderDoesNotCount) {
    std::error_code ec;
    // The error_code overload reports failure instead of throwing, so hosts that forbid links can
    // skip the test.
    fs::create_directory_symlink(dir / "jogos" / "varnok", dir / "jogos" / "atalho", ec);
    if (ec) {
        GTEST_SKIP() << "cannot make a symbolic link here: " << ec.message();
    }
    EXPECT_FALSE(is_plain_directory(dir / "jogos" / "atalho"));
    EXPECT_TRUE(is_plain_directory(dir / "jogos" / "varnok"));
    // The link resolves to a real folder, yet the walk passes over it and lands on jogos in both
    // modes.
    EXPECT_EQ(picker_start_folder(dir / "jogos" / "atalho" / "disco1.cdi", false, {}),
              dir / "jogos");
    EXPECT_EQ(picker_start_folder(dir / "jogos" / "atalho", true, {}), dir / "jogos");
}

TEST_F(PathPickerTest, MountPointDoesNotCount) {
    if (vk::test::kWindows || !fs::is_directory("/proc")) {
        GTEST_SKIP() << "needs the host's /proc file system, a mount point of its own";
    }
    EXPECT_FALSE(is_plain_directory("/proc"));
    // /proc/no-such-entry is missing and /proc is a mount point, so the walk is expected to stop
    // at the root.
    EXPECT_EQ(picker_start_folder("/proc/no-such-entry/disco1.cdi", false, {}), fs::path("/"));
}

TEST_F(PathPickerTest, PlainDirectoryIsAFolderThatExists) {
    EXPECT_TRUE(is_plain_directory(dir.path()));
    EXPECT_FALSE(is_plain_directory(dir / "jogos" / "varnok" / "disco1.cdi"));
    EXPECT_FALSE(is_plain_directory(dir / "nothing"));
    // An empty path is not a folder, so the walk can never end on it.
    EXPECT_FALSE(is_plain_directory({}));
}

// Windows' values: the decision is the same function on every target.
TEST(PlainDirectoryTest, OnlySymbolicLinksAndMountPointsDisqualifyAFolder) {
    // Attribute bits passed as the first argument; the tags in the table are passed raw as the
    // second.
    constexpr std::uint32_t kDirectory = 0x10;
    constexpr std::uint32_t kReparse = 0x400;
    constexpr std::uint32_t kReadOnly = 0x1;
    constexpr std::uint32_t kArchive = 0x20;
    constexpr std::uint32_t kRecallOnDataAccess = 0x400000;
    struct Case {
        const char* what;
        std::uint32_t attributes;
        std::uint32_t tag;
        bool plain;
    };
    // A folder stops being plain only with the reparse bit and certain tags. The same tag without
    // that bit is ignored, and the cloud-files and deduplication rows stay plain. Anything without
    // the directory bit, or attributes that could not be read, is never plain.
    const Case cases[] = {
        {"a plain folder", kDirectory, 0, true},
        {"a read-only folder", kDirectory | kReadOnly, 0, true},
        {"a tag without the reparse attribute is not looked at", kDirectory, 0xA000000C, true},
        {"a symbolic link to a folder", kDirectory | kReparse, 0xA000000C, false},
        {"a junction or mounted volume", kDirectory | kReparse, 0xA0000003, false},
        {"a folder of a cloud sync client", kDirectory | kReparse | kRecallOnDataAccess, 0x9000001A,
         true},
        {"another cloud-files tag", kDirectory | kReparse, 0x9000601A, true},
        {"a deduplicated folder", kDirectory | kReparse, 0x80000013, true},
        {"a file", kArchive, 0, false},
        {"a file that is a symbolic link", kArchive | kReparse, 0xA000000C, false},
        {"attributes that could not be read", 0xFFFFFFFF, 0, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(is_plain_directory_entry(c.attributes, c.tag), c.plain) << c.what;
    }
}

} // namespace
} // namespace vk::ui
