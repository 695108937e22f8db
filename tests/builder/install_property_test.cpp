// Random previous installations, a random point where the next installation fails or
// is interrupted, then one installation that succeeds: the user's files must all be
// in the final installation, next to exactly the newest package.
#include "builder/install.h"

#include "tests/builder/install_test_fs.h"
#include "tests/builder/install_test_tree.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <random>

namespace vk::builder {
namespace {

namespace fs = std::filesystem;
using test::Tree;

class TreeMaker {
  public:
    explicit TreeMaker(unsigned seed) : random_(seed) {}

    int below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random_); }

    std::string content() {
        std::string text(static_cast<std::size_t>(below(40)), ' ');
        for (char& ch : text) {
            ch = static_cast<char>('a' + below(26));
        }
        return text;
    }

    // Package files are named p*, user files u*, so no user file sits at a package
    // path and no file sits where the other tree has a folder. Without a list, the
    // package keeps to the names `is_package_entry` knows and the user to others.
    Tree package(const std::string& version, bool listed) {
        static const char* const kAny[] = {"", "data/", "data/sub/", "licencas/", "bin/", "mods/"};
        static const char* const kKnown[] = {"data/", "data/sub/", "licencas/"};
        Tree tree = {{test::kExe, "game " + version}, {"VERSAO.txt", version}};
        const int count = 1 + below(8);
        for (int i = 0; i < count; ++i) {
            const std::string folder = listed ? kAny[below(6)] : kKnown[below(3)];
            tree[folder + "p" + std::to_string(below(1000)) + ".bin"] = version + content();
        }
        return tree;
    }

    Tree user(bool listed) {
        static const char* const kAny[] = {"", "data/", "saves/", "saves/old/", "mods/", "mods/m/"};
        static const char* const kOther[] = {"", "saves/", "saves/old/", "mods/m/"};
        Tree tree;
        const int count = below(8);
        for (int i = 0; i < count; ++i) {
            const std::string folder = listed ? kAny[below(6)] : kOther[below(4)];
            tree[folder + "u" + std::to_string(below(1000)) + ".txt"] = content();
        }
        if (below(3) == 0) {
            tree["instalacao.toml"] = "[saves]\nlocal = \"portatil\"\n";
        }
        return tree;
    }

    std::error_code error() {
        switch (below(3)) {
        case 0:
            return std::make_error_code(std::errc::io_error);
        case 1:
            return std::make_error_code(std::errc::no_space_on_device);
        default:
            return std::make_error_code(std::errc::permission_denied);
        }
    }

  private:
    std::mt19937 random_;
};

void run_case(unsigned seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    TreeMaker make(seed);
    vk::test::TempDir tmp;
    const fs::path install = tmp / "Varnok";
    const bool listed = make.below(4) != 0;

    const Tree user = make.user(listed);
    if (listed) {
        const fs::path first = tmp / "Varnok.new-1";
        test::make_tree(first, make.package("1", true));
        install_package(first, install, is_package_entry, nullptr);
    } else {
        test::make_tree(install, make.package("1", false));
    }
    test::make_tree(install, user);

    // One or two installations that go wrong somewhere; a second one meets whatever
    // the first left behind.
    const int failing = 1 + make.below(2);
    std::string story = listed ? "listed" : "unlisted";
    for (int attempt = 0; attempt < failing; ++attempt) {
        test::FaultyFileSystem faulty;
        const test::Op ops[] = {test::Op::Rename, test::Op::CreateDirectories, test::Op::Copy,
                                test::Op::Write, test::Op::Remove};
        const test::Op op = ops[make.below(5)];
        const int nth = 1 + make.below(4);
        const bool halt = make.below(2) == 0;
        story += std::string(halt ? "; halt" : "; fail") + " at op " +
                 std::to_string(static_cast<int>(op)) + " call " + std::to_string(nth);
        if (halt) {
            faulty.haltAt(op, nth);
        } else {
            faulty.failAt(op, nth, make.error());
        }
        const fs::path second = tmp / ("Varnok.new-2-" + std::to_string(attempt));
        test::make_tree(second, make.package("2." + std::to_string(attempt), true));
        try {
            install_package(second, install, is_package_entry, nullptr, faulty);
        } catch (const test::Halted&) {
        } catch (const std::exception&) {
        }
        // The job's staging guard removes a staged folder that was not installed.
        std::error_code ignored;
        fs::remove_all(second, ignored);
    }
    SCOPED_TRACE(story);

    const Tree newest = make.package("3", true);
    const fs::path third = tmp / "Varnok.new-3";
    test::make_tree(third, newest);
    ASSERT_NO_THROW(install_package(third, install, is_package_entry, nullptr));

    EXPECT_EQ(test::without_markers(test::read_tree(install)), test::merged(newest, user));
    EXPECT_FALSE(fs::exists(swap_journal_path(install)));
    // A marked previous installation never stays aside; an unmarked one (made by hand)
    // whose archiving failed is not the installation's to move, and stays where the
    // failure message said.
    for (const fs::path& old : test::entries_starting(tmp.path(), "Varnok.old-")) {
        EXPECT_FALSE(listed) << old;
        EXPECT_EQ(read_install_marker(old), 0u) << old;
    }
    EXPECT_TRUE(test::entries_starting(tmp.path(), "Varnok.new-").empty());
    EXPECT_TRUE(fs::exists(tmp / "Varnok.anterior"));
}

// The same seeds on every machine, however loaded: a failure names its seed and comes
// back with it.
constexpr unsigned kSeeds = 24;

TEST(InstallPropertyTest, UserFilesSurviveAnyFailurePoint) {
    for (unsigned seed = 1; seed <= kSeeds; ++seed) {
        run_case(seed);
        if (::testing::Test::HasFailure()) {
            break;
        }
    }
}

} // namespace
} // namespace vk::builder
