/*
 * Checks the builder.ini file of the developer window. settingsPath places it under a base folder,
 * and loadSettings reads key=value lines into DeveloperSettings, with defaults for anything
 * missing. saveSettings writes a form's fields back, mapping form fields onto the keys with
 * fallbacks between export and build fields. It writes nothing when the language was forced or the
 * path is empty, so a load after a save returns the form's values.
 */
#include "developer/developer_settings.h"

#include "foundation/text.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

namespace vk::developer {
namespace {

namespace fs = std::filesystem;
using vk::test::read_file;
using vk::test::TempDir;
using vk::test::write_file;

TEST(DeveloperSettings, PathIsUnderLocalAppDataOrEmpty) {
    EXPECT_EQ(settingsPath(fs::path("base")), fs::path("base") / "VarnokRecomp" / "builder.ini");
    // An empty base gives an empty path, which load and save then treat as no file.
    EXPECT_TRUE(settingsPath({}).empty());
}

TEST(DeveloperSettings, MissingFileOrEmptyPathGivesTheDefaults) {
    TempDir tmp;
    for (const fs::path& file : {tmp / "none.ini", fs::path()}) {
        const DeveloperSettings s = loadSettings(file);
        EXPECT_TRUE(s.cdi.empty() && s.cdi2.empty() && s.out.empty() && s.projeto.empty());
        EXPECT_TRUE(s.recursos.empty() && s.inspecionar.empty() && s.idioma.empty());
        // The defaults are empty paths and language, type Release and area 1.
        EXPECT_EQ(s.tipo, "Release");
        EXPECT_EQ(s.area, 1);
    }
}

TEST(DeveloperSettings, ReadsCrLfUnknownLinesAndRepeatedKeys) {
    TempDir tmp;
    const fs::path file = tmp / "builder.ini";
    // Covers a comment line, CRLF and LF endings, an unknown key, a key given twice, a UTF-8 value
    // and a blank last line.
    write_file(file, "# Varnok Developer\r\n"
                     "cdi=C:\\discos\\disco1.cdi\r\n"
                     "cdi2=C:\\discos\\disco 2.cdi\n"
                     "out=first\n"
                     "cor=azul\n"
                     "out=D:\\Saída\r\n"
                     "projeto=P\n"
                     "recursos=R\n"
                     "inspecionar=I\n"
                     "idioma=pt-br\r\n"
                     "tipo=Debug\r\n"
                     "area=0\r\n"
                     "\n");
    const DeveloperSettings s = loadSettings(file);
    EXPECT_EQ(s.cdi, L"C:\\discos\\disco1.cdi");
    EXPECT_EQ(s.cdi2, L"C:\\discos\\disco 2.cdi");
    // The later out line wins, and its UTF-8 bytes become the wide character in the result.
    EXPECT_EQ(s.out, L"D:\\Sa\u00EDda");
    EXPECT_EQ(s.projeto, L"P");
    EXPECT_EQ(s.recursos, L"R");
    EXPECT_EQ(s.inspecionar, L"I");
    EXPECT_EQ(s.idioma, "pt-br");
    EXPECT_EQ(s.tipo, "Debug");
    EXPECT_EQ(s.area, 0);
}

TEST(DeveloperSettings, AreaAndTypeValues) {
    const struct {
        const char* value;
        int area;
    } areas[] = {{"0", 0}, {"1", 1}, {"2", 2},  {"7", 2},    {"-3", 0},
                 {"x", 0}, {"", 0},  {" 2", 2}, {"1abc", 1}, {"99999999999999999999", 2}};
    // area_from clamps to 0..2. Anything above 2 gives 2, including a value too large for an int,
    // and negative or non-numeric text gives 0. A leading space is skipped, and letters after the
    // digits are ignored.
    for (const auto& c : areas) {
        EXPECT_EQ(area_from(c.value), c.area) << c.value;
    }
    EXPECT_EQ(tipo_from("Debug"), "Debug");
    // Only the exact word Debug keeps Debug; a different case or a trailing space gives Release.
    for (const char* other : {"debug", "DEBUG", "Debug ", "Release", ""}) {
        EXPECT_EQ(tipo_from(other), "Release") << other;
    }
    TempDir tmp;
    // loadSettings applies the same rules to the values it reads from the file.
    write_file(tmp / "b.ini", "tipo=debug\narea=7\n");
    EXPECT_EQ(loadSettings(tmp / "b.ini").tipo, "Release");
    EXPECT_EQ(loadSettings(tmp / "b.ini").area, 2);
}

FormFields sample_form() {
    FormFields form;
    form.exportDisc1 = L"e1.cdi";
    form.exportDisc2 = L"e2.cdi";
    form.exportProject = L"eproj";
    form.exportResources = L"eres";
    form.buildProject = L"bproj";
    form.buildOut = L"C:\\Jogos\\Saída";
    form.buildDisc1 = L"b1.cdi";
    form.buildDisc2 = L"b2.cdi";
    form.inspectFolder = L"insp";
    form.debug = true;
    return form;
}

TEST(DeveloperSettings, WritesTheNineLinesInOrderWithLf) {
    TempDir tmp;
    // The folder VarnokRecomp does not exist yet, so the save must create it.
    const fs::path file = tmp / "VarnokRecomp" / "builder.ini";
    saveSettings(file, sample_form(), "en-US", 2, false);
    // Lines end in LF only. cdi comes from exportDisc1, out from buildOut, projeto from
    // buildProject and recursos from exportResources, while the language and area come from the
    // arguments.
    EXPECT_EQ(read_file(file), "# Varnok Developer\n"
                               "cdi=e1.cdi\n"
                               "cdi2=e2.cdi\n"
                               "out=C:\\Jogos\\Sa\xC3\xAD"
                               "da\n"
                               "projeto=bproj\n"
                               "recursos=eres\n"
                               "inspecionar=insp\n"
                               "idioma=en-US\n"
                               "tipo=Debug\n"
                               "area=2\n");
}

TEST(DeveloperSettings, EmptyExportFieldsAndBuildProjectFallBack) {
    TempDir tmp;
    FormFields form = sample_form();
    form.exportDisc1.clear();
    form.exportDisc2.clear();
    form.buildProject.clear();
    form.debug = false;
    // Empty export discs fall back to the build discs, an empty build project falls back to the
    // export project, and an unchecked debug box gives Release.
    saveSettings(tmp / "b.ini", form, "pt-BR", 1, false);
    const DeveloperSettings s = loadSettings(tmp / "b.ini");
    EXPECT_EQ(s.cdi, L"b1.cdi");
    EXPECT_EQ(s.cdi2, L"b2.cdi");
    EXPECT_EQ(s.projeto, L"eproj");
    EXPECT_EQ(s.tipo, "Release");
    EXPECT_EQ(s.idioma, "pt-BR");
    EXPECT_EQ(s.area, 1);
}

TEST(DeveloperSettings, ForcedLanguageOrEmptyPathWritesNothing) {
    TempDir tmp;
    const fs::path file = tmp / "builder.ini";
    write_file(file, "area=0\n");
    // The final true marks a forced language, which leaves the existing file as it was; the empty
    // path below writes nowhere.
    saveSettings(file, sample_form(), "en-US", 2, true);
    EXPECT_EQ(read_file(file), "area=0\n");
    saveSettings({}, sample_form(), "en-US", 2, false);
    EXPECT_EQ(read_file(file), "area=0\n");
}

TEST(DeveloperSettings, RoundTrip) {
    TempDir tmp;
    const FormFields form = sample_form();
    // Values survive a save and a load unchanged, the UTF-8 output path included.
    saveSettings(tmp / "b.ini", form, "pt-BR", 0, false);
    const DeveloperSettings s = loadSettings(tmp / "b.ini");
    EXPECT_EQ(s.cdi, form.exportDisc1);
    EXPECT_EQ(s.out, form.buildOut);
    EXPECT_EQ(s.projeto, form.buildProject);
    EXPECT_EQ(s.recursos, form.exportResources);
    EXPECT_EQ(s.inspecionar, form.inspectFolder);
    EXPECT_EQ(s.tipo, "Debug");
    EXPECT_EQ(s.area, 0);
}

} // namespace
} // namespace vk::developer
