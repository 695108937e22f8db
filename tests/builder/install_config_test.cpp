/*
 * Tests the installation settings file instalacao.toml: install_config_text renders an
 * InstallConfig as fixed text, normalize_subtitle_language validates and maps a subtitle language,
 * read_install_config parses the file back, and write_install_config saves it through a temporary
 * file. Reads fall back to documentos saves and auto subtitles when the file is missing,
 * unparsable or unreadable or holds unknown values, and each case is checked for its exact
 * warning. Write tests check the round trip, that no .tmp file is left behind, and the error text
 * and error category returned on failure.
 */
#include "builder/install_config.h"

#include "builder/records.h"
#include "foundation/text.h"
#include "tests/support/platform.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>

namespace vk::builder {
namespace {

namespace fs = std::filesystem;

// Exact text for saves 1 (portatil) and language pt-BR; the comment lines count toward the twelve
// lines.
const char* const kExpectedText =
    "# Varnok: configuracao desta instalacao (gravada pelo Varnok-Recompiler).\n"
    "# saves.local: \"documentos\" = Documentos\\Orvelle\\Varnok\\saves;\n"
    "#              \"portatil\"   = pasta saves ao lado do Varnok.exe.\n"
    "# Trocar o valor nao move as partidas de um lugar para o outro.\n"
    "[saves]\n"
    "local = \"portatil\"\n"
    "\n"
    "# legendas.idioma: \"auto\" (padrao: pt-BR se instalado, senao en-US), um idioma (pt-BR, "
    "en-US...) ou \"nenhuma\".\n"
    "# As legendas vem de mods\n"
    "# (mods\\video, mods\\<pacote>\\legendas); sem legendas no idioma, nada aparece.\n"
    "[legendas]\n"
    "idioma = \"pt-BR\"\n";

TEST(InstallConfigTest, TextIsTheTwelveLines) {
    InstallConfig config;
    // A default InstallConfig is saves 0 (documentos) and subtitles auto.
    EXPECT_EQ(config.saves, 0);
    EXPECT_EQ(config.subtitleLanguage, "auto");

    config.saves = 1;
    config.subtitleLanguage = "pt-BR";
    EXPECT_EQ(install_config_text(config), kExpectedText);

    const std::string defaults = install_config_text(InstallConfig{});
    EXPECT_NE(defaults.find("\n[saves]\nlocal = \"documentos\"\n\n"), std::string::npos);
    EXPECT_TRUE(defaults.ends_with("[legendas]\nidioma = \"auto\"\n"));

    config.subtitleLanguage.clear();
    // An empty language is written as nenhuma, which the reader maps back to empty.
    EXPECT_TRUE(install_config_text(config).ends_with("idioma = \"nenhuma\"\n"));
    EXPECT_EQ(std::count(defaults.begin(), defaults.end(), '\n'), 12);
}

TEST(InstallConfigTest, NormalizeSubtitleLanguage) {
    struct Case {
        std::string value;
        bool accepted;
        std::string stored;
    };
    // Aliases for no subtitles become empty and automatico becomes auto; matching is
    // case-sensitive, so NONE and Auto are kept as tags. The rejected cases show that an empty
    // value, a leading digit or hyphen, an underscore, a space or a 36th character each fail.
    const Case cases[] = {
        {"nenhuma", true, ""},
        {"off", true, ""},
        {"nao", true, ""},
        {"none", true, ""},
        {"auto", true, "auto"},
        {"automatico", true, "auto"},
        {"pt-BR", true, "pt-BR"},
        {"NONE", true, "NONE"},
        {"Auto", true, "Auto"},
        {"x", true, "x"},
        {std::string(35, 'a'), true, std::string(35, 'a')},
        {"", false, ""},
        {"1pt", false, ""},
        {std::string(36, 'a'), false, ""},
        {"pt_BR", false, ""},
        {"-pt", false, ""},
        {"pt BR", false, ""},
        {"p\xc3\xa9", false, ""},
    };
    for (const Case& c : cases) {
        // The sentinel shows that a rejected value leaves out untouched.
        std::string out = "unchanged";
        EXPECT_EQ(normalize_subtitle_language(c.value, out), c.accepted) << c.value;
        EXPECT_EQ(out, c.accepted ? c.stored : "unchanged") << c.value;
    }
}

struct ReadCase {
    const char* label;
    std::string text;
    int saves;
    std::string language;
    // Empty when the read must not set a warning.
    std::string warning;
};

TEST(InstallConfigTest, ReadValuesAndWarnings) {
    // Values are case-sensitive, so Portatil is unknown and falls back to documentos with a
    // warning; values of the wrong type fall back silently; when both keys are bad, the warning
    // left is the saves one; CR LF line ends are read like LF.
    const ReadCase cases[] = {
        {"portable pt-BR", "[saves]\nlocal = \"portatil\"\n[legendas]\nidioma = \"pt-BR\"\n", 1,
         "pt-BR", ""},
        {"documentos", "[saves]\nlocal = \"documentos\"\n", 0, "auto", ""},
        {"capital P", "[saves]\nlocal = \"Portatil\"\n", 0, "auto",
         "instalacao.toml: saves.local = \"Portatil\" desconhecido; usando documentos"},
        {"nenhuma", "[legendas]\nidioma = \"nenhuma\"\n", 0, "", ""},
        {"off", "[legendas]\nidioma = \"off\"\n", 0, "", ""},
        {"NONE is a tag", "[legendas]\nidioma = \"NONE\"\n", 0, "NONE", ""},
        {"empty idioma", "[legendas]\nidioma = \"\"\n", 0, "auto",
         "instalacao.toml: legendas.idioma = \"\" invalido; usando auto"},
        {"digit first", "[legendas]\nidioma = \"9x\"\n", 0, "auto",
         "instalacao.toml: legendas.idioma = \"9x\" invalido; usando auto"},
        {"36 characters", "[legendas]\nidioma = \"" + std::string(36, 'a') + "\"\n", 0, "auto",
         "instalacao.toml: legendas.idioma = \"" + std::string(36, 'a') +
             "\" invalido; usando auto"},
        {"underscore", "[legendas]\nidioma = \"pt_BR\"\n", 0, "auto",
         "instalacao.toml: legendas.idioma = \"pt_BR\" invalido; usando auto"},
        {"integer idioma", "[legendas]\nidioma = 5\n", 0, "auto", ""},
        {"boolean local", "[saves]\nlocal = true\n", 0, "auto", ""},
        {"both invalid", "[saves]\nlocal = \"x\"\n[legendas]\nidioma = \"_\"\n", 0, "auto",
         "instalacao.toml: saves.local = \"x\" desconhecido; usando documentos"},
        {"other keys ignored", "titulo = 1\n[saves]\nlocal = \"portatil\"\noutro = 2\n", 1, "auto",
         ""},
        {"what the writer wrote", kExpectedText, 1, "pt-BR", ""},
        {"CR LF lines", "[saves]\r\nlocal = \"portatil\"\r\n", 1, "auto", ""},
    };
    test::TempDir dir;
    for (const ReadCase& c : cases) {
        test::write_file(dir / "instalacao.toml", c.text);
        // Starts stale: a read with nothing to warn about leaves the string as it was rather than
        // clearing it.
        std::string warning = "stale";
        const InstallConfig config = read_install_config(dir.path(), &warning);
        EXPECT_EQ(config.saves, c.saves) << c.label;
        EXPECT_EQ(config.subtitleLanguage, c.language) << c.label;
        EXPECT_EQ(warning, c.warning.empty() ? "stale" : c.warning) << c.label;
        // No warning pointer: same values, nothing to write to.
        EXPECT_EQ(read_install_config(dir.path(), nullptr).saves, c.saves) << c.label;
    }
}

TEST(InstallConfigTest, ReadFallsBackToDefaults) {
    test::TempDir dir;
    std::string warning;
    // No file at all gives the defaults and no warning.
    InstallConfig config = read_install_config(dir.path(), &warning);
    EXPECT_EQ(config.saves, 0);
    EXPECT_EQ(config.subtitleLanguage, "auto");
    EXPECT_EQ(warning, "");

    // The unclosed table header makes the warning wrap the parser message in parentheses, still
    // ending with documentos.
    test::write_file(dir / "instalacao.toml", "[saves\nlocal = \"portatil\"\n");
    config = read_install_config(dir.path(), &warning);
    EXPECT_EQ(config.saves, 0);
    EXPECT_EQ(config.subtitleLanguage, "auto");
    EXPECT_TRUE(warning.starts_with("instalacao.toml ilegivel (")) << warning;
    EXPECT_TRUE(warning.ends_with("); usando documentos")) << warning;
    EXPECT_GT(warning.size(), std::string("instalacao.toml ilegivel (); usando documentos").size());

    // A folder in the file's place cannot be read as a file: Windows refuses to open
    // it, the host opens it and fails on the first read.
    fs::remove(dir / "instalacao.toml");
    fs::create_directory(dir / "instalacao.toml");
    warning.clear();
    config = read_install_config(dir.path(), &warning);
    EXPECT_EQ(config.saves, 0);
    EXPECT_EQ(warning, test::kWindows
                           ? "instalacao.toml sem permissao de leitura; usando documentos"
                           : "instalacao.toml ilegivel (falha de leitura); usando documentos");
}

TEST(InstallConfigTest, StatusThatCannotBeReadWarns) {
    if constexpr (test::kWindows) {
        GTEST_SKIP() << "the Windows standard library here cannot create symbolic links";
    }
    // A link to itself: its status cannot be read (too many levels of links).
    test::TempDir dir;
    // A relative target naming the link itself, resolved beside it.
    fs::create_symlink("instalacao.toml", dir / "instalacao.toml");
    std::string warning;
    const InstallConfig config = read_install_config(dir.path(), &warning);
    EXPECT_EQ(config.saves, 0);
    // The warning carries the system text for ELOOP.
    EXPECT_EQ(warning, "instalacao.toml inacessivel (" + std::system_category().message(ELOOP) +
                           "); usando documentos");
}

TEST(InstallConfigTest, WriteAndReadBack) {
    test::TempDir dir;
    InstallConfig config;
    config.saves = 1;
    config.subtitleLanguage = "";
    std::string error = "untouched";
    // Only error is checked afterwards to be left untouched on success.
    std::error_code code = std::make_error_code(std::errc::io_error);
    ASSERT_TRUE(write_install_config(dir.path(), config, &error, &code));
    EXPECT_EQ(error, "untouched");
    EXPECT_EQ(test::read_file(dir / "instalacao.toml"), install_config_text(config));
    // The write goes through instalacao.toml.tmp, which must be gone after success.
    EXPECT_FALSE(fs::exists(dir / "instalacao.toml.tmp"));

    std::string warning;
    const InstallConfig back = read_install_config(dir.path(), &warning);
    EXPECT_EQ(back.saves, 1);
    // An empty language survives the round trip through nenhuma.
    EXPECT_EQ(back.subtitleLanguage, "");
    EXPECT_EQ(warning, "");

    // Replacing an existing file.
    config.saves = 0;
    config.subtitleLanguage = "en-US";
    // Null error outputs are accepted, here over an existing file.
    ASSERT_TRUE(write_install_config(dir.path(), config, nullptr, nullptr));
    EXPECT_EQ(test::read_file(dir / "instalacao.toml"), install_config_text(config));
}

TEST(InstallConfigTest, WriteIntoMissingFolderFails) {
    test::TempDir dir;
    const fs::path missing = dir / "nao-existe";
    std::string error;
    std::error_code code;
    EXPECT_FALSE(write_install_config(missing, InstallConfig{}, &error, &code));
    // Creating the temporary file fails, so the message names the .tmp path with no reason, and
    // the generic-category code is one classify_error leaves at the fallback it is given.
    EXPECT_EQ(error, "nao foi possivel gravar " + to_utf8(missing / "instalacao.toml.tmp"));
    EXPECT_EQ(code.category(), std::generic_category());
    EXPECT_NE(code.value(), 0);
    EXPECT_EQ(classify_error(code, ErrorKind::Other), ErrorKind::Other);
    // The missing folder is not created by the failed write.
    EXPECT_FALSE(fs::exists(missing));
    EXPECT_FALSE(write_install_config(missing, InstallConfig{}, nullptr, nullptr));
}

TEST(InstallConfigTest, FailedMoveKeepsTheOldFile) {
    // A folder at the target cannot be replaced by a file: the move fails, the
    // temporary goes, and what was there stays.
    test::TempDir dir;
    fs::create_directory(dir / "instalacao.toml");
    test::write_file(dir / "instalacao.toml" / "inside", "keep");
    std::string error;
    std::error_code code;
    EXPECT_FALSE(write_install_config(dir.path(), InstallConfig{}, &error, &code));
    EXPECT_TRUE(code);
    // The failed move reports a system-category code, and the message names the final path plus
    // the describe_error text.
    EXPECT_EQ(code.category(), std::system_category());
    EXPECT_EQ(error, "nao foi possivel gravar " + to_utf8(dir / "instalacao.toml") + " (" +
                         describe_error(code) + ")");
    // The temporary is removed and the folder's own content is kept.
    EXPECT_FALSE(fs::exists(dir / "instalacao.toml.tmp"));
    EXPECT_EQ(test::read_file(dir / "instalacao.toml" / "inside"), "keep");
}

} // namespace
} // namespace vk::builder
