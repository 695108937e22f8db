/*
 * Checks the file helpers: locating the running program, relative paths, random tokens and reading
 * trimmed text. It also covers copy_entry and copy_new_file with their rules on write times,
 * links, failures and full disks, and remove_tree. Tests that need folder links skip where none
 * can be made, and the full-disk test skips where no small disk can be set up.
 */
#include "foundation/file_util.h"

#include "tests/foundation/small_disk.h"
#include "tests/support/folder_link.h"
#include "tests/support/platform.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace vk {
namespace {

namespace fs = std::filesystem;

// exe_dir must return an absolute path that exists as a folder.
TEST(FileUtilTest, ExeDirHoldsTheRunningProgram) {
    const fs::path dir = exe_dir();
    EXPECT_TRUE(dir.is_absolute());
    EXPECT_TRUE(fs::is_directory(dir));
}

// Expected values for the long-path cases come from lexically_relative itself, so each case holds
// on any platform.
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

// Each token is 16 lowercase hex characters, and two calls in a row must differ.
TEST(FileUtilTest, RandomHexToken) {
    const std::string a = random_hex_token();
    const std::string b = random_hex_token();
    for (const std::string& token : {a, b}) {
        ASSERT_EQ(token.size(), 16u);
        EXPECT_EQ(token.find_first_not_of("0123456789abcdef"), std::string::npos) << token;
    }
    EXPECT_NE(a, b);
}

// Only trailing whitespace and line ends go: leading spaces stay, and a missing file or
// whitespace-only text gives an empty string.
TEST(FileUtilTest, ReadTextTrimmed) {
    test::TempDir dir;
    EXPECT_EQ(read_text_trimmed(dir / "missing"), "");
    test::write_file(dir / "word", "  v1.006\r\n  \n");
    EXPECT_EQ(read_text_trimmed(dir / "word"), "  v1.006");
    test::write_file(dir / "blank", " \r\n \n");
    EXPECT_EQ(read_text_trimmed(dir / "blank"), "");
}

// copy_entry takes a file or a folder and creates every missing parent of the target first.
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

// A target is overwritten only by a newer source: an hour-older source leaves "newer" in place,
// and an hour-newer one replaces it.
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

// A kit upgraded after the last copy, with a file dated before that copy was made (v1
// copied today, v2 dated yesterday): the copy keeps its source's time, so v2 is newer
// than what the copy holds and replaces it.
TEST(FileUtilTest, CopyEntryTakesAnUpgradeDatedBeforeTheLastCopy) {
    test::TempDir dir;
    const auto now = fs::file_time_type::clock::now();
    test::write_file(dir / "kit" / "runtime" / "a.h", "v1");
    fs::last_write_time(dir / "kit" / "runtime" / "a.h", now - std::chrono::hours(72));
    copy_entry(dir / "kit", dir / "copy");
    EXPECT_EQ(fs::last_write_time(dir / "copy" / "runtime" / "a.h"),
              fs::last_write_time(dir / "kit" / "runtime" / "a.h"));

    // Removing and rewriting gives a fresh file; backdating it 24 hours puts it after v1's 72
    // hours yet before the copy was made.
    fs::remove(dir / "kit" / "runtime" / "a.h");
    test::write_file(dir / "kit" / "runtime" / "a.h", "v2");
    fs::last_write_time(dir / "kit" / "runtime" / "a.h", now - std::chrono::hours(24));
    copy_entry(dir / "kit", dir / "copy");
    EXPECT_EQ(test::read_file(dir / "copy" / "runtime" / "a.h"), "v2");

    // The same for one file copied on its own.
    test::write_file(dir / "one.txt", "v1");
    fs::last_write_time(dir / "one.txt", now - std::chrono::hours(72));
    copy_entry(dir / "one.txt", dir / "one-copy.txt");
    fs::remove(dir / "one.txt");
    test::write_file(dir / "one.txt", "v2");
    fs::last_write_time(dir / "one.txt", now - std::chrono::hours(24));
    copy_entry(dir / "one.txt", dir / "one-copy.txt");
    EXPECT_EQ(test::read_file(dir / "one-copy.txt"), "v2");
}

// A tree holding a link to a folder outside it, and a link back to itself (a loop).
struct LinkedTree {
    test::TempDir dir;
    fs::path tree = dir / "tree";
    fs::path outside = dir / "outside";
    // False when either link could not be made; tests using the tree then skip.
    bool made = false;

    LinkedTree() {
        test::write_file(tree / "own.txt", "own");
        test::write_file(tree / "sub" / "deep.txt", "deep");
        test::write_file(outside / "secret.txt", "outside");
        // The second link points back at tree, so a copy that followed links would never end.
        made = test::make_folder_link(tree / "saves", outside) &&
               test::make_folder_link(tree / "sub" / "loop", tree);
    }
};

// is_link is true only for the link itself; a plain folder, a file and a missing path all give
// false.
TEST(FileUtilTest, LinksInATreeAreNotFollowed) {
    LinkedTree t;
    if (!t.made) {
        GTEST_SKIP() << test::kNoFolderLink;
    }
    EXPECT_TRUE(is_link(t.tree / "saves"));
    EXPECT_FALSE(is_link(t.tree / "sub"));
    EXPECT_FALSE(is_link(t.tree / "own.txt"));
    EXPECT_FALSE(is_link(t.dir / "missing"));

    // A copy takes the tree's own files and no link: nothing of the outside folder, and
    // the loop ends.
    copy_entry(t.tree, t.dir / "copy");
    EXPECT_EQ(test::read_file(t.dir / "copy" / "own.txt"), "own");
    EXPECT_EQ(test::read_file(t.dir / "copy" / "sub" / "deep.txt"), "deep");
    EXPECT_FALSE(fs::exists(t.dir / "copy" / "saves"));
    EXPECT_FALSE(fs::exists(t.dir / "copy" / "sub" / "loop"));
    // A link given as the source itself is left alone.
    copy_entry(t.tree / "saves", t.dir / "link-copy");
    EXPECT_FALSE(fs::exists(t.dir / "link-copy"));

    // copy_link makes the same link, pointing where the first one points.
    ASSERT_FALSE(copy_link(t.tree / "saves", t.dir / "saves-again"));
    EXPECT_TRUE(is_link(t.dir / "saves-again"));
    EXPECT_EQ(test::read_file(t.dir / "saves-again" / "secret.txt"), "outside");
}

// remove_tree must delete the tree with its links, while the folder a link points to keeps its
// files.
TEST(FileUtilTest, RemoveTreeRemovesLinksNotWhatTheyPointTo) {
    LinkedTree t;
    if (!t.made) {
        GTEST_SKIP() << test::kNoFolderLink;
    }
    std::error_code ec;
    remove_tree(t.tree, ec);
    EXPECT_FALSE(ec) << ec.message();
    // symlink_status is used so that a link left behind would still count as existing.
    EXPECT_FALSE(fs::exists(fs::symlink_status(t.tree)));
    EXPECT_EQ(test::read_file(t.outside / "secret.txt"), "outside");

    // A link on its own goes alone; a missing path is no error.
    ASSERT_TRUE(test::make_folder_link(t.dir / "alone", t.outside));
    remove_tree(t.dir / "alone", ec);
    EXPECT_FALSE(ec) << ec.message();
    EXPECT_FALSE(is_link(t.dir / "alone"));
    EXPECT_EQ(test::read_file(t.outside / "secret.txt"), "outside");
    remove_tree(t.dir / "alone", ec);
    EXPECT_FALSE(ec) << ec.message();
}

// Plain nested folders and a lone file both go with the same call, reporting no error.
TEST(FileUtilTest, RemoveTreeRemovesPlainTreesAndFiles) {
    test::TempDir dir;
    test::write_file(dir / "tree" / "a" / "b" / "c.txt", "c");
    test::write_file(dir / "tree" / "d.txt", "d");
    test::write_file(dir / "file.txt", "f");
    std::error_code ec;
    remove_tree(dir / "tree", ec);
    EXPECT_FALSE(ec) << ec.message();
    EXPECT_FALSE(fs::exists(dir / "tree"));
    remove_tree(dir / "file.txt", ec);
    EXPECT_FALSE(ec) << ec.message();
    EXPECT_FALSE(fs::exists(dir / "file.txt"));
}

// The thrown filesystem_error carries an error code and, as its first path, a path through the
// file that blocks the target's folder.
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

// Adding i / 4096 to i * 7 shifts the pattern in each 4 KiB block, so a block written out of place
// would not compare equal. The copy keeps the write time and, off Windows, the permission bits,
// and an empty source still yields a regular empty file.
TEST(FileUtilTest, CopyNewFileCopiesBytesAndPermissions) {
    test::TempDir dir;
    std::string bytes(3 * 1024 * 1024 + 17, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        bytes[i] = static_cast<char>(i * 7 + i / 4096);
    }
    test::write_file(dir / "game", bytes);
    test::write_file(dir / "empty", "");
    const auto dated = fs::file_time_type::clock::now() - std::chrono::hours(50);
    fs::last_write_time(dir / "game", dated);
    if (!test::kWindows) {
        fs::permissions(dir / "game", fs::perms::owner_all | fs::perms::group_read);
    }
    copy_new_file(dir / "game", dir / "copy");
    copy_new_file(dir / "empty", dir / "empty-copy");
    EXPECT_EQ(test::read_file(dir / "copy"), bytes);
    EXPECT_EQ(fs::last_write_time(dir / "copy"), fs::last_write_time(dir / "game"));
    EXPECT_TRUE(fs::is_regular_file(dir / "empty-copy"));
    EXPECT_EQ(fs::file_size(dir / "empty-copy"), 0u);
    if (!test::kWindows) {
        EXPECT_EQ(fs::status(dir / "copy").permissions(),
                  fs::perms::owner_all | fs::perms::group_read);
    }
}

// Each failure names the file it concerns, with the system's own error.
TEST(FileUtilTest, CopyNewFileNamesTheFileAFailureConcerns) {
    test::TempDir dir;
    test::write_file(dir / "src", "abc");
    test::write_file(dir / "taken", "mine");
    fs::create_directory(dir / "folder");
    struct Case {
        const char* what;
        fs::path from, to;
        bool targetConcerned;
        std::errc error;
    };
    const Case cases[] = {
        {"missing source", dir / "absent", dir / "a", false, std::errc::no_such_file_or_directory},
        {"existing target", dir / "src", dir / "taken", true, std::errc::file_exists},
        {"missing target folder", dir / "src", dir / "absent" / "a", true,
         std::errc::no_such_file_or_directory},
    };
    for (const Case& c : cases) {
        fs::path failed;
        // The error-code form reports the path it concerns through failed; the throwing form puts
        // that path first in the exception and the other one second.
        const std::error_code ec = copy_new_file(c.from, c.to, failed);
        EXPECT_EQ(ec, c.error) << c.what << ": " << ec.message();
        EXPECT_EQ(failed, c.targetConcerned ? c.to : c.from) << c.what;
        try {
            copy_new_file(c.from, c.to);
            ADD_FAILURE() << c.what << ": no exception";
        } catch (const fs::filesystem_error& e) {
            EXPECT_EQ(e.code(), c.error) << c.what;
            EXPECT_EQ(e.path1(), c.targetConcerned ? c.to : c.from) << c.what;
            EXPECT_EQ(e.path2(), c.targetConcerned ? c.from : c.to) << c.what;
        }
    }
    // The existing target keeps its content after both attempts.
    EXPECT_EQ(test::read_file(dir / "taken"), "mine");
    fs::path failed;
    // A folder as source is an error and leaves no target behind.
    EXPECT_TRUE(copy_new_file(dir / "folder", dir / "b", failed)) << "a folder is not a file";
    EXPECT_FALSE(fs::exists(dir / "b"));
}

// The library's copy reports a full disk as "Input/output error" naming the source;
// ours says the disk is full and names the target, and leaves no partial copy.
TEST(FileUtilTest, CopyNewFileReportsAFullDiskAsAFullDisk) {
    // A 1 MiB disk cannot hold the 3 MiB file.
    test::SmallDisk disk(1024 * 1024);
    if (disk.path().empty()) {
        GTEST_SKIP() << disk.why();
    }
    test::TempDir dir;
    test::write_file(dir / "big", std::string(3 * 1024 * 1024, 'x'));
    fs::path failed;
    const std::error_code ec = copy_new_file(dir / "big", disk / "big", failed);
    // is_disk_full accepts the platform's own full-disk code, and the path reported is the target
    // on the small disk.
    EXPECT_TRUE(test::is_disk_full(ec)) << ec.value() << " " << ec.message();
    EXPECT_EQ(failed, disk / "big");
    EXPECT_FALSE(fs::exists(disk / "big"));

    // copy_entry on a tree fails the same way and names the target file being written, not the
    // tree.
    test::write_file(dir / "tree" / "a" / "big", std::string(3 * 1024 * 1024, 'x'));
    try {
        copy_entry(dir / "tree", disk / "tree");
        ADD_FAILURE() << "no exception";
    } catch (const fs::filesystem_error& e) {
        EXPECT_TRUE(test::is_disk_full(e.code())) << e.code().value() << " " << e.what();
        EXPECT_EQ(e.path1(), disk / "tree" / "a" / "big") << e.what();
    }
    // The space of the failed copies is free again.
    test::write_file(disk / "small", std::string(512 * 1024, 'y'));
    EXPECT_EQ(fs::file_size(disk / "small"), 512u * 1024u);
}

} // namespace
} // namespace vk
