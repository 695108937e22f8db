/*
 * Tests install_package and its helpers. Each test stages a package folder beside an installation,
 * installs it over whatever is already there, and compares the resulting trees: the installation,
 * the "Varnok.anterior" archive and its rotated "Varnok.anterior-" copies, the ".Varnok.troca"
 * journal and the ".vk-package" and ".vk-install" markers. FaultyFileSystem is passed in place of
 * the real file system. It can fail or halt the nth call of one operation, optionally only for
 * paths a predicate picks, and it also counts calls and pretends that chosen folders are links.
 * Most recovery tests follow the same order: install version 1, add the player's files, break the
 * install of version 2, then require that a plain install of version 3 ends with the newest
 * package plus every user file.
 */
#include "builder/install.h"

#include "builder/records.h"
#include "foundation/file_util.h"
#include "foundation/text.h"
#include "tests/builder/install_test_fs.h"
#include "tests/builder/install_test_tree.h"
#include "tests/foundation/small_disk.h"
#include "tests/support/folder_link.h"
#include "tests/support/platform.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <sstream>

namespace vk::builder {
namespace {

namespace fs = std::filesystem;
using test::FaultyFileSystem;
using test::Op;
using test::Tree;

// ERROR_SHARING_VIOLATION, what Windows says when the game holds a file open.
std::error_code busy_error() {
    // Both branches use system_category, so these codes compare equal to errors the seam reports
    // from the host's own errno or Windows error values, not only to generic_category codes.
    return vk::test::kWindows ? std::error_code(32, std::system_category())
                              : std::error_code(EBUSY, std::system_category());
}
// The full-disk code that the tests below expect classify_error to map to ErrorKind::NoSpace.
std::error_code disk_full_error() {
    return vk::test::kWindows ? std::error_code(112, std::system_category())
                              : std::error_code(ENOSPC, std::system_category());
}
// The access-denied code, expected to classify as ErrorKind::NoPermission rather than as a generic
// install error.
std::error_code access_denied_error() {
    return vk::test::kWindows ? std::error_code(5, std::system_category())
                              : std::error_code(EACCES, std::system_category());
}

// Converts a clock reading into the marker's unit, 100-ns ticks counted from 1601. The constant is
// that count at the clock's epoch, so the epoch itself maps to exactly 116444736000000000. The
// integer division truncates nanoseconds down to whole ticks.
std::uint64_t filetime_of(std::chrono::system_clock::time_point t) {
    const auto units =
        std::chrono::duration_cast<std::chrono::nanoseconds>(t.time_since_epoch()).count() / 100;
    return 116444736000000000ULL + static_cast<std::uint64_t>(units);
}

// Splits on LF with getline. A trailing LF adds no empty last line, and a final line without LF is
// still returned. A CR would stay inside its line, which is why FirstInstallation checks for CR
// separately.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

// Gives each test its own temporary folder. The installation, its archive and its journal all live
// as siblings in that folder, named as swap_journal_path and inspect_install_target name them for
// "Varnok".
class InstallTest : public ::testing::Test {
  protected:
    // Staging folders are numbered Varnok.new-1, -2, … from a per-fixture counter, so repeated
    // installs in one test never reuse a folder. The pre-increment makes the first one -1.
    fs::path stage(const Tree& files) {
        // These names share the "Varnok.new-" prefix that many tests require to be gone after a
        // successful install. The stage is expected to be consumed, not copied.
        const fs::path dir = out() / ("Varnok.new-" + std::to_string(++stages_));
        test::make_tree(dir, files);
        return dir;
    }
    // Installs through the real file system with the default package predicate and no cancel flag.
    void install(const Tree& files) {
        install_package(stage(files), dir(), is_package_entry, nullptr);
    }
    // The same, through a caller's seam, so faults and counters apply to every file operation of
    // the install.
    void install(const Tree& files, InstallFileSystem& fs) {
        install_package(stage(files), dir(), is_package_entry, nullptr, fs);
    }

    const fs::path& out() const { return tmp_.path(); }
    fs::path dir() const { return out() / "Varnok"; }
    fs::path previous() const { return out() / "Varnok.anterior"; }
    // The journal sits beside the installation as a dot-prefixed name, not inside it, so it
    // survives while the installation folder is moved away.
    fs::path journal() const { return out() / ".Varnok.troca"; }

    // The installed files other than the list and the marker.
    Tree installed() const { return test::without_markers(test::read_tree(dir())); }

  private:
    vk::test::TempDir tmp_;
    int stages_ = 0;
};

// A first install with no previous folder: the staged folder becomes the installation, and nothing
// else is created beside it.
TEST_F(InstallTest, FirstInstallation) {
    const auto before = std::chrono::system_clock::now();
    const fs::path staged = stage(test::package("1"));
    install_package(staged, dir(), is_package_entry, nullptr);
    const auto after = std::chrono::system_clock::now();

    // The staging folder itself was moved into place rather than copied.
    EXPECT_FALSE(fs::exists(staged));
    EXPECT_EQ(installed(), test::package("1"));
    EXPECT_FALSE(fs::exists(journal()));
    EXPECT_FALSE(fs::exists(previous()));
    // Exactly one entry is left in the parent folder: no journal, no archive and no leftover
    // staging folder.
    EXPECT_EQ(test::entry_names(out()), std::vector<std::string>{"Varnok"});

    // Every package file once, then the two marker names; LF only.
    const std::string list = vk::test::read_file(dir() / ".vk-package");
    EXPECT_EQ(list.find('\r'), std::string::npos);
    std::vector<std::string> lines = lines_of(list);
    // One line per package file plus the two marker names. With package("1") of N files, the list
    // must have N + 2 lines.
    ASSERT_EQ(lines.size(), test::package("1").size() + 2);
    EXPECT_EQ(lines[lines.size() - 2], ".vk-package");
    EXPECT_EQ(lines.back(), ".vk-install");
    lines.resize(lines.size() - 2);
    // Sorting makes the check independent of the order in which the list names the package files.
    // Only the position of the two marker names is fixed.
    std::sort(lines.begin(), lines.end());
    std::vector<std::string> expected;
    for (const auto& [path, content] : test::package("1")) {
        expected.push_back(path);
    }
    EXPECT_EQ(lines, expected);

    // The marker: the installation's time in 100-ns units since 1601, then LF.
    const std::string marker = vk::test::read_file(dir() / ".vk-install");
    ASSERT_TRUE(marker.ends_with("\n"));
    const std::uint64_t value = read_install_marker(dir());
    EXPECT_EQ(marker, std::to_string(value) + "\n");
    // The marker must fall within one second (10'000'000 ticks) of the call on either side, which
    // absorbs clock granularity and the rounding in filetime_of.
    EXPECT_GE(value + 10'000'000, filetime_of(before));
    EXPECT_LE(value, filetime_of(after) + 10'000'000);
}

// When the previous installation has a package list, the list alone decides what is the package's.
// Anything not listed is carried over, even inside a package folder such as data/.
TEST_F(InstallTest, PreviousWithListKeepsUserFiles) {
    install(test::package("1"));
    const Tree user = {
        {"saves/slot1.sav", "save one"},
        {"mods/pack/legendas/pt-BR.srt", "legenda"},
        {"data/mine.txt", "user file inside a package folder"},
        {"instalacao.toml", "[saves]\nlocal = \"portatil\"\n"},
    };
    // The player's files are added after version 1 was installed, so version 1's list does not
    // name them.
    test::make_tree(dir(), user);
    // A user file where the new package puts a file of its own.
    test::make_tree(dir(), {{"data/new.bin", "user's"}});

    // Version 2 ships data/new.bin too. On that clash the package's file wins in the new
    // installation, and the user's copy survives only in the archive (checked below).
    Tree v2 = test::package("2");
    v2["data/new.bin"] = "package's";
    install(v2);

    EXPECT_EQ(installed(), test::merged(v2, user));
    EXPECT_EQ(test::without_markers(test::read_tree(previous())),
              test::merged(test::merged(test::package("1"), user), {{"data/new.bin", "user's"}}));

    // The new list names the package's files only.
    const std::string list = vk::test::read_file(dir() / ".vk-package");
    // The search for path + "\n" stops a longer listed path that merely contains a user path from
    // hiding the check.
    for (const auto& [path, content] : user) {
        EXPECT_EQ(list.find(path + "\n"), std::string::npos) << path;
    }
    EXPECT_NE(list.find("data/new.bin\n"), std::string::npos);
    EXPECT_TRUE(test::entries_starting(out(), "Varnok.old-").empty());
    EXPECT_FALSE(fs::exists(journal()));
}

// A settings file shipped by the package replaces the player's one but is never put in the list.
// At the next install it therefore counts as the user's and is carried, even though version 3 does
// not ship it.
TEST_F(InstallTest, SettingsFileOfThePackageWins) {
    install(test::package("1"));
    test::make_tree(dir(), {{"instalacao.toml", "old"}});
    install(test::merged(test::package("2"), {{"instalacao.toml", "new"}}));
    EXPECT_EQ(vk::test::read_file(dir() / "instalacao.toml"), "new");
    // Never listed, so it stays the user's at the next installation.
    EXPECT_EQ(vk::test::read_file(dir() / ".vk-package").find("instalacao.toml"),
              std::string::npos);
    // package("3") has no instalacao.toml, so "new" can only come from carry-over.
    install(test::package("3"));
    EXPECT_EQ(vk::test::read_file(dir() / "instalacao.toml"), "new");
}

// With no .vk-package in the previous folder, which was made by hand, is_package_entry decides:
// known names are dropped, and the rest, including a library inside mods/, is carried.
TEST_F(InstallTest, PreviousWithoutListUsesThePredicate) {
    const Tree package = {
        {test::kExe, "game"}, {"LEIA-ME.txt", "leia"},   {"VERSAO.txt", "0.9"},
        {test::kLib, "lib"},  {"data/boot.bin", "boot"}, {"licencas/a.txt", "a"},
    };
    const Tree user = {
        {"mods/extra" + std::string(vk::test::kWindows ? ".dll" : ".so"), "nested library"},
        {"saves/s.sav", "save"},
        {"notes.txt", "notes"},
    };
    // Names in another case: Windows folds case, so these are the package's; the host
    // tells the names apart, so there they are the user's.
    const Tree otherCase = {
        {".VK-Builder/state", "old state"},
        {vk::test::kWindows ? "OLD.DLL" : "OLD.SO", "old library"},
    };
    test::make_tree(dir(), test::merged(test::merged(package, user), otherCase));

    install(test::package("1"));
    Tree expected = test::merged(test::package("1"), user);
    // On the host, the differently cased names are not package names, so they are carried as user
    // files. On Windows, case folding makes them the package's, and they are dropped.
    if (!vk::test::kWindows) {
        expected = test::merged(expected, otherCase);
    }
    EXPECT_EQ(installed(), expected);
    // The archive keeps the previous folder whole, whichever entries were judged to be the
    // package's.
    EXPECT_EQ(test::without_markers(test::read_tree(previous())),
              test::merged(test::merged(package, user), otherCase));
}

// An empty predicate makes every unlisted entry the user's. The old executable is still not
// carried, because the new package has a file at that same path and the package wins.
TEST_F(InstallTest, WithoutPredicateEverythingIsTheUsers) {
    test::make_tree(dir(), {{test::kExe, "old game"}, {"saves/s.sav", "save"}});
    install_package(stage(test::package("1")), dir(), {}, nullptr);
    Tree expected = test::merged(test::package("1"), {{"saves/s.sav", "save"}});
    EXPECT_EQ(installed(), expected); // the old game lost to the package's
}

// Each install pushes the current archive aside under a Varnok.anterior- name before archiving the
// installation it replaces. After three installs, v3 is installed, v2 is in Varnok.anterior and v1
// is in one rotated archive.
TEST_F(InstallTest, ArchivesRotate) {
    install(test::package("1"));
    install(test::package("2"));
    EXPECT_EQ(installed(), test::package("2"));
    EXPECT_EQ(test::without_markers(test::read_tree(previous())), test::package("1"));

    install(test::package("3"));
    EXPECT_EQ(installed(), test::package("3"));
    EXPECT_EQ(test::without_markers(test::read_tree(previous())), test::package("2"));
    const auto older = test::entries_starting(out(), "Varnok.anterior-");
    ASSERT_EQ(older.size(), 1u);
    EXPECT_TRUE(test::is_archive_name(to_utf8(older[0].filename()), "Varnok")) << older[0];
    EXPECT_EQ(test::without_markers(test::read_tree(older[0])), test::package("1"));
}

// The cancel flag is already set, so the install must stop after preparing the stage and before
// touching the installation.
TEST_F(InstallTest, CancelBeforeTheSwap) {
    install(test::package("1"));
    const Tree before = test::read_tree(dir());
    const std::atomic<bool> cancel{true};
    // A FaultyFileSystem with no fault set only counts calls.
    FaultyFileSystem counting;
    const fs::path staged = stage(test::package("2"));
    try {
        install_package(staged, dir(), is_package_entry, &cancel, counting);
        FAIL() << "no exception";
    } catch (const SwapCancelled& e) {
        EXPECT_STREQ(e.what(), "cancelado antes da troca");
    }
    // Nothing was moved or removed, and the only writes were the new package's list and
    // marker.
    EXPECT_EQ(counting.calls(Op::Rename), 0);
    EXPECT_EQ(counting.calls(Op::Remove), 0);
    // The two writes are the new package's list and marker in the staging folder; no journal was
    // written.
    EXPECT_EQ(counting.calls(Op::Write), 2);
    EXPECT_EQ(test::read_tree(dir()), before);
    // The stage is left in place for the caller's staging guard to remove.
    EXPECT_TRUE(fs::exists(staged));
    EXPECT_FALSE(fs::exists(journal()));
    EXPECT_FALSE(fs::exists(previous()));
}

// A swap interrupted after each of its steps; the next installation must end with
// the newest complete installation in place, every user file in it, and nothing left
// over but archives.
struct Interruption {
    const char* label;
    Op op;
    int nth;              // among the calls of `op` made by the swap's own steps
    bool previousInPlace; // what the folder holds right after the interruption
    // True when version 2 was already the installation at the halt. It decides whether version 1
    // ends in the newest archive or in an older one.
    bool secondInstalled;
    // Whether the journal still exists right after the halt.
    bool journalLeft;
};

// gtest prints a parameter through this overload in failure messages, so a failing case is shown
// by its label.
void PrintTo(const Interruption& point, std::ostream* os) {
    *os << point.label;
}

class InterruptedSwapTest : public InstallTest,
                            public ::testing::WithParamInterface<Interruption> {};

// The paths lie outside every package folder and are absent from version 1's list, so each install
// must carry them.
const Tree kUser = {{"saves/slot1.sav", "save"}, {"mods/m/readme.txt", "mod"}};

TEST_P(InterruptedSwapTest, NextInstallationRecovers) {
    const Interruption& point = GetParam();
    install(test::package("1"));
    test::make_tree(dir(), kUser);

    FaultyFileSystem faulty;
    // Renames that the swap makes (the staging folder, the old installation) and
    // the journal's removal; carry-over makes no renames.
    faulty.haltAt(point.op, point.nth);
    // The halt throws test::Halted out of install_package, standing in for the process being
    // killed at that step.
    EXPECT_THROW(install(test::package("2"), faulty), test::Halted);
    // Without this check, a point that the swap never reaches would pass while testing nothing.
    ASSERT_TRUE(faulty.triggered());

    // What the interruption left: the journal (until it is removed) and, between
    // the renames, no installation at all.
    EXPECT_EQ(fs::exists(journal()), point.journalLeft);
    if (point.previousInPlace) {
        EXPECT_EQ(installed(), test::merged(test::package("1"), kUser));
    }
    // Between the two renames the installation is gone: the old folder sits under a Varnok.old-
    // name, and the journal holds exactly that name followed by CRLF.
    if (point.op == Op::Rename && point.nth == 2) {
        EXPECT_FALSE(fs::exists(dir()));
        const auto old = test::entries_starting(out(), "Varnok.old-");
        ASSERT_EQ(old.size(), 1u);
        const std::string line = vk::test::read_file(journal());
        EXPECT_EQ(line, to_utf8(old[0].filename()) + "\r\n");
    }

    // Imitates the job removing its unused staging folder, so only the installation's own recovery
    // is being tested.
    for (const fs::path& staged : test::entries_starting(out(), "Varnok.new-")) {
        fs::remove_all(staged); // the job's staging guard
    }
    // This plain install must first undo whatever the halt left, by restoring from the journal or
    // archiving a leftover, before it installs version 3.
    install(test::package("3"));

    EXPECT_EQ(installed(), test::merged(test::package("3"), kUser));
    EXPECT_FALSE(fs::exists(journal()));
    EXPECT_TRUE(test::entries_starting(out(), "Varnok.old-").empty());
    EXPECT_TRUE(test::entries_starting(out(), "Varnok.new-").empty());
    // The installation before the last one is the archive; an interrupted swap that
    // had already put version 2 in place leaves version 1 in an older archive.
    const Tree last = point.secondInstalled ? test::package("2") : test::package("1");
    EXPECT_EQ(test::without_markers(test::read_tree(previous())), test::merged(last, kUser));
    const auto older = test::entries_starting(out(), "Varnok.anterior-");
    if (point.secondInstalled) {
        ASSERT_EQ(older.size(), 1u);
        EXPECT_EQ(test::without_markers(test::read_tree(older[0])),
                  test::merged(test::package("1"), kUser));
    } else {
        EXPECT_TRUE(older.empty());
    }
}

// The four points follow the swap in order. Rename 1 halts after the journal is written but before
// the old folder moves, so the old folder is still in place. Rename 2 halts between the renames,
// with no installation. Remove 1 halts with version 2 installed and the journal not yet removed.
// Rename 3 halts when the journal is gone and the archive rename is about to run.
INSTANTIATE_TEST_SUITE_P(
    Points, InterruptedSwapTest,
    ::testing::Values(Interruption{"JournalWritten", Op::Rename, 1, true, false, true},
                      Interruption{"OldMovedAside", Op::Rename, 2, false, false, true},
                      Interruption{"NewInPlace", Op::Remove, 1, false, true, true},
                      Interruption{"JournalRemoved", Op::Rename, 3, false, true, false}),
    [](const auto& info) { return std::string(info.param.label); });

// Checks that halting by ending the process, where no catch or destructor runs, leaves the same
// recoverable state as halting by exception.
TEST_F(InstallTest, InterruptionEndsTheProcessForReal) {
    if constexpr (vk::test::kWindows) {
        GTEST_SKIP() << "death tests re-run the test from its start on Windows, in a fresh "
                        "temporary folder; the halt by exception covers Windows";
    }
    install(test::package("1"));
    test::make_tree(dir(), kUser);
    const fs::path staged = stage(test::package("2"));
    // With exitProcess set, the halt leaves the child process with kHaltExitCode. The parent then
    // sees the files the child left.
    EXPECT_EXIT(
        {
            FaultyFileSystem faulty;
            faulty.exitProcess = true;
            faulty.haltAt(Op::Rename, 2);
            install_package(staged, dir(), is_package_entry, nullptr, faulty);
        },
        ::testing::ExitedWithCode(test::kHaltExitCode), "");
    // Rename 2 was the halt point, so the old installation sits aside, the journal names it, and
    // there is no installation.
    EXPECT_FALSE(fs::exists(dir()));
    EXPECT_TRUE(fs::exists(journal()));
    fs::remove_all(staged);

    install(test::package("3"));
    EXPECT_EQ(installed(), test::merged(test::package("3"), kUser));
    EXPECT_EQ(test::without_markers(test::read_tree(previous())),
              test::merged(test::package("1"), kUser));
}

// A job killed after its staging folder lost its marker leaves a whole package with
// copies of the player's files beside the installation. The next installation removes
// exactly those folders: its own staging folder, other names and shapes, links and the
// folders of previous installations stay.
TEST_F(InstallTest, AbandonedStagingFoldersAreRemoved) {
    // Only names made of exactly "Varnok.new-" and 16 lowercase hex digits that are real folders
    // count as abandoned. Each kept folder breaks exactly one of those conditions.
    install(test::package("1"));
    test::make_tree(dir(), kUser);
    const Tree abandoned = test::merged(test::package("2"), kUser);
    const std::vector<std::string> removed = {"Varnok.new-0123456789abcdef",
                                              "Varnok.new-fedcba9876543210"};
    for (const std::string& name : removed) {
        test::make_tree(out() / name, abandoned);
    }
    // A stray .vk-stage file does not save removed[1] from removal.
    test::make_tree(out() / removed[1], {{".vk-stage", "x"}});
    // The kept names: another prefix or base name, 15 and 17 hex digits, old and archive folders,
    // and one hex-named folder that the seam reports as a link.
    std::vector<std::string> kept = {
        "Varnokx.new-0123456789abcdef", "Outro.new-0123456789abcdef",
        "Varnok.new-0123456789abcde",   "Varnok.new-0123456789abcdef0",
        "Varnok.old-0123456789abcdef",  "Varnok.anterior-20260101-000000-abcdef",
        "Varnok.new-1111111111111111", // shown as a link
    };
    // These differ from a removed name only in case. On Windows they would be the same folder as a
    // removed one, so they are created only on the host, where they must be kept.
    if (!vk::test::kWindows) {
        // Other folders only where names that differ in case are.
        kept.insert(kept.end(), {"Varnok.new-0123456789ABCDEF", "varnok.new-0123456789abcdef"});
    }
    for (const std::string& name : kept) {
        test::make_tree(out() / name, abandoned);
    }
    // The install's own stage has a valid abandoned-looking name, yet it must not be removed as
    // abandoned.
    const fs::path staged = out() / "Varnok.new-aaaaaaaaaaaaaaaa";
    test::make_tree(staged, test::package("3"));

    FaultyFileSystem faulty;
    faulty.pretendLinks.insert(out() / "Varnok.new-1111111111111111");
    std::vector<std::string> log;
    install_package(staged, dir(), is_package_entry, nullptr, faulty,
                    [&](const std::string& line) { log.push_back(line); });

    EXPECT_EQ(installed(), test::merged(test::package("3"), kUser));
    for (const std::string& name : removed) {
        EXPECT_FALSE(fs::exists(out() / name)) << name;
    }
    for (const std::string& name : kept) {
        EXPECT_EQ(test::read_tree(out() / name), abandoned) << name;
    }
    // Removal order is not part of the contract, so the log is sorted before it is compared.
    std::sort(log.begin(), log.end());
    EXPECT_EQ(log, (std::vector<std::string>{
                       "pacote abandonado removido: " + to_utf8(out() / removed[0]),
                       "pacote abandonado removido: " + to_utf8(out() / removed[1])}));
}

// A folder that cannot be removed is told in the log and costs the installation
// nothing.
TEST_F(InstallTest, AbandonedStagingThatCannotBeRemoved) {
    // A failed removal of an abandoned folder is only logged. The first RemoveTree call fails, the
    // folder stays whole, and the install still succeeds.
    install(test::package("1"));
    const fs::path abandoned = out() / "Varnok.new-0123456789abcdef";
    test::make_tree(abandoned, test::package("2"));
    FaultyFileSystem faulty;
    faulty.failAt(Op::RemoveTree, 1, access_denied_error());
    std::vector<std::string> log;
    install_package(stage(test::package("3")), dir(), is_package_entry, nullptr, faulty,
                    [&](const std::string& line) { log.push_back(line); });
    EXPECT_EQ(installed(), test::package("3"));
    EXPECT_EQ(test::read_tree(abandoned), test::package("2"));
    // The warning names the folder and the system's description of the error, and it is the only
    // log line.
    EXPECT_EQ(log, std::vector<std::string>{"AVISO: nao foi possivel remover o pacote abandonado " +
                                            to_utf8(abandoned) + " (" +
                                            describe_error(access_denied_error()) + ")"});
}

// Killed at each point of an installation whose staging folder has a real name; the
// next one puts an interrupted swap's previous installation back before it removes
// the abandoned package, so the player's files come from the installation.
TEST_F(InstallTest, AbandonedStagingAfterEachInterruption) {
    // Points across the whole job: list and marker writes, a carry-over copy, and both swap
    // renames.
    const std::pair<Op, int> points[] = {
        {Op::Write, 1}, {Op::Copy, 2}, {Op::Write, 3}, {Op::Rename, 1}, {Op::Rename, 2},
    };
    for (const auto& [op, nth] : points) {
        SCOPED_TRACE(::testing::Message() << "op " << static_cast<int>(op) << " call " << nth);
        // Each point starts from its own fresh folder, so no point sees another's leftovers.
        vk::test::TempDir tmp;
        const fs::path install = tmp.path() / "Varnok";
        const Tree user = {{"saves/a.sav", "a"}, {"saves/b.sav", "b"}, {"saves/c.sav", "c"}};
        test::make_tree(tmp.path() / "first", test::package("1"));
        install_package(tmp.path() / "first", install, is_package_entry, nullptr);
        test::make_tree(install, user);

        // A random_hex_token name makes the killed stage look like any real abandoned one to the
        // next install's cleanup.
        const fs::path killed = tmp.path() / ("Varnok.new-" + random_hex_token());
        test::make_tree(killed, test::package("2"));
        FaultyFileSystem faulty;
        faulty.haltAt(op, nth);
        EXPECT_THROW(install_package(killed, install, is_package_entry, nullptr, faulty),
                     test::Halted);
        ASSERT_TRUE(faulty.triggered());
        ASSERT_TRUE(fs::exists(killed));

        const fs::path next = tmp.path() / ("Varnok.new-" + random_hex_token());
        test::make_tree(next, test::package("3"));
        std::vector<std::string> log;
        // The next install must restore an interrupted swap's previous installation before it
        // deletes the killed stage, which also holds copies of the user's files. Otherwise the
        // files could be lost when the swap was halted between its renames.
        install_package(next, install, is_package_entry, nullptr,
                        [&](const std::string& line) { log.push_back(line); });
        EXPECT_EQ(test::without_markers(test::read_tree(install)),
                  test::merged(test::package("3"), user));
        EXPECT_EQ(test::without_markers(test::read_tree(tmp.path() / "Varnok.anterior")),
                  test::merged(test::package("1"), user));
        // Only the installation and its archive remain: no journal, no old folder and no staging
        // folder.
        EXPECT_EQ(test::entry_names(tmp.path()),
                  (std::vector<std::string>{"Varnok", "Varnok.anterior"}));
        EXPECT_EQ(log, std::vector<std::string>{"pacote abandonado removido: " + to_utf8(killed)});
    }
}

// The journal takes precedence over markers: it names the folder with marker 100, while another
// folder carries the newer marker 900.
TEST_F(InstallTest, JournalRestoresBeforeLeftovers) {
    // The journal names one old folder; another marked one is older history.
    test::make_tree(out() / "Varnok.old-00000000000000aa",
                    {{".vk-install", "100\n"}, {"a", "named"}});
    test::make_tree(out() / "Varnok.old-00000000000000bb",
                    {{".vk-install", "900\n"}, {"b", "other"}});
    test::make_tree(out() / "Varnok.old-00000000000000cc", {{"c", "unmarked"}});
    vk::test::write_file(journal(), "Varnok.old-00000000000000aa\r\n");

    install(test::package("1"));
    // Only "a" is carried. The restored folder has no list, so its unknown file counts as the
    // user's, while "b" belongs to history that is only archived.
    EXPECT_EQ(installed(), test::merged(test::package("1"), {{"a", "named"}}));
    // "a" came from the restored installation (no list: carried); "b" was archived.
    EXPECT_EQ(vk::test::read_file(dir() / "a"), "named");
    EXPECT_FALSE(fs::exists(dir() / "b"));
    EXPECT_EQ(vk::test::read_file(previous() / "a"), "named");
    const auto older = test::entries_starting(out(), "Varnok.anterior-");
    ASSERT_EQ(older.size(), 1u);
    EXPECT_EQ(vk::test::read_file(older[0] / "b"), "other");
    // Unmarked folders are not ours to move.
    EXPECT_EQ(vk::test::read_file(out() / "Varnok.old-00000000000000cc" / "c"), "unmarked");
    EXPECT_FALSE(fs::exists(journal()));
}

// Without a journal, the leftover with the largest marker value is taken as the previous
// installation. Marker 7 beats 5, so "newer" is restored and carried, and "older" is rotated into
// an archive.
TEST_F(InstallTest, NewestLeftoverWithoutJournal) {
    test::make_tree(out() / "Varnok.old-1111111111111111",
                    {{".vk-install", "5\n"}, {"s", "older"}});
    test::make_tree(out() / "Varnok.old-2222222222222222",
                    {{".vk-install", "7\n"}, {"s", "newer"}});
    install(test::package("1"));
    EXPECT_EQ(vk::test::read_file(dir() / "s"), "newer");
    EXPECT_EQ(vk::test::read_file(previous() / "s"), "newer");
    const auto older = test::entries_starting(out(), "Varnok.anterior-");
    ASSERT_EQ(older.size(), 1u);
    EXPECT_EQ(vk::test::read_file(older[0] / "s"), "older");
}

// A cut-short journal names no existing folder, so the install falls back to markers and restores
// the only marked leftover.
TEST_F(InstallTest, TruncatedJournalFallsBackToTheMarker) {
    // Power lost while the journal was being written: the name is cut short, and the
    // marked folder is still found by its marker.
    test::make_tree(out() / "Varnok.old-0123456789abcdef",
                    {{".vk-install", "77\n"}, {"saves/s.sav", "save"}});
    vk::test::write_file(journal(), "Varnok.old-0123");
    install(test::package("1"));
    EXPECT_EQ(installed(), test::merged(test::package("1"), {{"saves/s.sav", "save"}}));
    EXPECT_EQ(vk::test::read_file(previous() / "saves" / "s.sav"), "save");
    EXPECT_FALSE(fs::exists(journal()));
}

TEST_F(InstallTest, JournalThatNamesAnythingElseIsIgnored) {
    // Each text names something other than an exact Varnok.old- name of 16 lowercase hex digits in
    // the same folder: another name, a path outside it, uppercase or wrong-length hex, or the
    // archive.
    const char* const journals[] = {
        "other\r\n",
        "../outside\r\n",
        "Varnok.old-00000000000000AA\r\n",
        "Varnok.old-00000000000000a\r\n",
        "Varnok.old-00000000000000aaa\r\n",
        "Varnok.anterior\r\n",
    };
    // A fresh folder for each journal text, so one text cannot disturb the next.
    for (const char* text : journals) {
        vk::test::TempDir tmp;
        const fs::path out = tmp / "out";
        for (const char* name :
             {"other", "Varnok.old-00000000000000AA", "Varnok.old-00000000000000a",
              "Varnok.old-00000000000000aaa", "Varnok.anterior"}) {
            // Folders under every name a journal points at, to show that none is restored into the
            // installation or moved.
            test::make_tree(out / name, {{"keep", name}});
        }
        test::make_tree(tmp / "outside", {{"keep", "outside"}});
        vk::test::write_file(out / ".Varnok.troca", text);
        const fs::path staged = out / "Varnok.new-1";
        test::make_tree(staged, test::package("1"));
        install_package(staged, out / "Varnok", is_package_entry, nullptr);
        // The installation holds exactly version 1, with nothing carried from any folder the
        // journal named.
        EXPECT_EQ(test::without_markers(test::read_tree(out / "Varnok")), test::package("1"))
            << text;
        EXPECT_EQ(vk::test::read_file(tmp / "outside" / "keep"), "outside") << text;
        EXPECT_EQ(vk::test::read_file(out / "other" / "keep"), "other") << text;
    }
}

// Failures while preparing the stage (list, marker, journal or carry-over) must leave the previous
// installation exactly as it was: nothing renamed, no archive and no old folder.
TEST_F(InstallTest, WriteFailuresStopBeforeTheSwap) {
    struct Case {
        const char* label;
        Op op;
        const char* name; // last component of the failing call's path
        std::string message;
    };
    const Case cases[] = {
        {"package list", Op::Write, ".vk-package", "nao foi possivel gravar a lista do pacote"},
        {"install marker", Op::Write, ".vk-install",
         "nao foi possivel gravar a marca da instalacao"},
        {"journal", Op::Write, ".Varnok.troca",
         "nao foi possivel registrar a troca em " + to_utf8(journal())},
        {"carry-over copy", Op::Copy, "slot1.sav", ""},
        {"carry-over folder", Op::CreateDirectories, "saves", ""},
    };
    install(test::package("1"));
    test::make_tree(dir(), kUser);
    const Tree before = test::read_tree(dir());
    for (const Case& c : cases) {
        FaultyFileSystem faulty;
        const std::string name = c.name;
        // Only the first call of the operation whose source or target file name matches fails.
        // Other calls of the same operation proceed.
        faulty.failAt(c.op, 1, disk_full_error(), [name](const fs::path& a, const fs::path& b) {
            return to_utf8(a.filename()) == name || to_utf8(b.filename()) == name;
        });
        const fs::path staged = stage(test::package("2"));
        // Handlers go from the most specific type to the most general. A SwapError or
        // runtime_error carries the expected message. A filesystem_error, whose message is empty
        // in the table, is expected only for carry-over failures.
        try {
            install_package(staged, dir(), is_package_entry, nullptr, faulty);
            ADD_FAILURE() << c.label << ": no exception";
        } catch (const SwapError& e) {
            EXPECT_EQ(e.what(), c.message) << c.label;
            // The system's error comes along: a full disk is classified as one.
            EXPECT_EQ(e.code(), disk_full_error()) << c.label;
            EXPECT_EQ(classify_error(e.code(), ErrorKind::Install), ErrorKind::NoSpace) << c.label;
        } catch (const fs::filesystem_error& e) {
            EXPECT_EQ(c.message, "") << c.label;
            EXPECT_EQ(e.code(), disk_full_error()) << c.label;
            // A full disk is the new package's: the error names the file in it.
            EXPECT_EQ(to_utf8(e.path1()).rfind(to_utf8(staged), 0), 0u)
                << c.label << ": " << e.path1();
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(e.what(), c.message) << c.label;
        }
        EXPECT_TRUE(faulty.triggered()) << c.label;
        // The comparison is against the whole tree, markers included, so the failure must not even
        // touch the installation's marker or list.
        EXPECT_EQ(test::read_tree(dir()), before) << c.label;
        EXPECT_TRUE(fs::exists(staged)) << c.label;
        EXPECT_FALSE(fs::exists(previous())) << c.label;
        EXPECT_TRUE(test::entries_starting(out(), "Varnok.old-").empty()) << c.label;
        // Removes this case's stage so the next case's checks on staged folders see only its own.
        fs::remove_all(staged);
    }
}

// The first rename, which moves the previous folder aside, fails with a sharing violation. The
// previous folder stays exactly where it was, with or without the game in it.
TEST_F(InstallTest, FirstRenameFailingKeepsThePrevious) {
    // A foreign folder without the game: the previous folder never moved, so the
    // message must say it was kept, not name a folder that does not exist.
    for (const bool withGame : {true, false}) {
        vk::test::TempDir tmp;
        const fs::path out = tmp.path();
        const fs::path install = out / "Varnok";
        Tree previous = {{"notes.txt", "mine"}};
        if (withGame) {
            previous[test::kExe] = "game";
        }
        test::make_tree(install, previous);
        const fs::path staged = out / "Varnok.new-1";
        test::make_tree(staged, test::package("2"));

        FaultyFileSystem faulty;
        faulty.failAt(Op::Rename, 1, busy_error(),
                      [&](const fs::path& from, const fs::path&) { return from == install; });
        try {
            install_package(staged, install, is_package_entry, nullptr, faulty);
            ADD_FAILURE() << "no exception";
        } catch (const SwapError& e) {
            EXPECT_EQ(std::string(e.what()),
                      "nao foi possivel trocar a versao instalada (" +
                          describe_error(busy_error()) +
                          "). O jogo esta aberto? A versao anterior foi mantida.");
            EXPECT_EQ(e.code(), busy_error());
            EXPECT_EQ(classify_error(e.code(), ErrorKind::Install), ErrorKind::Install);
        }
        EXPECT_EQ(test::read_tree(install), previous);
        // The journal was written before the failed rename, and the swap leaves it behind.
        EXPECT_TRUE(fs::exists(out / ".Varnok.troca")); // stays after a failed swap
        EXPECT_TRUE(fs::exists(staged));
    }
}

// The rename of the stage into the installation's place fails. The predicate matches every rename
// into dir(), but failAt fails only the first, so the restore, which also renames into dir(),
// succeeds.
TEST_F(InstallTest, SecondRenameFailingRestores) {
    install(test::package("1"));
    test::make_tree(dir(), kUser);
    const Tree before = test::read_tree(dir());
    FaultyFileSystem faulty;
    faulty.failAt(Op::Rename, 1, access_denied_error(),
                  [&](const fs::path&, const fs::path& to) { return to == dir(); });
    const fs::path staged = stage(test::package("2"));
    try {
        install_package(staged, dir(), is_package_entry, nullptr, faulty);
        ADD_FAILURE() << "no exception";
    } catch (const SwapError& e) {
        EXPECT_TRUE(std::string(e.what()).ends_with("A versao anterior foi mantida.")) << e.what();
        EXPECT_EQ(classify_error(e.code(), ErrorKind::Install), ErrorKind::NoPermission);
        // An empty movedTo means the previous installation is back in place.
        EXPECT_TRUE(e.movedTo().empty());
    }
    EXPECT_EQ(test::read_tree(dir()), before);
    EXPECT_TRUE(test::entries_starting(out(), "Varnok.old-").empty());
    EXPECT_TRUE(fs::exists(staged));
}

// With no previous folder, the first rename is the stage into place. Its failure reports the same
// message, and no installation appears.
TEST_F(InstallTest, FirstInstallationRenameFailing) {
    FaultyFileSystem faulty;
    faulty.failAt(Op::Rename, 1, disk_full_error());
    try {
        install(test::package("1"), faulty);
        ADD_FAILURE() << "no exception";
    } catch (const SwapError& e) {
        EXPECT_EQ(std::string(e.what()),
                  "nao foi possivel trocar a versao instalada (" +
                      describe_error(disk_full_error()) +
                      "). O jogo esta aberto? A versao anterior foi mantida.");
        EXPECT_EQ(classify_error(e.code(), ErrorKind::Install), ErrorKind::NoSpace);
    }
    EXPECT_FALSE(fs::exists(dir()));
    EXPECT_FALSE(fs::exists(journal())); // nothing to record without a previous installation
}

// failFrom fails every matching rename from the first one on, so both the new install and the
// restore of the old one fail. The message then names where the previous installation lies.
TEST_F(InstallTest, RestoreFailingNamesWhereThePreviousIs) {
    for (const bool marked : {true, false}) {
        vk::test::TempDir tmp;
        const fs::path out = tmp.path();
        const fs::path install = out / "Varnok";
        Tree previous = test::merged(test::package("1"), kUser);
        if (marked) {
            previous[".vk-install"] = "12345\n";
        }
        test::make_tree(install, previous);
        const fs::path staged = out / "Varnok.new-1";
        test::make_tree(staged, test::package("2"));

        // Every rename into the installation's place fails: the new one and the
        // restore of the old one.
        FaultyFileSystem faulty;
        faulty.failFrom(Op::Rename, 1, busy_error(),
                        [&](const fs::path&, const fs::path& to) { return to == install; });

        fs::path oldDir;
        try {
            install_package(staged, install, is_package_entry, nullptr, faulty);
            ADD_FAILURE() << "no exception";
        } catch (const SwapError& e) {
            const auto old = test::entries_starting(out, "Varnok.old-");
            ASSERT_EQ(old.size(), 1u);
            oldDir = old[0];
            // A marked previous folder is restored automatically by the next run. An unmarked one
            // must be renamed back by hand, so the message tells the user how.
            const std::string tail = marked
                                         ? " e volta sozinha na proxima execucao do Builder."
                                         : "; renomeie-a de volta para " + to_utf8(install) + ".";
            EXPECT_EQ(std::string(e.what()),
                      "nao foi possivel trocar a versao instalada (" +
                          describe_error(busy_error()) +
                          ") nem restaurar a anterior. A versao anterior esta em " +
                          to_utf8(oldDir) + tail);
            EXPECT_EQ(e.movedTo(), oldDir);
        }
        ASSERT_FALSE(oldDir.empty());
        EXPECT_FALSE(fs::exists(install));
        EXPECT_EQ(test::read_tree(oldDir), previous);
        EXPECT_TRUE(fs::exists(out / ".Varnok.troca"));

        // The follow-up install restores the marked folder through the journal first, then
        // archives it whole, marker included.
        if (marked) {
            // "It comes back by itself": the next installation puts it back first.
            fs::remove_all(staged);
            const fs::path next = out / "Varnok.new-2";
            test::make_tree(next, test::package("3"));
            install_package(next, install, is_package_entry, nullptr);
            EXPECT_EQ(test::without_markers(test::read_tree(install)),
                      test::merged(test::package("3"), kUser));
            EXPECT_EQ(test::read_tree(out / "Varnok.anterior"), previous);
        }
    }
}

// Only the final rename into Varnok.anterior fails. Version 2 is installed and the journal is
// removed, but version 1 stays under its Varnok.old- name, and the error says where.
TEST_F(InstallTest, ArchiveFailureKeepsTheNewInstallation) {
    install(test::package("1"));
    FaultyFileSystem faulty;
    faulty.failAt(Op::Rename, 1, access_denied_error(),
                  [&](const fs::path&, const fs::path& to) { return to == previous(); });
    try {
        install(test::package("2"), faulty);
        ADD_FAILURE() << "no exception";
    } catch (const ArchiveError& e) {
        const auto old = test::entries_starting(out(), "Varnok.old-");
        ASSERT_EQ(old.size(), 1u);
        EXPECT_EQ(std::string(e.what()),
                  "a versao nova foi instalada, mas a anterior nao pode ser guardada em " +
                      to_utf8(previous()) + " (" + describe_error(access_denied_error()) +
                      "); ela continua em " + to_utf8(old[0]));
    }
    EXPECT_EQ(installed(), test::package("2"));
    EXPECT_FALSE(fs::exists(journal()));
    // The next installation archives the leftover.
    install(test::package("3"));
    EXPECT_EQ(installed(), test::package("3"));
    EXPECT_TRUE(test::entries_starting(out(), "Varnok.old-").empty());
    EXPECT_EQ(test::without_markers(test::read_tree(previous())), test::package("2"));
    const auto older = test::entries_starting(out(), "Varnok.anterior-");
    ASSERT_EQ(older.size(), 1u);
    EXPECT_EQ(test::without_markers(test::read_tree(older[0])), test::package("1"));
}

// The existing archive (v1) cannot be renamed aside. The install still succeeds, but v1 stays in
// Varnok.anterior and v2 goes into a fresh Varnok.anterior- folder.
TEST_F(InstallTest, ArchiveAsideFailingTakesAFreshName) {
    install(test::package("1"));
    install(test::package("2"));
    FaultyFileSystem faulty;
    faulty.failAt(Op::Rename, 1, access_denied_error(),
                  [&](const fs::path& from, const fs::path&) { return from == previous(); });
    install(test::package("3"), faulty);
    EXPECT_TRUE(faulty.triggered());
    EXPECT_EQ(installed(), test::package("3"));
    EXPECT_EQ(test::without_markers(test::read_tree(previous())), test::package("1"));
    const auto older = test::entries_starting(out(), "Varnok.anterior-");
    ASSERT_EQ(older.size(), 1u);
    EXPECT_EQ(test::without_markers(test::read_tree(older[0])), test::package("2"));
}

TEST_F(InstallTest, JournalBytes) {
    // The journal holds the folder name in UTF-8 on both targets, whatever characters
    // the installation name has.
    const std::string names[] = {"Varn\xc3\xb6k", "Varnok\xe4\xb8\xad"};
    for (const std::string& name : names) {
        vk::test::TempDir tmp;
        const fs::path install = tmp / path_from_utf8(name);
        test::make_tree(install, test::package("1"));
        const fs::path staged = tmp / "new";
        test::make_tree(staged, test::package("2"));
        FaultyFileSystem faulty;
        // Halting at the second rename leaves the journal and no installation, which is the state
        // the journal exists for.
        faulty.haltAt(Op::Rename, 2);
        const fs::path journal = tmp / path_from_utf8("." + name + ".troca");
        EXPECT_THROW(install_package(staged, install, is_package_entry, nullptr, faulty),
                     test::Halted);
        const std::string bytes = vk::test::read_file(journal);
        ASSERT_TRUE(bytes.ends_with("\r\n")) << bytes;
        EXPECT_TRUE(bytes.starts_with(name + ".old-")) << bytes;
        // Length = name + ".old-" (5) + 16 hex digits + CRLF (2). For the first name, 7 bytes,
        // that makes 7 + 5 + 16 + 2 = 30.
        EXPECT_EQ(bytes.size(), name.size() + 5 + 16 + 2);
        // Read back: the halt came between the renames, so the journal brings the
        // previous installation home before the next one.
        EXPECT_FALSE(fs::exists(install));
        fs::remove_all(staged);
        test::make_tree(staged, test::package("3"));
        install_package(staged, install, is_package_entry, nullptr);
        EXPECT_EQ(test::without_markers(test::read_tree(install)), test::package("3"));
        EXPECT_EQ(test::without_markers(test::read_tree(tmp / path_from_utf8(name + ".anterior"))),
                  test::package("1"));
    }
}

// A journal left by an older Windows builder, one byte per character, still brings the
// previous installation home.
TEST_F(InstallTest, OneBytePerCharacterJournalIsStillRead) {
    // The journal names the aa folder with the non-ASCII character as a single byte. The bb
    // folder's newer marker would win on a marker fallback, so finding "a" in the archive proves
    // the journal itself was read.
    if constexpr (!vk::test::kWindows) {
        GTEST_SKIP() << "only Windows builders wrote one-byte journals";
    }
    vk::test::TempDir tmp;
    const std::string name = "Varn\xc3\xb6k";
    const std::string old = ".old-00000000000000aa";
    test::make_tree(tmp / path_from_utf8(name + old), {{".vk-install", "100\n"}, {"a", "home"}});
    test::make_tree(tmp / path_from_utf8(name + ".old-00000000000000bb"),
                    {{".vk-install", "900\n"}, {"b", "newer marker"}});
    vk::test::write_file(tmp / path_from_utf8("." + name + ".troca"), "Varn\xf6k" + old + "\r\n");
    const fs::path staged = tmp / "new";
    test::make_tree(staged, test::package("1"));
    install_package(staged, tmp / path_from_utf8(name), is_package_entry, nullptr);
    EXPECT_EQ(vk::test::read_file(tmp / path_from_utf8(name + ".anterior") / "a"), "home");
}

TEST_F(InstallTest, LinksAreCarriedAsLinks) {
    // Links to a folder and to a file, and a dangling relative link, must arrive as links with the
    // same targets, not as copies of what they point to.
    if constexpr (vk::test::kWindows) {
        GTEST_SKIP() << "the Windows standard library here cannot create symbolic links";
    }
    vk::test::TempDir outside;
    test::make_tree(outside.path(), {{"secret.txt", "outside"}});
    install(test::package("1"));
    fs::create_directories(dir() / "mods");
    fs::create_directory_symlink(outside.path(), dir() / "mods" / "linked");
    fs::create_symlink(outside / "secret.txt", dir() / "save.lnk");
    fs::create_symlink("../relative/target", dir() / "mods" / "dangling");

    install(test::package("2"));
    EXPECT_TRUE(fs::is_symlink(dir() / "mods" / "linked"));
    EXPECT_EQ(fs::read_symlink(dir() / "mods" / "linked"), outside.path());
    EXPECT_TRUE(fs::is_symlink(dir() / "save.lnk"));
    EXPECT_TRUE(fs::is_symlink(dir() / "mods" / "dangling"));
    EXPECT_EQ(fs::read_symlink(dir() / "mods" / "dangling"), "../relative/target");
    // Nothing behind the links was read into the package or changed.
    EXPECT_EQ(test::read_tree(outside.path()), (Tree{{"secret.txt", "outside"}}));
    EXPECT_EQ(installed(), test::package("2"));
}

// A player's saves folder kept elsewhere through a junction, shown as a link through
// the file-system seam (the systems that run the tests cannot always make junctions):
// it is not entered, its files are not copied one by one nor listed, and the link
// itself is carried into the new installation, every time.
TEST_F(InstallTest, JunctionOfThePlayerIsCarriedAsALink) {
    // The seam reports saves as a link. It must be copied once as a link, and its files are
    // neither entered nor listed.
    install(test::package("1"));
    test::make_tree(dir() / "saves", {{"slot1.sav", "40 horas"}});
    FaultyFileSystem links;
    links.pretendLinks.insert(dir() / "saves");
    install(test::package("2"), links);
    EXPECT_EQ(links.copiedLinks, std::vector<fs::path>{dir() / "saves"});
    EXPECT_EQ(vk::test::read_file(dir() / "saves"), "link " + (dir() / "saves").string());
    EXPECT_EQ(vk::test::read_file(previous() / "saves" / "slot1.sav"), "40 horas");
    EXPECT_EQ(vk::test::read_file(dir() / ".vk-package").find("saves"), std::string::npos);
}

// The same with a real junction (or a symbolic link on the host), where it can be made.
TEST_F(InstallTest, RealFolderLinkIsCarriedAndItsTargetKept) {
    // The folder link is carried, still reaches its target, is not listed, and leaves the target
    // untouched.
    vk::test::TempDir elsewhere;
    test::make_tree(elsewhere.path(), {{"slot1.sav", "40 horas"}});
    install(test::package("1"));
    if (!vk::test::make_folder_link(dir() / "saves", elsewhere.path())) {
        GTEST_SKIP() << vk::test::kNoFolderLink;
    }
    install(test::package("2"));
    EXPECT_TRUE(vk::is_link(dir() / "saves"));
    EXPECT_EQ(vk::test::read_file(dir() / "saves" / "slot1.sav"), "40 horas");
    EXPECT_EQ(vk::test::read_file(dir() / ".vk-package").find("saves"), std::string::npos);
    EXPECT_EQ(test::read_tree(elsewhere.path()), (Tree{{"slot1.sav", "40 horas"}}));
}

// The error from the first rename is kept unchanged in SwapError and sorted by classify_error,
// with busy falling back to the default given, ErrorKind::Install.
TEST_F(InstallTest, SwapErrorsAreClassified) {
    struct Case {
        std::error_code code;
        int kind;
    };
    const Case cases[] = {
        {disk_full_error(), ErrorKind::NoSpace},
        {access_denied_error(), ErrorKind::NoPermission},
        {busy_error(), ErrorKind::Install},
    };
    for (const Case& c : cases) {
        vk::test::TempDir tmp;
        test::make_tree(tmp / "Varnok", test::package("1"));
        test::make_tree(tmp / "Varnok.new-1", test::package("2"));
        FaultyFileSystem faulty;
        faulty.failAt(Op::Rename, 1, c.code);
        try {
            install_package(tmp / "Varnok.new-1", tmp / "Varnok", is_package_entry, nullptr,
                            faulty);
            ADD_FAILURE() << "no exception";
        } catch (const SwapError& e) {
            EXPECT_EQ(e.code(), c.code);
            EXPECT_EQ(classify_error(e.code(), ErrorKind::Install), c.kind) << c.code.message();
        }
    }
}

TEST(InstallTargetTest, Inspect) {
    vk::test::TempDir tmp;
    const fs::path base = tmp.path();

    // A missing folder still yields its path and its archive path, with every flag false.
    InstallTargetState state = inspect_install_target(base, L"Varnok");
    EXPECT_EQ(state.dir, base / "Varnok");
    EXPECT_EQ(state.previous, base / "Varnok.anterior");
    EXPECT_FALSE(state.non_empty_dir || state.has_marker || state.portable_saves);

    fs::create_directory(base / "Varnok");
    state = inspect_install_target(base, L"Varnok");
    EXPECT_FALSE(state.non_empty_dir || state.has_marker || state.portable_saves);

    // A marker value of 0 reads as no marker, even though the file exists.
    test::make_tree(base / "Varnok", {{"foreign.txt", "x"}, {".vk-install", "0\n"}});
    state = inspect_install_target(base, L"Varnok");
    EXPECT_TRUE(state.non_empty_dir);
    EXPECT_FALSE(state.has_marker);
    EXPECT_FALSE(state.portable_saves);

    test::make_tree(base / "Varnok", {{".vk-install", "133000000000000000\n"}});
    state = inspect_install_target(base, L"Varnok");
    EXPECT_TRUE(state.non_empty_dir && state.has_marker);
    EXPECT_FALSE(state.portable_saves);

    // portable_saves follows the settings file's saves entry.
    test::make_tree(base / "Varnok", {{"instalacao.toml", "[saves]\nlocal = \"portatil\"\n"}});
    state = inspect_install_target(base, L"Varnok");
    EXPECT_TRUE(state.non_empty_dir && state.has_marker && state.portable_saves);

    // A file in the folder's place is no installation.
    test::make_tree(base, {{"file", "x"}});
    // A plain file in the folder's place does not count as a non-empty installation.
    state = inspect_install_target(base, L"file");
    EXPECT_FALSE(state.non_empty_dir);

    // Names beyond ASCII reach the right folder on both targets.
    test::make_tree(base / path_from_utf8("Varn\xc3\xb6k"), {{"x", "y"}});
    state = inspect_install_target(base, from_utf8("Varn\xc3\xb6k"));
    EXPECT_TRUE(state.non_empty_dir);
    EXPECT_EQ(state.previous, base / path_from_utf8("Varn\xc3\xb6k.anterior"));
}

TEST(InstallHelpersTest, IsPackageEntry) {
    struct Case {
        std::string path;
        bool package;
        bool packageOnHost; // where case decides
    };
    const std::string lib = vk::test::kWindows ? ".dll" : ".so";
    // The two columns differ only on rows where case alone decides. Windows uses the first column,
    // and the host the second.
    const Case cases[] = {
        {test::kExe, true, true},
        {"LEIA-ME.txt", true, true},
        {"VERSAO.txt", true, true},
        {"licencas", true, true},
        {"licencas/SDL3-zlib.txt", true, true},
        {".vk-builder", true, true},
        {"data", true, true},
        {"data/video/x.mp4", true, true},
        {"top" + lib, true, true},
        {"mods/extra" + lib, false, false},
        {"saves/s.sav", false, false},
        {"instalacao.toml", false, false},
        {"", false, false},
        {"DATA/x", true, false},
        {"leia-me.TXT", true, false},
        {"TOP" + (vk::test::kWindows ? std::string(".DLL") : std::string(".SO")), true, false},
        {"database/x", false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(is_package_entry(path_from_utf8(c.path)),
                  vk::test::kWindows ? c.package : c.packageOnHost)
            << c.path;
    }
}

TEST(InstallHelpersTest, MarkerAndNames) {
    vk::test::TempDir tmp;
    // A folder with no marker file reads as 0.
    EXPECT_EQ(read_install_marker(tmp.path()), 0u);
    const std::pair<std::string, std::uint64_t> markers[] = {
        {"133000000000000000\n", 133000000000000000ULL},
        {"  \n 42", 42},
        {"18446744073709551615", 18446744073709551615ULL},
        {"abc", 0},
        {"", 0},
        {"0\n", 0},
    };
    for (const auto& [text, value] : markers) {
        vk::test::write_file(tmp / ".vk-install", text);
        EXPECT_EQ(read_install_marker(tmp.path()), value) << text;
    }

    // The journal path is the installation's parent, plus a dot, the installation's name and
    // ".troca".
    EXPECT_EQ(swap_journal_path(tmp / "Varnok"), tmp / ".Varnok.troca");
    EXPECT_EQ(swap_journal_path(fs::path("out") / "Jogo"), fs::path("out") / ".Jogo.troca");

    // archive_name returns an unused Varnok.anterior- style name in the given folder without
    // creating it.
    const fs::path name = archive_name(tmp.path(), tmp / "Varnok");
    EXPECT_EQ(name.parent_path(), tmp.path());
    EXPECT_TRUE(test::is_archive_name(to_utf8(name.filename()), "Varnok")) << name;
    EXPECT_FALSE(fs::exists(name));

    EXPECT_EQ(lower_copy(L"ABC-xyz/Data.DLL"), L"abc-xyz/data.dll");
    // Lowercasing covers non-ASCII letters as well as ASCII ones, and an empty string stays empty.
    EXPECT_EQ(lower_copy(from_utf8("\xc3\x81GUA")), from_utf8("\xc3\xa1gua"));
    EXPECT_EQ(lower_copy(L""), L"");
}

// A real full disk while the user's files are carried over: the system's own no-space
// error (a full disk for the job, not an I/O error), naming the copy in the new
// package; the previous installation and the user's files stay exactly as they were.
TEST(InstallFullDisk, CarryOverOnAFullDiskKeepsThePreviousInstallation) {
    // A 6 MiB disk: version 1 plus a 4 MiB user file fits, but carrying that file into the stage
    // needs another 4 MiB, so the copy runs out of space.
    vk::test::SmallDisk disk(6 * 1024 * 1024);
    if (disk.path().empty()) {
        GTEST_SKIP() << disk.why();
    }
    const fs::path install = disk / "Varnok";
    test::make_tree(disk / "Varnok.new-1", test::package("1"));
    install_package(disk / "Varnok.new-1", install, is_package_entry, nullptr);
    test::make_tree(install, {{"saves/slot1.sav", "mine"},
                              {"mods/grande.bin", std::string(4 * 1024 * 1024, 'g')}});
    const Tree before = test::read_tree(install);
    const fs::path staged = disk / "Varnok.new-2";
    test::make_tree(staged, test::package("2"));
    try {
        install_package(staged, install, is_package_entry, nullptr);
        ADD_FAILURE() << "no exception";
    } catch (const fs::filesystem_error& e) {
        EXPECT_EQ(classify_error(e.code(), ErrorKind::Install), ErrorKind::NoSpace)
            << e.code().value() << " " << e.what();
        // The error names the copy's target inside the stage, and classifies as a full disk.
        EXPECT_EQ(e.path1(), staged / "mods" / "grande.bin") << e.what();
    }
    EXPECT_EQ(test::read_tree(install), before);
    EXPECT_FALSE(fs::exists(disk / "Varnok.anterior"));
    // The copy that failed partway must not be left behind to fill the disk.
    EXPECT_FALSE(fs::exists(staged / "mods" / "grande.bin")) << "a partial copy was left";
}

} // namespace
} // namespace vk::builder

namespace vk::builder {
namespace {

TEST(InstallFileSystemTest, RealEffects) {
    namespace fs = std::filesystem;
    // Each call returns an error_code, so true means failure.
    InstallFileSystem& files = real_install_file_system();
    vk::test::TempDir tmp;
    test::make_tree(tmp / "a", {{"x", "x"}});
    fs::create_directory(tmp / "empty");

    // rename(2) would silently replace an empty folder; Windows refuses, and so do we.
    EXPECT_TRUE(files.rename(tmp / "a", tmp / "empty"));
    EXPECT_EQ(vk::test::read_file(tmp / "a" / "x"), "x");
    EXPECT_TRUE(fs::is_empty(tmp / "empty"));
    EXPECT_FALSE(files.rename(tmp / "a", tmp / "b"));
    EXPECT_EQ(vk::test::read_file(tmp / "b" / "x"), "x");
    // Renaming a missing source fails.
    EXPECT_TRUE(files.rename(tmp / "missing", tmp / "c"));

    // Copies never overwrite.
    vk::test::write_file(tmp / "y", "y");
    // Copying onto an existing file fails, and the file keeps its content.
    EXPECT_TRUE(files.copy(tmp / "y", tmp / "b" / "x"));
    EXPECT_EQ(vk::test::read_file(tmp / "b" / "x"), "x");
    EXPECT_FALSE(files.copy(tmp / "y", tmp / "b" / "y"));
    EXPECT_EQ(vk::test::read_file(tmp / "b" / "y"), "y");

    EXPECT_FALSE(files.write(tmp / "w", "bytes\n"));
    EXPECT_EQ(vk::test::read_file(tmp / "w"), "bytes\n");
    // Writing again replaces the whole content, so a shorter write leaves no tail.
    EXPECT_FALSE(files.write(tmp / "w", "b"));
    EXPECT_EQ(vk::test::read_file(tmp / "w"), "b");
    const std::error_code failed = files.write(tmp / "missing" / "w", "x");
    EXPECT_TRUE(failed);
    EXPECT_NE(failed.value(), 0);

    EXPECT_FALSE(files.create_directories(tmp / "d" / "e"));
    EXPECT_TRUE(fs::is_directory(tmp / "d" / "e"));
    // Creating folders below a regular file fails.
    EXPECT_TRUE(files.create_directories(tmp / "w" / "e")); // through a file
    EXPECT_FALSE(files.remove(tmp / "w"));
    EXPECT_FALSE(fs::exists(tmp / "w"));
}

} // namespace
} // namespace vk::builder
