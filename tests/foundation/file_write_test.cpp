#include "foundation/file_write.h"

#include "tests/foundation/small_disk.h"
#include "tests/support/platform.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

namespace vk {
namespace {

namespace fs = std::filesystem;

// Pieces of every size reach the file in order: small ones gathered, large ones (above
// the writer's own buffer) written past it.
TEST(FileWriteTest, OutputFileKeepsThePiecesInOrder) {
    test::TempDir dir;
    const std::vector<std::size_t> sizes[] = {
        {},
        {1},
        {4, 4, 4},
        {100, 300 * 1024, 7},
        {256 * 1024, 256 * 1024 - 1, 1, 2 * 1024 * 1024 + 3},
    };
    for (const auto& pieces : sizes) {
        std::string expected;
        OutputFile out(dir / "f");
        char fill = 'a';
        for (const std::size_t size : pieces) {
            const std::string piece(size, fill++);
            out.write(piece);
            expected += piece;
        }
        EXPECT_FALSE(out.close()) << pieces.size() << " pieces";
        EXPECT_EQ(test::read_file(dir / "f"), expected) << pieces.size() << " pieces";
    }
}

TEST(FileWriteTest, WriteFileTruncatesAnOlderLongerFile) {
    test::TempDir dir;
    test::write_file(dir / "f", "a much longer old content");
    EXPECT_FALSE(write_file(dir / "f", "new"));
    EXPECT_EQ(test::read_file(dir / "f"), "new");
}

TEST(FileWriteTest, ReplaceFileContentsReplacesAndLeavesNoTemporaryFile) {
    test::TempDir dir;
    EXPECT_FALSE(replace_file_contents(dir / "catalogue", "first"));
    EXPECT_EQ(test::read_file(dir / "catalogue"), "first");
    EXPECT_FALSE(replace_file_contents(dir / "catalogue", "second"));
    EXPECT_EQ(test::read_file(dir / "catalogue"), "second");
    EXPECT_EQ(temporary_beside(dir / "catalogue"), dir / "catalogue.tmp");
    EXPECT_FALSE(fs::exists(dir / "catalogue.tmp"));
}

// A file that cannot be created reports the system's error; nothing is written, and a
// writer that never opened drops its writes and reports the same failure on close.
TEST(FileWriteTest, AFileThatCannotBeCreatedReportsTheSystemsError) {
    test::TempDir dir;
    const fs::path missing = dir / "no-such-folder" / "f";
    OutputFile out(missing);
    EXPECT_TRUE(out.error());
    EXPECT_FALSE(out.isOpen());
    out.write("bytes");
    EXPECT_EQ(out.close(), out.error());
    EXPECT_TRUE(write_file(missing, "x"));
    EXPECT_TRUE(replace_file_contents(missing, "x"));
    EXPECT_FALSE(fs::exists(dir / "no-such-folder"));

    // A folder where the file would go: the rename that replaces it fails, and the
    // temporary file goes.
    fs::create_directories(dir / "taken" / "inside");
    EXPECT_TRUE(replace_file_contents(dir / "taken", "x"));
    EXPECT_TRUE(fs::is_directory(dir / "taken" / "inside"));
    EXPECT_FALSE(fs::exists(dir / "taken.tmp"));
}

// A full disk: the writer's error says so, the earlier file keeps its content and no
// temporary file stays behind, whether the disk fills at the first byte or part-way.
TEST(FileWriteTest, AFullDiskIsReportedAndTheEarlierFileKept) {
    test::SmallDisk disk(1024 * 1024);
    if (disk.path().empty()) {
        GTEST_SKIP() << disk.why();
    }
    test::write_file(disk / "catalogue", "old catalogue");
    const std::uint64_t filled = test::fill_disk(disk / "filler");
    ASSERT_GT(filled, 0u);
    for (const std::size_t leftFree : {std::size_t(0), std::size_t(64 * 1024)}) {
        if (leftFree > 0) {
            fs::resize_file(disk / "filler", filled - leftFree);
        }
        const std::string big(512 * 1024, 'x');
        const std::error_code replaced = replace_file_contents(disk / "catalogue", big);
        EXPECT_TRUE(test::is_disk_full(replaced)) << leftFree << ": " << replaced.message();
        EXPECT_EQ(test::read_file(disk / "catalogue"), "old catalogue") << leftFree;
        EXPECT_FALSE(fs::exists(disk / "catalogue.tmp")) << leftFree;

        OutputFile out(disk / "stream");
        for (int k = 0; k < 64; ++k) {
            out.write(std::string(16 * 1024, 'y'));
        }
        EXPECT_TRUE(test::is_disk_full(out.close())) << leftFree;
        fs::remove(disk / "stream");
    }
}

// The cheap full device of the host: a temporary name that leads to /dev/full.
TEST(FileWriteTest, ATemporaryFileOnAFullDeviceFailsAndGoes) {
    if (test::kWindows || !fs::exists("/dev/full")) {
        GTEST_SKIP() << "/dev/full is a device of the Linux host";
    }
    test::TempDir dir;
    test::write_file(dir / "catalogue", "old catalogue");
    fs::create_symlink("/dev/full", dir / "catalogue.tmp");
    const std::error_code ec = replace_file_contents(dir / "catalogue", "new catalogue");
    EXPECT_TRUE(test::is_disk_full(ec)) << ec.message();
    EXPECT_EQ(test::read_file(dir / "catalogue"), "old catalogue");
    EXPECT_FALSE(fs::exists(fs::symlink_status(dir / "catalogue.tmp")));
}

} // namespace
} // namespace vk
