#include "gui/settings_file.h"

#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

namespace vk::ui {
namespace {

using vk::test::TempDir;

TEST(SettingsFileTest, ValueAfterKeyMatchesLinePrefixes) {
    struct Case {
        std::string line;
        const char* key;
        std::optional<std::string> expected;
    };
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
    vk::test::write_file(path, "# h\r\nidioma=pt-BR\nout=x\r\r\n\nlast");
    const auto lines = read_setting_lines(path);
    ASSERT_TRUE(lines.has_value());
    EXPECT_EQ(*lines, (std::vector<std::string>{"# h", "idioma=pt-BR", "out=x\r", "", "last"}));
}

TEST(SettingsFileTest, MissingFileGivesNoLinesAndEmptyFileNone) {
    TempDir dir;
    EXPECT_FALSE(read_setting_lines(dir / "absent.ini").has_value());
    const auto folder = read_setting_lines(dir.path());
    EXPECT_TRUE(!folder || folder->empty()) << "a folder yields no settings";
    vk::test::write_file(dir / "empty.ini", "");
    const auto lines = read_setting_lines(dir / "empty.ini");
    ASSERT_TRUE(lines.has_value());
    EXPECT_TRUE(lines->empty());
}

TEST(SettingsFileTest, WritesHeaderAndPairsWithLineFeedsCreatingFolders) {
    TempDir dir;
    const auto path = dir / "VarnokRecomp" / "deeper" / "recompiler.ini";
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
    EXPECT_NO_THROW(write_settings_file({}, "h", {{"k", "v"}}));
    // The settings folder's place is taken by a file: nothing can be written there.
    vk::test::write_file(dir / "VarnokRecomp", "not a folder");
    const auto path = dir / "VarnokRecomp" / "builder.ini";
    EXPECT_NO_THROW(write_settings_file(path, "h", {{"k", "v"}}));
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_EQ(vk::test::read_file(dir / "VarnokRecomp"), "not a folder");
}

} // namespace
} // namespace vk::ui
