/*
 * Tests the plain key=value settings files. value_after_key matches a key only at the very start
 * of a line, and read_setting_lines splits a file into lines. write_settings_file writes a "#
 * header" line and then one key=value line per pair. Saves go through a SettingsDisk: the bytes go
 * to a .tmp file beside the target, which then replaces the target. FailingDisk wraps
 * real_settings_disk to break either step, and the tests check that the old file survives and no
 * temporary is left.
 */
#include "gui/settings_file.h"

#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace vk::ui {
namespace {

using vk::test::TempDir;

TEST(SettingsFileTest, ValueAfterKeyMatchesLinePrefixes) {
    struct Case {
        std::string line;
        const char* key;
        std::optional<std::string> expected;
    };
    // Matching is an exact, case-sensitive prefix test, and the key carries its own "=". So "cdi="
    // misses "cdi2=", a leading space or upper case fails, and only the first "=" splits, leaving
    // "a=b" as the value. An empty key matches every line whole.
    const Case cases[] = {
        {"cdi=C:\\a.cdi", "cdi=", "C:\\a.cdi"},
        {"cdi2=D:\\b.cdi", "cdi=", std::nullopt}, // "cdi2=" is another key
        {"cdi2=D:\\b.cdi", "cdi2=", "D:\\b.cdi"},
        {"cdi=", "cdi=", ""},
        {"cdi", "cdi=", std::nullopt},
        {" cdi=x", "cdi=", std::nullopt},
        {"CDI=x", "cdi=", std::nullopt},
        {"out=a=b", "out=", "a=b"},
        {"anything", "", "anything"},
        {"", "", ""},
        {"", "cdi=", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(value_after_key(c.line, c.key), c.expected) << c.line << " / " << c.key;
    }
}

TEST(SettingsFileTest, ReadsLinesDroppingOneCarriageReturn) {
    TempDir dir;
    const auto path = dir / "a.ini";
    // Only one carriage return before each line feed is dropped, so "out=x\r\r\n" keeps one. Empty
    // lines stay, and a last line without a line feed still counts.
    vk::test::write_file(path, "# h\r\nidioma=pt-BR\nout=x\r\r\n\nlast");
    const auto lines = read_setting_lines(path);
    ASSERT_TRUE(lines.has_value());
    EXPECT_EQ(*lines, (std::vector<std::string>{"# h", "idioma=pt-BR", "out=x\r", "", "last"}));
}

TEST(SettingsFileTest, MissingFileGivesNoLinesAndEmptyFileNone) {
    TempDir dir;
    EXPECT_FALSE(read_setting_lines(dir / "absent.ini").has_value());
    // A missing file and a folder both give no value, while an empty file gives an empty list, so
    // callers can tell the cases apart.
    EXPECT_FALSE(read_setting_lines(dir.path()).has_value()) << "a folder is no settings file";
    vk::test::write_file(dir / "empty.ini", "");
    const auto lines = read_setting_lines(dir / "empty.ini");
    ASSERT_TRUE(lines.has_value());
    EXPECT_TRUE(lines->empty());
}

TEST(SettingsFileTest, WritesHeaderAndPairsWithLineFeedsCreatingFolders) {
    TempDir dir;
    const auto path = dir / "VarnokRecomp" / "deeper" / "recompiler.ini";
    // Missing folders along the path are created, and an empty value still writes "cdi2=".
    write_settings_file(path, "Varnok Recompiler",
                        {{"cdi", "C:\\Jogos\\Disco 1.cdi"},
                         {"cdi2", ""},
                         {"idioma", "pt-BR"},
                         {"out", "C:\\Usu\xC3\xA1rio\\Varnok"}});
    EXPECT_EQ(vk::test::read_file(path), "# Varnok Recompiler\ncdi=C:\\Jogos\\Disco 1.cdi\ncdi2=\n"
                                         "idioma=pt-BR\nout=C:\\Usu\xC3\xA1rio\\Varnok\n");
    // Rewritten whole, and read back as written.
    write_settings_file(path, "Varnok Recompiler", {{"idioma", "en-US"}});
    const auto lines = read_setting_lines(path);
    ASSERT_TRUE(lines.has_value());
    EXPECT_EQ(*lines, (std::vector<std::string>{"# Varnok Recompiler", "idioma=en-US"}));
}

TEST(SettingsFileTest, EmptyPathOrUnwritablePlaceWritesNothingAndDoesNotThrow) {
    TempDir dir;
    // Failure is reported by the return value, never by an exception.
    EXPECT_NO_THROW(write_settings_file({}, "h", {{"k", "v"}}));
    // The settings folder's place is taken by a file: nothing can be written there.
    vk::test::write_file(dir / "VarnokRecomp", "not a folder");
    const auto path = dir / "VarnokRecomp" / "builder.ini";
    EXPECT_NO_THROW(write_settings_file(path, "h", {{"k", "v"}}));
    EXPECT_FALSE(std::filesystem::exists(path));
    // The file in the folder's place is left as it was.
    EXPECT_EQ(vk::test::read_file(dir / "VarnokRecomp"), "not a folder");
}

// The disk itself, except for the one call it is told to fail.
class FailingDisk : public SettingsDisk {
  public:
    // Nothing passes every call through to the real disk. Write leaves half the bytes and reports
    // failure. Replace refuses the swap.
    enum class Fail { Nothing, Write, Replace };
    explicit FailingDisk(Fail fail) : fail_(fail) {}
    // Records every path written, so tests can see where the bytes went.
    bool write(const std::filesystem::path& file, const std::string& bytes) override {
        written.push_back(file);
        if (fail_ == Fail::Write) {
            // A full disk: the temporary file exists, cut short.
            vk::test::write_file(file, bytes.substr(0, bytes.size() / 2));
            return false;
        }
        return real_settings_disk().write(file, bytes);
    }
    bool replace(const std::filesystem::path& from, const std::filesystem::path& to) override {
        // With Replace the real replace is never called, because && stops at the first false.
        return fail_ != Fail::Replace && real_settings_disk().replace(from, to);
    }
    // Removal always reaches the real disk, so a failed save can delete its temporary.
    void remove(const std::filesystem::path& file) override { real_settings_disk().remove(file); }

    std::vector<std::filesystem::path> written;

  private:
    Fail fail_;
};

// Sorted, so comparisons do not depend on directory iteration order.
std::vector<std::string> folder_names(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Both programs' files: a save that fails at any point leaves the saved discs, folders
// and language as they were, and no temporary file behind.
TEST(SettingsFileTest, AFailedSaveLeavesTheOldFileWhole) {
    for (const char* name : {"builder.ini", "recompiler.ini"}) {
        for (const auto fail : {FailingDisk::Fail::Write, FailingDisk::Fail::Replace}) {
            SCOPED_TRACE(std::string(name) +
                         (fail == FailingDisk::Fail::Write ? " write" : " replace"));
            TempDir dir;
            const auto path = dir / "VarnokRecomp" / name;
            // Saved first through the real disk, giving an old file to protect.
            ASSERT_TRUE(
                write_settings_file(path, "Varnok", {{"cdi", "C:\\a.cdi"}, {"idioma", "pt-BR"}}));
            const std::string before = vk::test::read_file(path);

            FailingDisk disk(fail);
            // The new contents differ, so an unchanged file shows the failed save did not touch
            // it.
            EXPECT_FALSE(write_settings_file(path, "Varnok", {{"cdi", "D:\\b.cdi"}}, disk));
            EXPECT_EQ(vk::test::read_file(path), before);
            // Only the settings file remains: the half-written or unswapped .tmp was removed.
            EXPECT_EQ(folder_names(dir / "VarnokRecomp"), std::vector<std::string>{name});
            // The bytes went to a temporary file beside the settings file, not into it.
            ASSERT_EQ(disk.written.size(), 1u);
            EXPECT_EQ(disk.written[0].parent_path(), path.parent_path());
            EXPECT_NE(disk.written[0], path);
            EXPECT_EQ(disk.written[0].extension(), ".tmp");
        }
    }
}

TEST(SettingsFileTest, EachSaveWritesATemporaryFileOfItsOwn) {
    TempDir dir;
    const auto path = dir / "recompiler.ini";
    FailingDisk first(FailingDisk::Fail::Nothing);
    FailingDisk second(FailingDisk::Fail::Nothing);
    ASSERT_TRUE(write_settings_file(path, "h", {{"out", "1"}}, first));
    ASSERT_TRUE(write_settings_file(path, "h", {{"out", "2"}}, second));
    ASSERT_EQ(first.written.size(), 1u);
    ASSERT_EQ(second.written.size(), 1u);
    // Two programs saving at once never write into one temporary file.
    EXPECT_NE(first.written[0], second.written[0]);
    // The last save wins, and each temporary was moved into place, so only the settings file is
    // left.
    EXPECT_EQ(vk::test::read_file(path), "# h\nout=2\n");
    EXPECT_EQ(folder_names(dir.path()), std::vector<std::string>{"recompiler.ini"});
}

} // namespace
} // namespace vk::ui
