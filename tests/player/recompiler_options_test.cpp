/*
 * Checks parseRecompilerOptions, which turns a command line, program word first, into
 * RecompilerOptions. Value options take the next word whatever it is and flags take none. Unknown
 * or misspelled words are skipped without error. The language ends up as a narrow UTF-8 string
 * while the paths stay wide.
 */
#include "player/recompiler_options.h"

#include <gtest/gtest.h>

namespace vk::player {
namespace {

// Prepends a program word because the parser skips the first word, as the last test shows.
RecompilerOptions parse(std::vector<std::wstring> words) {
    words.insert(words.begin(), L"VarnokRecompiler.exe");
    return parseRecompilerOptions(words);
}

TEST(RecompilerOptionsTest, ReadsEveryOption) {
    const RecompilerOptions o =
        parse({L"--disc", L"a.cdi", L"--disc2", L"b.cdi", L"--out", L"C:\\Jogos", L"--kit", L"k",
               L"--sdl3", L"s", L"--portatil", L"--idioma", L"pt-BR", L"--auto"});
    EXPECT_EQ(o.disc, L"a.cdi");
    EXPECT_EQ(o.disc2, L"b.cdi");
    EXPECT_EQ(o.out, L"C:\\Jogos");
    EXPECT_EQ(o.kit, L"k");
    EXPECT_EQ(o.sdl3, L"s");
    EXPECT_TRUE(o.portable);
    EXPECT_EQ(o.idioma, "pt-BR");
    EXPECT_TRUE(o.autoMode);
}

TEST(RecompilerOptionsTest, NothingGivenLeavesEverythingUnset) {
    const RecompilerOptions o = parse({});
    // Each path option converts to false when it was never given.
    EXPECT_FALSE(o.disc || o.disc2 || o.out || o.kit || o.sdl3);
    EXPECT_FALSE(o.portable);
    EXPECT_FALSE(o.autoMode);
    EXPECT_EQ(o.idioma, "");
}

TEST(RecompilerOptionsTest, AValueOptionTakesTheNextWordWhateverItIs) {
    // --out swallows --auto as its value, so autoMode stays off.
    const RecompilerOptions o = parse({L"--out", L"--auto", L"--disc", L"x", L"--disc", L"y"});
    EXPECT_EQ(o.out, L"--auto");
    EXPECT_FALSE(o.autoMode);
    EXPECT_EQ(o.disc, L"y"); // a later occurrence wins
}

TEST(RecompilerOptionsTest, AValueOptionAsTheLastWordIsIgnored) {
    for (const wchar_t* option : {L"--disc", L"--disc2", L"--out", L"--kit", L"--sdl3"}) {
        // A dangling value option sets nothing but does not stop the flag before it from counting.
        const RecompilerOptions o = parse({L"--portatil", option});
        EXPECT_FALSE(o.disc || o.disc2 || o.out || o.kit || o.sdl3);
        EXPECT_TRUE(o.portable);
    }
    // A dangling --idioma leaves the language empty as well.
    EXPECT_EQ(parse({L"--idioma"}).idioma, "");
}

TEST(RecompilerOptionsTest, FlagsAsTheLastWordStillCount) {
    EXPECT_TRUE(parse({L"--out", L"o", L"--portatil"}).portable);
    EXPECT_TRUE(parse({L"--out", L"o", L"--auto"}).autoMode);
}

TEST(RecompilerOptionsTest, OptionsAreExactAndCaseSensitive) {
    // Case variants, a single dash, the name=value form and bare words are all ignored. 'a.cdi'
    // after an unknown word is just another stray word.
    const RecompilerOptions o = parse({L"--DISC", L"a.cdi", L"--Portatil", L"-auto", L"--auto=1",
                                       L"disc", L"--idioma=pt-BR", L"stray"});
    EXPECT_FALSE(o.disc);
    EXPECT_FALSE(o.portable);
    EXPECT_FALSE(o.autoMode);
    EXPECT_EQ(o.idioma, "");
}

TEST(RecompilerOptionsTest, AnEmptyLanguageWordGivesNoLanguage) {
    EXPECT_EQ(parse({L"--idioma", L""}).idioma, "");
    // An empty --idioma still overrides an earlier one, leaving no language at all.
    EXPECT_EQ(parse({L"--idioma", L"en-US", L"--idioma", L""}).idioma, "");
    // The wide argument is converted to UTF-8: ê becomes the two bytes C3 AA.
    EXPECT_EQ(parse({L"--idioma", L"portugu\u00eas"}).idioma, "portugu\xc3\xaas");
}

TEST(RecompilerOptionsTest, TheProgramWordIsNeverAnOption) {
    // With no program word prepended, '--auto' itself is taken as the program word. An empty list
    // must parse too.
    EXPECT_FALSE(parseRecompilerOptions({L"--auto"}).autoMode);
    EXPECT_FALSE(parseRecompilerOptions({}).autoMode);
}

} // namespace
} // namespace vk::player
