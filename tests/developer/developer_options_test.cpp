/*
 * Checks how start-up options are read over the saved settings. Value options replace saved
 * fields, and --auto and the mode options choose the area shown and the job run. Unknown words and
 * a value option with no value are skipped, and the type is Debug only for the exact word. It also
 * checks the default folders under the documents folder, the form fields filled from the options,
 * and the SDL3 folder used for the kit check.
 */
#include "developer/developer_options.h"

#include "foundation/text.h"

#include <gtest/gtest.h>

namespace vk::developer {
namespace {

namespace fs = std::filesystem;

// Every path field gets its own value, with language pt-BR and area 2, so each test can see
// whether an option replaced it.
DeveloperSettings saved() {
    DeveloperSettings s;
    s.cdi = L"saved1.cdi";
    s.cdi2 = L"saved2.cdi";
    s.out = L"savedOut";
    s.projeto = L"savedProj";
    s.recursos = L"savedRes";
    s.inspecionar = L"savedInsp";
    s.idioma = "pt-BR";
    s.area = 2;
    return s;
}

// Passes defaultKit as the kit, so a test can tell the default apart from a kit given by --kit.
StartOptions read(const std::vector<std::wstring>& words, DeveloperSettings s = saved()) {
    return read_options(words, std::move(s), L"defaultKit");
}

TEST(DeveloperOptions, EveryOptionSetsItsValue) {
    const StartOptions o =
        read({L"--disc", L"a.cdi", L"--disc2", L"b.cdi", L"--recursos", L"res", L"--tipo", L"Debug",
              L"--kit", L"k", L"--sdl3", L"sdl", L"--idioma", L"en-us", L"--auto"});
    EXPECT_EQ(o.settings.cdi, L"a.cdi");
    EXPECT_EQ(o.settings.cdi2, L"b.cdi");
    EXPECT_EQ(o.settings.recursos, L"res");
    EXPECT_EQ(o.settings.tipo, "Debug");
    EXPECT_EQ(o.kit, L"k");
    EXPECT_EQ(o.sdl3, L"sdl");
    EXPECT_EQ(o.language, "en-us");
    EXPECT_TRUE(o.languageForced);
    EXPECT_TRUE(o.autoMode);
    // --auto is not a mode option, so modeGiven stays false.
    EXPECT_FALSE(o.modeGiven);
    EXPECT_EQ(requested_language(o), "en-us");
    // --auto without a mode option shows the Build area.
    EXPECT_EQ(o.settings.area, 1);
}

TEST(DeveloperOptions, NoOptionsKeepTheSavedState) {
    // With no words, every saved field passes through, including area 2 and the language, and the
    // kit is the default.
    const StartOptions o = read({});
    EXPECT_EQ(o.settings.cdi, L"saved1.cdi");
    EXPECT_EQ(o.settings.area, 2);
    EXPECT_EQ(o.kit, L"defaultKit");
    EXPECT_TRUE(o.sdl3.empty());
    EXPECT_FALSE(o.autoMode || o.languageForced || o.modeGiven || o.exportJob);
    EXPECT_EQ(requested_language(o), "pt-BR");
}

// Which area the options show and which job --auto runs.
TEST(DeveloperOptions, ModeOptionsTable) {
    // area is the area shown, and exportJob and inspect are what --auto would run.
    const struct {
        std::vector<std::wstring> words;
        int area;
        bool exportJob;
        bool inspect;
    } cases[] = {
        {{L"--out", L"o"}, 1, false, false},
        {{L"--projeto", L"p"}, 1, false, false},
        {{L"--exportar", L"p"}, 0, true, false},
        {{L"--inspecionar", L"i"}, 2, false, true},
        {{L"--exportar", L"p", L"--out", L"o", L"--auto"}, 1, true, false},
        {{L"--out", L"o", L"--exportar", L"p"}, 0, true, false},
        {{L"--inspecionar", L"i", L"--auto"}, 2, false, true},
        {{L"--tipo", L"Debug", L"--auto"}, 1, false, false},
    };
    // Where --out and --exportar both appear, the later one decides the area, while --exportar
    // sets the export job either way. --tipo with --auto gives the Build area with no mode given.
    for (const auto& c : cases) {
        SCOPED_TRACE(to_utf8(c.words[0]));
        const StartOptions o = read(c.words);
        EXPECT_EQ(o.settings.area, c.area);
        EXPECT_EQ(o.exportJob, c.exportJob);
        EXPECT_EQ(o.inspectAtStart, c.inspect);
        // Every case but the --tipo one names a mode option, so only that case leaves modeGiven
        // false.
        EXPECT_TRUE(o.modeGiven || c.words[0] == L"--tipo");
    }
}

TEST(DeveloperOptions, ValueOptionAsLastWordAndUnknownWordsAreIgnored) {
    // Option names are matched by case, so --DISC is an unknown word and the x after it is skipped
    // too. The final --disc has no value and changes nothing.
    const StartOptions o = read({L"stray", L"--DISC", L"x", L"--disc"});
    EXPECT_EQ(o.settings.cdi, L"saved1.cdi");
    EXPECT_FALSE(o.modeGiven);
}

TEST(DeveloperOptions, AValueIsNeverReadAsAnOption) {
    // Whatever follows a value option is taken as its value, even when it looks like an option.
    const StartOptions o = read({L"--disc", L"--auto", L"--kit", L"--out"});
    EXPECT_EQ(o.settings.cdi, L"--auto");
    EXPECT_FALSE(o.autoMode);
    EXPECT_EQ(o.kit, L"--out");
    EXPECT_FALSE(o.modeGiven);
}

TEST(DeveloperOptions, TypeOtherThanExactlyDebugIsRelease) {
    // Any word but exactly Debug gives Release, and a given --tipo Release overrides a saved
    // Debug.
    EXPECT_EQ(read({L"--tipo", L"debug"}).settings.tipo, "Release");
    DeveloperSettings debug = saved();
    debug.tipo = "Debug";
    EXPECT_EQ(read({L"--tipo", L"Release"}, debug).settings.tipo, "Release");
}

TEST(DeveloperOptions, DefaultFoldersUnderDocuments) {
    DeveloperSettings s;
    // Empty folders are filled under the documents folder, and the resources folder takes the same
    // path as the output folder.
    apply_default_folders(s, fs::path("docs"));
    EXPECT_EQ(s.out, wide_from_path(fs::path("docs") / "Varnok Recompilado"));
    EXPECT_EQ(s.recursos, s.out);
    EXPECT_EQ(s.projeto, wide_from_path(fs::path("docs") / "Varnok Projeto"));

    DeveloperSettings bare;
    // With an empty documents path the folder names stay relative.
    apply_default_folders(bare, {});
    EXPECT_EQ(bare.out, L"Varnok Recompilado");
    EXPECT_EQ(bare.recursos, L"Varnok Recompilado");
    EXPECT_EQ(bare.projeto, L"Varnok Projeto");

    DeveloperSettings given = saved();
    given.recursos.clear();
    // Saved folders are kept, and an empty resources folder takes the saved output folder rather
    // than a default.
    apply_default_folders(given, fs::path("docs"));
    EXPECT_EQ(given.out, L"savedOut");
    EXPECT_EQ(given.recursos, L"savedOut");
    EXPECT_EQ(given.projeto, L"savedProj");
}

TEST(DeveloperOptions, InitialFormFromNothingSaved) {
    DeveloperSettings none;
    apply_default_folders(none, fs::path("docs"));
    const StartOptions o = read({}, none);
    const FormFields f = initial_form(o);
    // With nothing saved the Build area is shown, and the build project stays empty even though a
    // default project folder exists.
    EXPECT_EQ(o.settings.area, 1);
    EXPECT_EQ(f.buildOut, wide_from_path(fs::path("docs") / "Varnok Recompilado"));
    EXPECT_EQ(f.exportResources, f.buildOut);
    EXPECT_EQ(f.exportProject, wide_from_path(fs::path("docs") / "Varnok Projeto"));
    EXPECT_TRUE(f.buildProject.empty());
    EXPECT_FALSE(f.debug);
}

TEST(DeveloperOptions, InitialFormFillsBothDiscFieldsAndTheSavedFolders) {
    DeveloperSettings s = saved();
    s.tipo = "Debug";
    // Each saved disc fills both the export and the build field, and a saved Debug type checks the
    // debug box.
    const FormFields f = initial_form(read({}, s));
    EXPECT_EQ(f.exportDisc1, L"saved1.cdi");
    EXPECT_EQ(f.buildDisc1, L"saved1.cdi");
    EXPECT_EQ(f.exportDisc2, L"saved2.cdi");
    EXPECT_EQ(f.buildDisc2, L"saved2.cdi");
    EXPECT_EQ(f.exportProject, L"savedProj");
    EXPECT_EQ(f.exportResources, L"savedRes");
    EXPECT_EQ(f.buildOut, L"savedOut");
    EXPECT_EQ(f.inspectFolder, L"savedInsp");
    EXPECT_TRUE(f.buildProject.empty());
    EXPECT_TRUE(f.debug);
}

TEST(DeveloperOptions, BuildProjectFieldOnlyFromProjetoShowingTheBuildArea) {
    // The build project is filled only when the area ends on Build with a project given. In the
    // fourth case --exportar replaces the --projeto value and the later --out returns to Build,
    // hence e.
    const struct {
        std::vector<std::wstring> words;
        const wchar_t* buildProject;
    } cases[] = {
        {{L"--projeto", L"p"}, L"p"},
        {{L"--out", L"o"}, L""},
        {{L"--projeto", L"p", L"--inspecionar", L"i"}, L""},
        {{L"--projeto", L"p", L"--exportar", L"e", L"--out", L"o"}, L"e"},
        {{L"--auto"}, L""},
        {{}, L""},
    };
    for (const auto& c : cases) {
        const FormFields f = initial_form(read(c.words));
        EXPECT_EQ(f.buildProject, c.buildProject);
        // A lone --projeto also fills the export project field.
        if (c.words.size() == 2 && c.words[0] == L"--projeto") {
            EXPECT_EQ(f.exportProject, L"p");
        }
    }
}

TEST(DeveloperOptions, KitCheckUsesTheKitsSdl3UnlessOneWasGiven) {
    // With only --kit, the check uses the SDL3 folder under the kit's third_party folder; a given
    // --sdl3 is used as it is.
    EXPECT_EQ(sdl3_for_check(read({L"--kit", L"k"})),
              wide_from_path(fs::path("k") / "third_party" / "SDL3"));
    EXPECT_EQ(sdl3_for_check(read({L"--sdl3", L"s"})), L"s");
}

} // namespace
} // namespace vk::developer
