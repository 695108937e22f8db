/*
 * Tests the recompiler window's logic by calling it directly with plain values, with no window
 * involved. It covers turning the form's values into a builder Request and deciding which
 * questions to ask before installing over a folder. It also covers mapping error kinds to text
 * keys and turning builder progress into bar, percent and step values. Status lines and
 * end-of-build texts are composed in the current language and compared word for word against the
 * en-US or pt-BR translations, so the language setting is shared state that each case must start
 * from and leave as en-US.
 */
#include "player/recompiler_form.h"

#include "foundation/text.h"
#include "gui/localisation.h"

#include <gtest/gtest.h>

namespace vk::player {
namespace {

namespace fs = std::filesystem;
using vk::builder::InstallTargetState;
using vk::builder::Result;
using vk::builder::Step;

// Every case starts in en-US and leaves it so.
struct RecompilerFormTest : ::testing::Test {
    // The language is process-wide, so the constructor sets it and the destructor restores it; a
    // case that switches to pt-BR and then fails an assertion still leaves en-US for the next
    // case.
    RecompilerFormTest() { vk::ui::set_language("en-US"); }
    ~RecompilerFormTest() override { vk::ui::set_language("en-US"); }
};

// Substring check used where only part of a long text matters.
bool contains(const std::wstring& text, const std::wstring& part) {
    return text.find(part) != std::wstring::npos;
}

// Both saves choices are run, so portableSaves must hold a value even when the box is unchecked;
// an empty optional would fail the comparison for false.
TEST_F(RecompilerFormTest, TheRequestCarriesTheFormAndAlwaysTheSavesChoice) {
    for (bool portable : {false, true}) {
        // FormValues in order: disc 1, disc 2, output folder, portable saves, kit, SDL3; the wide
        // strings carry accented letters to check the path conversion.
        FormValues form{L"d1.cdi", L"d2 \u00e9.cdi", L"sa\u00edda", portable, "kit", "sdl"};
        const vk::builder::Request r = makeRequest(form);
        EXPECT_EQ(r.disc1, fs::path("d1.cdi"));
        EXPECT_EQ(r.disc2, vk::path_from_utf8("d2 \xc3\xa9.cdi"));
        // The literal is split after \xad because "\xadda" would be read as one longer hex escape
        // and swallow the letters "da".
        EXPECT_EQ(r.out, vk::path_from_utf8("sa\xc3\xad"
                                            "da"));
        EXPECT_EQ(r.kit, fs::path("kit"));
        EXPECT_EQ(r.sdl3, fs::path("sdl"));
        EXPECT_EQ(r.portableSaves, std::optional<bool>(portable));
        // Everything else stays as the job's defaults.
        const vk::builder::Request d;
        EXPECT_EQ(r.name, d.name);
        EXPECT_EQ(r.buildType, "Release");
        EXPECT_TRUE(r.projectDir.empty() && r.fromProject.empty() && r.vswhere.empty() &&
                    r.vcvars.empty() && r.ffmpeg.empty());
        EXPECT_FALSE(r.exportOnly || r.clean);
        EXPECT_EQ(r.verifyVblanks, 120u);
    }
}

// A request is complete only when disc 1, disc 2 and the output folder are all non-empty; the
// portable flag and the empty kit and SDL3 paths play no part.
TEST_F(RecompilerFormTest, ABuildNeedsBothImagesAndTheFolder) {
    const struct {
        const wchar_t *disc1, *disc2, *out;
        bool complete;
    } cases[] = {
        {L"a", L"b", L"c", true}, {L"", L"b", L"c", false}, {L"a", L"", L"c", false},
        {L"a", L"b", L"", false}, {L"", L"", L"", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(requestComplete(makeRequest({c.disc1, c.disc2, c.out, false, {}, {}})),
                  c.complete);
    }
}

// Builds the folder state installQuestions reads: whether out/Varnok holds files, whether it
// carries this program's marker, which saves choice that installation used, and where its current
// version would be stored.
InstallTargetState target(bool nonEmpty, bool marker, bool portable) {
    InstallTargetState t;
    t.non_empty_dir = nonEmpty;
    t.has_marker = marker;
    t.portable_saves = portable;
    t.dir = fs::path("out") / "Varnok";
    t.previous = fs::path("out") / "Varnok.anterior";
    return t;
}

// The second argument is the form's saves choice and the third skips every question; this holds
// even for a changed saves choice and for a folder without a marker.
TEST_F(RecompilerFormTest, NothingIsAskedForAMissingOrEmptyFolderOrUnderAuto) {
    EXPECT_TRUE(installQuestions(target(false, false, false), false, false).empty());
    EXPECT_TRUE(installQuestions(target(true, true, true), false, true).empty());
    EXPECT_TRUE(installQuestions(target(true, false, false), true, true).empty());
}

// Marker present and the same saves choice: exactly one Question box, whose text names both the
// installation and the Varnok.anterior folder the current version moves to.
TEST_F(RecompilerFormTest, AnInstallationWithTheSameSavesChoiceIsAskedAboutOnce) {
    for (bool portable : {false, true}) {
        const auto q = installQuestions(target(true, true, portable), portable, false);
        ASSERT_EQ(q.size(), 1u);
        EXPECT_EQ(q[0].icon, BoxIcon::Question);
        EXPECT_EQ(q[0].text, L"There is already an installation in:\n" +
                                 vk::wide_from_path(fs::path("out") / "Varnok") +
                                 L"\n\nIt will be updated. Saved games, mods and your other files "
                                 L"are kept, and the current version is stored in " +
                                 vk::wide_from_path(fs::path("out") / "Varnok.anterior") +
                                 L".\n\nContinue?");
    }
}

// A changed choice adds a second, Warning box after the update question; it names the current
// saves location first and then the new one. rfind(text, 0) == 0 is a starts-with check.
TEST_F(RecompilerFormTest, AChangedSavesChoiceIsAskedAboutSecondCurrentLocationFirst) {
    auto q = installQuestions(target(true, true, true), false, false);
    ASSERT_EQ(q.size(), 2u);
    EXPECT_TRUE(contains(q[0].text, L"There is already an installation"));
    EXPECT_EQ(q[1].icon, BoxIcon::Warning);
    EXPECT_EQ(q[1].text.rfind(L"The current installation keeps saved games in saves, inside the "
                              L"installation. After this build they will be kept in "
                              L"Documents\\Orvelle\\Varnok\\saves.\n\n",
                              0),
              0u)
        << vk::to_utf8(q[1].text);

    // The reverse change in pt-BR: the installation used Documents and the form now asks for saves
    // inside the installation.
    vk::ui::set_language("pt-BR");
    q = installQuestions(target(true, true, false), true, false);
    ASSERT_EQ(q.size(), 2u);
    EXPECT_EQ(q[1].text.rfind(L"A instala\u00e7\u00e3o atual guarda as partidas em "
                              L"Documentos\\Orvelle\\Varnok\\saves. Depois desta "
                              L"recompila\u00e7\u00e3o elas ficar\u00e3o em saves, dentro da "
                              L"instala\u00e7\u00e3o.",
                              0),
              0u)
        << vk::to_utf8(q[1].text);
}

// Without the marker the saves choice is passed as the opposite of the stored one, yet only the
// single foreign-folder warning appears.
TEST_F(RecompilerFormTest, AFolderWithoutMarkerIsAForeignFolder) {
    for (bool portable : {false, true}) {
        // The saves question belongs to our own installations only.
        const auto q = installQuestions(target(true, false, !portable), portable, false);
        ASSERT_EQ(q.size(), 1u);
        EXPECT_EQ(q[0].icon, BoxIcon::Warning);
        EXPECT_EQ(q[0].text.rfind(L"The folder " + vk::wide_from_path(fs::path("out") / "Varnok") +
                                      L" already exists and was not installed by this "
                                      L"recompiler.",
                                  0),
                  0u);
        EXPECT_TRUE(contains(
            q[0].text, L"stored in " + vk::wide_from_path(fs::path("out") / "Varnok.anterior")));
    }
}

// Kinds 0 to 14 index this list, with 0 giving the empty key; values outside that range, negative
// or large, fall back to err.other, the same key as kind 14.
TEST_F(RecompilerFormTest, ErrorKindKeys) {
    const char* expected[] = {"",
                              "status.cancelled",
                              "err.missing_input",
                              "err.disc_not_found",
                              "err.invalid_disc",
                              "err.no_space",
                              "err.no_permission",
                              "err.path_too_long",
                              "err.busy",
                              "err.toolchain",
                              "err.data",
                              "err.build",
                              "err.verify",
                              "err.install",
                              "err.other"};
    for (int kind = 0; kind <= 14; ++kind) {
        EXPECT_STREQ(errorKindKey(kind), expected[kind]) << kind;
    }
    for (int kind : {-1, 15, 1000}) {
        EXPECT_STREQ(errorKindKey(kind), "err.other") << kind;
    }
}

// Bar is the fraction times 1000 and percent the fraction times 100, both truncated: 0.4567 gives
// 456 and 45, and 0.999 gives 999 and 99. The fraction is clamped to 0..1 first, so 1.5 gives 1000
// and -0.5 gives 0.
TEST_F(RecompilerFormTest, ProgressMovesTheBarAndNamesTheStep) {
    const struct {
        int step;
        double fraction;
        bool cancelling;
        int bar, percent;
        // Step 9 (install) disables Cancel whether or not a cancel is already under way;
        // cancelling hides the step name; an unknown step number names step.validate.
        bool disableCancel, showStep;
        const char* stepKey;
    } cases[] = {
        {0, 0.0, false, 0, 0, false, true, "step.validate"},
        {5, 0.4567, false, 456, 45, false, true, "step.compile"},
        {5, 0.999, true, 999, 99, false, false, "step.compile"},
        {9, 0.95, false, 950, 95, true, true, "step.install"},
        {9, 0.96, true, 960, 96, true, false, "step.install"},
        {10, 1.0, false, 1000, 100, false, true, "step.done"},
        {2, 1.5, false, 1000, 100, false, true, "step.extract"}, // never past the end
        {2, -0.5, false, 0, 0, false, true, "step.extract"},
        {42, 0.5, false, 500, 50, false, true, "step.validate"}, // no such step
    };
    for (const auto& c : cases) {
        const ProgressUpdate u = progressUpdate({c.step, c.fraction}, c.cancelling);
        EXPECT_EQ(u.bar, c.bar) << c.step << " " << c.fraction;
        EXPECT_EQ(u.percent, c.percent) << c.step << " " << c.fraction;
        EXPECT_EQ(u.disableCancel, c.disableCancel) << c.step;
        EXPECT_EQ(u.showStep, c.showStep) << c.step;
        EXPECT_EQ(u.stepKey, c.stepKey) << c.step;
    }
}

// Arguments are the status key, its text arguments, the step key and the percent; the progress
// line combines percent and step name, the failed line quotes the step name, the done line inserts
// its first argument, and idle uses neither.
TEST_F(RecompilerFormTest, TheStatusLineIsComposedInTheCurrentLanguage) {
    EXPECT_EQ(statusLineText("status.progress", {}, "step.compile", 42), L"42% - Compiling");
    EXPECT_EQ(statusLineText("status.failed", {}, "step.verify", 0),
              L"Could not complete the \"Testing the built game\" step.");
    EXPECT_EQ(statusLineText("status.done", {L"C:\\J\\Varnok"}, "step.compile", 7),
              L"Done: the game is installed in C:\\J\\Varnok.");
    EXPECT_EQ(statusLineText("status.idle", {}, "", 0),
              L"Choose the images of both discs and the installation folder.");
    vk::ui::set_language("pt-BR");
    EXPECT_EQ(statusLineText("status.progress", {}, "step.compile", 42), L"42% - Compilando");
    EXPECT_EQ(statusLineText("status.failed", {}, "step.verify", 0),
              L"N\u00e3o foi poss\u00edvel concluir a etapa \"Testando o jogo compilado\".");
    // pt-BR cancelling text shows no step and no percent.
    EXPECT_EQ(statusLineText("status.cancelling", {}, "step.compile", 50), L"Cancelando...");
}

// A failed Result for the given kind and step; the message is the builder's own wording, which the
// end texts must never show to the user.
Result failed(int kind, Step step) {
    Result r;
    r.errorKind = kind;
    r.step = step;
    r.message = "the library's own message";
    r.installDir = fs::path("out") / "Varnok";
    r.logPath = fs::path("out") / ".vk-build" / "builder.log";
    return r;
}

// Success: exit code 0, a full bar of 1000, a done status carrying the install folder, and an
// Information box that names the folder and does not mention Varnok.anterior.
TEST_F(RecompilerFormTest, ASuccessfulBuildEndsWithTheFolderAndExitCodeZero) {
    Result r;
    r.ok = true;
    r.installDir = fs::path("out") / "Varnok";
    r.logPath = fs::path("out") / ".vk-build" / "builder.log";
    EndOfBuild e = endOfBuild(r);
    EXPECT_EQ(e.exitCode, 0);
    EXPECT_EQ(e.bar, 1000);
    EXPECT_EQ(e.statusKey, "status.done");
    EXPECT_EQ(e.statusArgs, std::vector<std::wstring>{vk::wide_from_path(r.installDir)});
    EXPECT_EQ(e.icon, BoxIcon::Information);
    EXPECT_EQ(e.text.rfind(L"Varnok was recompiled, tested and installed in:\n" +
                               vk::wide_from_path(r.installDir) + L"\n\nUse \"Play\"",
                           0),
              0u);
    EXPECT_FALSE(contains(e.text, L"Varnok.anterior"));

    // The previous installation could not be archived: both texts, a warning icon.
    r.warning = "a versao nova foi instalada, mas a anterior nao pode ser guardada";
    // With a warning set the exit code stays 0, but the icon becomes Warning and a note with the
    // log path is appended; the warning's own text is not checked to appear.
    e = endOfBuild(r);
    EXPECT_EQ(e.exitCode, 0);
    EXPECT_EQ(e.icon, BoxIcon::Warning);
    EXPECT_TRUE(contains(e.text, L"Varnok was recompiled"));
    EXPECT_TRUE(contains(e.text, L"\n\nNote: the previous version could not be stored as "
                                 L"Varnok.anterior. It remains in a folder next to the "
                                 L"installation; details in: " +
                                     vk::wide_from_path(r.logPath)));
}

// Cancelled wins over the error kind also set in the Result: exit code 3, bar -1, the cancelled
// status and a fixed text that says the previous installation was kept.
TEST_F(RecompilerFormTest, ACancelledBuildEndsWithExitCodeThree) {
    Result r = failed(1, Step::Compile);
    r.cancelled = true;
    const EndOfBuild e = endOfBuild(r);
    EXPECT_EQ(e.exitCode, 3);
    EXPECT_EQ(e.bar, -1);
    EXPECT_EQ(e.statusKey, "status.cancelled");
    EXPECT_EQ(e.text, L"Cancelled. The previous installation was kept.");
    EXPECT_EQ(e.icon, BoxIcon::Information);
}

// Every failure gives exit code 1, bar -1, the step key taken from Result.step and an Error icon;
// the text starts with the sentence for its kind and ends with the unchanged-installation footer
// and the log path.
TEST_F(RecompilerFormTest, AFailedBuildSaysWhatToDoByKindAndPointsToTheLog) {
    const struct {
        int kind;
        const wchar_t* start;
    } cases[] = {
        {2, L"Choose the images of both discs and the installation folder."},
        {3, L"The game image was not found. Check the chosen file."},
        {4, L"This image cannot be used."},
        {5, L"There is not enough free space"},
        {6, L"No permission to write to the chosen folder."},
        {7, L"The installation folder path is too long."},
        {8, L"Another build is using this folder. Wait for it to finish and try again."},
        {9, L"The Visual Studio C++ compiler was not found."},
        {10, L"The game data prepared in this folder is incomplete or changed."},
        {11, L"Compiling the game failed."},
        {12, L"The built game did not pass the startup test."},
        {13, L"The new version could not be installed."},
        {14, L"An unexpected error occurred."},
        {99, L"An unexpected error occurred."},
    };
    for (const auto& c : cases) {
        const Result r = failed(c.kind, Step::Verify);
        const EndOfBuild e = endOfBuild(r);
        EXPECT_EQ(e.exitCode, 1);
        EXPECT_EQ(e.bar, -1);
        EXPECT_EQ(e.statusKey, "status.failed");
        EXPECT_EQ(e.stepKey, "step.verify");
        EXPECT_EQ(e.icon, BoxIcon::Error);
        EXPECT_EQ(e.text.rfind(c.start, 0), 0u) << vk::to_utf8(e.text);
        const std::wstring footer = L"\n\nNo previous installation was changed.\n\nDiagnostic "
                                    L"details: " +
                                    vk::wide_from_path(r.logPath);
        // The text must end exactly with the footer: its length minus the footer's last position
        // equals the footer's length.
        EXPECT_EQ(e.text.size() - e.text.rfind(footer), footer.size()) << vk::to_utf8(e.text);
        EXPECT_FALSE(contains(e.text, L"the library's own message"));
    }
}

// Once the swap has moved the previous installation, the unchanged-installation sentence must be
// gone and the text must name the folder it was moved to, in both languages.
TEST_F(RecompilerFormTest, AFailedSwapThatMovedThePreviousInstallationSaysWhereItIs) {
    Result r = failed(13, Step::Install);
    r.previousMovedTo = fs::path("out") / "Varnok.old-0123456789abcdef";
    const EndOfBuild e = endOfBuild(r);
    EXPECT_EQ(e.exitCode, 1);
    EXPECT_EQ(e.stepKey, "step.install");
    EXPECT_TRUE(contains(e.text, L"The new version could not be installed."));
    EXPECT_FALSE(contains(e.text, L"No previous installation was changed"));
    EXPECT_TRUE(contains(e.text, vk::wide_from_path(r.previousMovedTo)));
    EXPECT_TRUE(contains(e.text, vk::wide_from_path(r.logPath)));

    vk::ui::set_language("pt-BR");
    const EndOfBuild pt = endOfBuild(r);
    EXPECT_FALSE(contains(pt.text, L"Nenhuma instala\u00e7\u00e3o anterior foi alterada"));
    EXPECT_TRUE(contains(pt.text, vk::wide_from_path(r.previousMovedTo)));
}

// The whole pt-BR text for kind 8 (another build uses the folder): kind sentence, footer and log
// path.
TEST_F(RecompilerFormTest, EndTextsFollowTheCurrentLanguage) {
    vk::ui::set_language("pt-BR");
    const EndOfBuild e = endOfBuild(failed(8, Step::Validate));
    EXPECT_EQ(e.text, L"Outra recompila\u00e7\u00e3o est\u00e1 usando esta pasta. Espere ela "
                      L"terminar e tente de novo.\n\nNenhuma instala\u00e7\u00e3o anterior foi "
                      L"alterada.\n\nDetalhes para diagn\u00f3stico: " +
                          vk::wide_from_path(fs::path("out") / ".vk-build" / "builder.log"));
}

} // namespace
} // namespace vk::player
