/*
 * Tests the source-kit check and the toml++ source lookup. make_kit writes a complete fake kit
 * into a temporary folder, leaving out any items the test names, and missing builds the exact
 * message the check is expected to return. Each test removes or adds files and then compares the
 * check's string, where an empty string means the kit passes. The order of kItems matters because
 * the check reports only the first missing item. The last test uses the kit the build copies
 * beside the test program rather than a fake one.
 */
#include "builder/kit_check.h"

#include "foundation/file_util.h"
#include "foundation/text.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace vk::builder {
namespace {

namespace fs = std::filesystem;

// The required items in the order the check is expected to visit them. TheEarliestMissingItemWins
// relies on LICENSE coming before cmake/VKIcone.cmake in this list.
const char* const kItems[] = {
    "CMakeLists.txt",
    "LICENSE",
    "VERSION",
    "config/varnok.toml",
    "app/CMakeLists.txt",
    "runtime/CMakeLists.txt",
    "native/CMakeLists.txt",
    "legacy/CMakeLists.txt",
    "transitional/CMakeLists.txt",
    "translator/CMakeLists.txt",
    "tools/CMakeLists.txt",
    "tools/vk-extract/CMakeLists.txt",
    "tools/dist/LEIA-ME.txt",
    "cmake/VKIcone.cmake",
    "app/res/varnok.ico",
    "app/res/varnok.rc.in",
    "third_party/vulkan/vulkan/vulkan.h",
};

// A complete kit with SDL3 and toml++ inside it, minus the items named.
fs::path make_kit(const test::TempDir& dir, std::initializer_list<std::string> without = {}) {
    const fs::path kit = dir / "kit";
    for (const char* item : kItems) {
        // The const char* item is compared against the std::string entries of without, so one call
        // can leave out any number of items.
        if (std::find(without.begin(), without.end(), item) == without.end()) {
            test::write_file(kit / item, "x");
        }
    }
    // SDL3 and toml++ are not in kItems, so they are written whatever without holds;
    // MissingSdl3AndToml removes the toml++ folder itself.
    test::write_file(kit / "third_party" / "SDL3" / "CMakeLists.txt", "x");
    test::write_file(kit / "third_party" / "tomlplusplus" / "CMakeLists.txt", "x");
    return kit;
}

std::string missing(const fs::path& kit, const char* item) {
    // The item is appended as one path built from its UTF-8 text rather than component by
    // component, so its own '/' separators appear in the expected message exactly as written.
    return "kit de fontes incompleto: falta " + to_utf8(kit / path_from_utf8(item));
}

TEST(KitCheck, CompleteKitPasses) {
    test::TempDir dir;
    const fs::path kit = make_kit(dir);
    EXPECT_EQ(check_source_kit(kit, kit / "third_party" / "SDL3"), "");
}

TEST(KitCheck, EachMissingItemIsNamedWithItsForwardSlashes) {
    // Each item gets a fresh TempDir, so the item left out in one pass is present again in the
    // next and exactly one item is missing each time.
    for (const char* item : kItems) {
        test::TempDir dir;
        const fs::path kit = make_kit(dir, {item});
        EXPECT_EQ(check_source_kit(kit, kit / "third_party" / "SDL3"), missing(kit, item));
    }
}

TEST(KitCheck, TheEarliestMissingItemWins) {
    test::TempDir dir;
    // Both items are missing, and LICENSE is expected because it comes first in kItems, not first
    // in the without list.
    const fs::path kit = make_kit(dir, {"cmake/VKIcone.cmake", "LICENSE"});
    EXPECT_EQ(check_source_kit(kit, kit / "third_party" / "SDL3"), missing(kit, "LICENSE"));
}

TEST(KitCheck, AFolderIsNoFile) {
    test::TempDir dir;
    const fs::path kit = make_kit(dir, {"LICENSE"});
    // A folder with the item's name still counts as missing, so the check needs a regular file and
    // not just an existing path.
    fs::create_directories(kit / "LICENSE");
    EXPECT_EQ(check_source_kit(kit, kit / "third_party" / "SDL3"), missing(kit, "LICENSE"));
}

TEST(KitCheck, MissingSdl3AndToml) {
    test::TempDir dir;
    const fs::path kit = make_kit(dir);
    // This SDL3 folder lies outside the kit and is never created, so the SDL3 failure is reported
    // before toml++ is looked at.
    const fs::path sdl3 = dir / "src" / "SDL3";
    EXPECT_EQ(check_source_kit(kit, sdl3), "fontes do SDL3 nao encontradas em " + to_utf8(sdl3));

    test::write_file(sdl3 / "CMakeLists.txt", "x");
    // Once the kit has no toml++, the fallback is a tomlplusplus-src folder beside the SDL3
    // folder, and that fallback path is the one the message names.
    fs::remove_all(kit / "third_party" / "tomlplusplus");
    EXPECT_EQ(check_source_kit(kit, sdl3),
              "fontes do toml++ nao encontradas em " + to_utf8(dir / "src" / "tomlplusplus-src"));
    test::write_file(dir / "src" / "tomlplusplus-src" / "CMakeLists.txt", "x");
    EXPECT_EQ(check_source_kit(kit, sdl3), "");
}

TEST(KitCheck, TomlSourcesInTheKitOrBesideSdl3) {
    test::TempDir dir;
    const fs::path kit = make_kit(dir);
    // The copy inside the kit is preferred even though the SDL3 folder passed here does not exist.
    EXPECT_EQ(find_toml_sources(kit, dir / "src" / "SDL3"), kit / "third_party" / "tomlplusplus");
    fs::remove_all(kit / "third_party" / "tomlplusplus");
    EXPECT_EQ(find_toml_sources(kit, dir / "src" / "SDL3"), dir / "src" / "tomlplusplus-src");
    // An SDL3 path with a trailing separator (an appended empty component) still yields the same
    // sibling folder.
    EXPECT_EQ(find_toml_sources(kit, dir / "src" / "SDL3" / ""), dir / "src" / "tomlplusplus-src");
}

// The build copies the stand-in kit of kit/ beside the programs and this test.
TEST(KitCheck, StandInKitBesideTheProgramPasses) {
    const fs::path kit = default_kit_dir();
    // ASSERT stops the test here, so the kit check below never runs against some other folder.
    ASSERT_EQ(kit, exe_dir() / "kit") << "the build did not copy the kit beside the test";
    EXPECT_EQ(check_source_kit(kit, kit / "third_party" / "SDL3"), "");
}

} // namespace
} // namespace vk::builder
