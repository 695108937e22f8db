#include "foundation/file_util.h"

#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <thread>

namespace vk {
namespace {

namespace fs = std::filesystem;

TEST(FileUtilTest, ExeDirHoldsTheRunningProgram) {
    const fs::path dir = exe_dir();
    EXPECT_TRUE(dir.is_absolute());
    EXPECT_TRUE(fs::is_directory(dir));
}

TEST(FileUtilTest, RelativeTo) {
    struct Case {
        fs::path p;
        fs::path base;
        fs::path expected;
    };
    const Case cases[] = {
        {"/out/Varnok/data", "/out/Varnok", "data"},
        {"/out/Varnok", "/out/Varnok", "."},
        {"/out/other", "/out/Varnok", "../other"},
        // The long-path prefix on both sides is dropped; on one side only, the two
        // paths have nothing in common.
        {"\\\\?\\C:\\a\\b", "\\\\?\\C:\\a", fs::path("C:\\a\\b").lexically_relative("C:\\a")},
        {"\\\\?\\C:\\a\\b", "C:\\a", fs::path("\\\\?\\C:\\a\\b").lexically_relative("C:\\a")},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(relative_to(c.p, c.base), c.expected) << c.p << " from " << c.base;
    }
}

TEST(FileUtilTest, RandomHexToken) {
    const std::string a = random_hex_token();
    const std::string b = random_hex_token();
    for (const std::string& token : {a, b}) {
        ASSERT_EQ(token.size(), 16u);
        EXPECT_EQ(token.find_first_not_of("0123456789abcdef"), std::string::npos) << token;
    }
    EXPECT_NE(a, b);
}

TEST(FileUtilTest, ReadTextTrimmed) {
    test::TempDir dir;
    EXPECT_EQ(read_text_trimmed(dir / "missing"), "");
    test::write_file(dir / "word", "  v1.006\r\n  \n");
    EXPECT_EQ(read_text_trimmed(dir / "word"), "  v1.006");
    test::write_file(dir / "blank", " \r\n \n");
    EXPECT_EQ(read_text_trimmed(dir / "blank"), "");
}

TEST(FileUtilTest, CopyEntryCreatesMissingFolders) {
    test::TempDir dir;
    test::write_file(dir / "src.txt", "abc");
    copy_entry(dir / "src.txt", dir / "new" / "deep" / "dst.txt");
    EXPECT_EQ(test::read_file(dir / "new" / "deep" / "dst.txt"), "abc");

    test::write_file(dir / "tree" / "a" / "b.txt", "b");
    test::write_file(dir / "tree" / "c.txt", "c");
    copy_entry(dir / "tree", dir / "copy");
    EXPECT_EQ(test::read_file(dir / "copy" / "a" / "b.txt"), "b");
    EXPECT_EQ(test::read_file(dir / "copy" / "c.txt"), "c");

    // A missing source is not an error.
    EXPECT_NO_THROW(copy_entry(dir / "missing", dir / "nowhere"));
    EXPECT_FALSE(fs::exists(dir / "nowhere"));
}

TEST(FileUtilTest, CopyEntryKeepsANewerTarget) {
    test::TempDir dir;
    test::write_file(dir / "src.txt", "old");
    test::write_file(dir / "dst.txt", "newer");
    fs::last_write_time(dir / "dst.txt",
                        fs::last_write_time(dir / "src.txt") + std::chrono::hours(1));
    copy_entry(dir / "src.txt", dir / "dst.txt");
    EXPECT_EQ(test::read_file(dir / "dst.txt"), "newer");

    fs::last_write_time(dir / "src.txt",
                        fs::last_write_time(dir / "dst.txt") + std::chrono::hours(1));
    copy_entry(dir / "src.txt", dir / "dst.txt");
    EXPECT_EQ(test::read_file(dir / "dst.txt"), "old");
}

TEST(FileUtilTest, CopyEntryFailureNamesTheOperation) {
    test::TempDir dir;
    test::write_file(dir / "src.txt", "abc");
    test::write_file(dir / "blocker", "a file where a folder must go");
    try {
        copy_entry(dir / "src.txt", dir / "blocker" / "dst.txt");
        FAIL() << "no exception";
    } catch (const fs::filesystem_error& e) {
        EXPECT_TRUE(e.code()) << e.what();
        EXPECT_NE(e.path1().string().find("blocker"), std::string::npos) << e.what();
    }
}

} // namespace
} // namespace vk
