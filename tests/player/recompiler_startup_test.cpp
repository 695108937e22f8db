/*
 * Checks startupForm, which merges saved settings, command-line options and defaults into the
 * values the recompiler window starts with. An option wins over a saved value. A saved disc wins
 * only while its file exists; otherwise discs are found by name in the program folder. The output
 * folder defaults to a subfolder of Documents, and the kit to the default passed in. The fixture
 * builds a program folder with two disc images and one saved image elsewhere.
 */
#include "player/recompiler_startup.h"

#include "foundation/text.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

namespace vk::player {
namespace {

namespace fs = std::filesystem;
using vk::test::TempDir;
using vk::test::write_file;

// A program folder with two images, and a saved disc elsewhere.
struct RecompilerStartupTest : ::testing::Test {
    // Only the files' existence matters, so each holds a single byte.
    RecompilerStartupTest() {
        write_file(program / "Disc 1.cdi", "1");
        write_file(program / "Disc 2.cdi", "2");
        write_file(elsewhere / "mine1.cdi", "1");
    }
    // Prepends the program word and passes dir/kit as the default kit, the program folder for
    // detection and dir/Documents as Documents.
    StartupForm start(const RecompilerSettings& saved, std::vector<std::wstring> words = {}) {
        words.insert(words.begin(), L"VarnokRecompiler.exe");
        return startupForm(saved, parseRecompilerOptions(words), dir / "kit", program,
                           dir / "Documents");
    }
    TempDir dir;
    fs::path program = dir / "program";
    fs::path elsewhere = dir / "elsewhere";
};

TEST_F(RecompilerStartupTest, NoSettingsFillsBothDiscsAndTheDefaultFolder) {
    const StartupForm f = start({});
    // Both images in the program folder are detected: 'Disc 1.cdi' for the first disc and 'Disc
    // 2.cdi' for the second.
    EXPECT_EQ(f.cdi, wide_from_path(program / "Disc 1.cdi"));
    EXPECT_EQ(f.cdi2, wide_from_path(program / "Disc 2.cdi"));
    // The default output folder is 'Varnok Recompilado' under Documents.
    EXPECT_EQ(f.out, wide_from_path(dir / "Documents" / "Varnok Recompilado"));
    EXPECT_EQ(f.kit, dir / "kit");
    EXPECT_TRUE(f.sdl3.empty());
    EXPECT_FALSE(f.portable || f.autoMode || f.languageForced);
}

TEST_F(RecompilerStartupTest, ASavedDiscThatExistsIsKept) {
    const StartupForm f =
        start({wide_from_path(elsewhere / "mine1.cdi"), L"", L"C:\\out", "pt-BR"});
    EXPECT_EQ(f.cdi, wide_from_path(elsewhere / "mine1.cdi"));
    EXPECT_EQ(f.cdi2, wide_from_path(program / "Disc 2.cdi"));
    EXPECT_EQ(f.out, L"C:\\out");
    EXPECT_EQ(f.requestedLanguage, "pt-BR");
    EXPECT_FALSE(f.languageForced);
}

TEST_F(RecompilerStartupTest, ASavedDiscThatWasDeletedIsDetectedAgain) {
    // deleted.cdi was never written, so the first disc falls back to Disc 1.cdi in the program
    // folder.
    const StartupForm f = start({wide_from_path(elsewhere / "deleted.cdi"), L"", L"", ""});
    EXPECT_EQ(f.cdi, wide_from_path(program / "Disc 1.cdi"));
}

TEST_F(RecompilerStartupTest, AGivenDiscIsNeverDetectedEvenWhenMissing) {
    // Neither file exists, yet both are kept as typed.
    const StartupForm f =
        start({}, {L"--disc", L"nowhere.cdi", L"--disc2", L"nowhere2.cdi", L"--out", L"o"});
    EXPECT_EQ(f.cdi, L"nowhere.cdi");
    EXPECT_EQ(f.cdi2, L"nowhere2.cdi");
    EXPECT_EQ(f.out, L"o");
}

TEST_F(RecompilerStartupTest, WithoutDocumentsTheFolderStaysEmpty) {
    // With an empty kit default and no Documents folder, the output folder stays empty and the kit
    // stays empty too.
    const StartupForm f = startupForm({}, parseRecompilerOptions({L"p"}), {}, program, {});
    EXPECT_EQ(f.out, L"");
    EXPECT_TRUE(f.kit.empty());
}

TEST_F(RecompilerStartupTest, OptionsReplaceKitAndSdl3AndSetTheFlags) {
    const StartupForm f = start({}, {L"--kit", L"k", L"--sdl3", L"s", L"--auto", L"--portatil"});
    EXPECT_EQ(f.kit, fs::path("k"));
    EXPECT_EQ(f.sdl3, fs::path("s"));
    EXPECT_TRUE(f.autoMode);
    EXPECT_TRUE(f.portable);
}

TEST_F(RecompilerStartupTest, OnlyANonEmptyLanguageIsForced) {
    const RecompilerSettings saved{L"", L"", L"", "en-US"};
    // --idioma overrides the saved en-US and is kept exactly as given, lower case included.
    StartupForm f = start(saved, {L"--idioma", L"pt-br"});
    EXPECT_TRUE(f.languageForced);
    EXPECT_EQ(f.requestedLanguage, "pt-br");
    // An empty --idioma forces nothing, so the saved language comes back.
    f = start(saved, {L"--idioma", L""});
    EXPECT_FALSE(f.languageForced);
    EXPECT_EQ(f.requestedLanguage, "en-US");
}

} // namespace
} // namespace vk::player
