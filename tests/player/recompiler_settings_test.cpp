/*
 * Checks where the recompiler's settings file lives and how it is written and read.
 * saveRecompilerIni writes a fixed header and four key=value lines in UTF-8, and loadRecompilerIni
 * reads them back as parseRecompilerIni does. Both tolerate bad paths: a failed read gives empty
 * fields and a failed write changes nothing.
 */
#include "player/recompiler_settings.h"

#include "foundation/text.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

namespace vk::player {
namespace {

namespace fs = std::filesystem;
using vk::test::read_file;
using vk::test::TempDir;
using vk::test::write_file;

TEST(RecompilerSettingsTest, PathIsInTheLocalApplicationDataFolder) {
    EXPECT_EQ(recompilerIniPath(fs::path("base")),
              fs::path("base") / "VarnokRecomp" / "recompiler.ini");
    // An empty base folder gives an empty path, which the save and load tests below treat as
    // nothing to do.
    EXPECT_TRUE(recompilerIniPath(fs::path()).empty());
}

TEST(RecompilerSettingsTest, WritesTheFileExactly) {
    TempDir dir;
    const fs::path file = dir / "VarnokRecomp" / "recompiler.ini"; // folder created on save
    // Fields are cdi, cdi2, out and idioma in that order. The empty cdi2 is still written, as
    // 'cdi2='.
    saveRecompilerIni(file,
                      {L"C:\\Jogos\\Disco 1.cdi", L"", L"C:\\Jogos\\A\u00e7\u00e3o", "pt-BR"});
    EXPECT_EQ(read_file(file), "# Varnok Recompiler\ncdi=C:\\Jogos\\Disco 1.cdi\ncdi2=\n"
                               "out=C:\\Jogos\\A\xc3\xa7\xc3\xa3o\nidioma=pt-BR\n");
}

TEST(RecompilerSettingsTest, RoundTripsEveryField) {
    TempDir dir;
    const RecompilerSettings saved{L"d1 \u00e9.cdi", L"d2.cdi", L"sa\u00edda", "en-US"};
    saveRecompilerIni(dir / "r.ini", saved);
    const RecompilerSettings read = loadRecompilerIni(dir / "r.ini");
    EXPECT_EQ(read.cdi, saved.cdi);
    EXPECT_EQ(read.cdi2, saved.cdi2);
    EXPECT_EQ(read.out, saved.out);
    EXPECT_EQ(read.idioma, saved.idioma);
}

TEST(RecompilerSettingsTest, ReadingToleratesCrLaterLinesAndStrangers) {
    TempDir dir;
    // Mixes CRLF and LF endings, a repeated key, a line without '=', a key with a leading space, a
    // value holding '=' and a section header.
    write_file(dir / "r.ini", "cdi=one\r\ncdi2=two\r\ncdi=three\nnoise\n out=skipped\n"
                              "out=a=b\nidioma=pt-BR\r\nidioma\n[x]\ncdi2");
    const RecompilerSettings s = loadRecompilerIni(dir / "r.ini");
    // The later cdi line overrides 'one'.
    EXPECT_EQ(s.cdi, L"three");
    EXPECT_EQ(s.cdi2, L"two"); // "cdi2" without '=' is no setting
    EXPECT_EQ(s.out, L"a=b");  // everything after the key is the value
    // 'pt-BR\r' loses its CR, and the later bare 'idioma' line does not clear it.
    EXPECT_EQ(s.idioma, "pt-BR");
}

TEST(RecompilerSettingsTest, EmptyValuesClearEarlierOnes) {
    // parseRecompilerIni takes the lines directly, with no file involved.
    const RecompilerSettings s = parseRecompilerIni({"cdi=a", "cdi=", "idioma=en-US", "idioma="});
    EXPECT_EQ(s.cdi, L"");
    EXPECT_EQ(s.idioma, "");
}

TEST(RecompilerSettingsTest, AMissingOrUnreadableFileGivesEmptyFields) {
    TempDir dir;
    // A missing file, a folder in place of a file and an empty path all give four empty fields.
    for (const fs::path& file : {dir / "missing.ini", dir.path(), fs::path()}) {
        const RecompilerSettings s = loadRecompilerIni(file);
        EXPECT_TRUE(s.cdi.empty() && s.cdi2.empty() && s.out.empty() && s.idioma.empty());
    }
}

TEST(RecompilerSettingsTest, AFileThatCannotBeWrittenIsLeftAlone) {
    TempDir dir;
    fs::create_directories(dir / "ini-is-a-folder");
    // Saving over a folder must fail quietly and leave the folder in place.
    saveRecompilerIni(dir / "ini-is-a-folder", {L"a", L"b", L"c", "pt-BR"});
    EXPECT_TRUE(fs::is_directory(dir / "ini-is-a-folder"));
    // Must simply return without throwing.
    saveRecompilerIni(fs::path(), {L"a", L"b", L"c", "pt-BR"}); // no settings folder: no-op
}

} // namespace
} // namespace vk::player
