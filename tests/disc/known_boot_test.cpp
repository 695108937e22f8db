/*
 * Checks the built-in table of known boot executables, and checks that the demo discs' boot files
 * are identified by prepare_runtime_data as the matching table row whether the disc stores them
 * plain or scrambled. demo_boot reads a demo executable from the demo folder. The identification
 * test skips when that file is empty or absent, or when this build's table holds other digests
 * than the demo files have. Each disc is written into a fresh generated CDI image before being
 * prepared.
 */
#include "disc/runtime_data.h"

#include "disc/runtime_reader.h"
#include "foundation/text.h"
#include "tests/disc/disc_fixture.h"
#include "tests/support/temp_dir.h"
#include "tools/mkdisc/boot_scramble.h"

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;

// An empty result is treated by the test below as no demo file being present.
std::vector<uint8_t> demo_boot(int disc) {
    const std::string name = "1ST_READ.disc" + std::to_string(disc) + ".BIN";
    const std::string bytes = vk::test::read_file(vk::path_from_utf8(VK_DEMO_DIR) / name);
    return {bytes.begin(), bytes.end()};
}

TEST(KnownBootExecutables, TableRows) {
    const auto& t = vk::disc::kKnownBootExecutables;
    EXPECT_STREQ(t[0].label, "varnok_v1006_a");
    EXPECT_STREQ(t[1].label, "varnok_v1006_b");
    for (const auto& row : t) {
        EXPECT_STREQ(row.productNumber, "QZ-8827316");
        EXPECT_STREQ(row.version, "V1.006");
        const std::string digest = row.sha256;
        // A row's digest is either unset (empty) or a 64-character hex SHA-256.
        EXPECT_TRUE(digest.empty() || digest.size() == 64) << digest;
    }
}

// Our demo discs identify with the table the build was given by default.
TEST(KnownBootExecutables, DemoDiscsIdentifyPlainAndScrambled) {
    for (int disc = 1; disc <= 2; ++disc) {
        const std::vector<uint8_t> boot = demo_boot(disc);
        if (boot.empty()) {
            GTEST_SKIP() << "no demo boot executable in " << VK_DEMO_DIR;
        }
        // Disc 1 is checked against row 0 and disc 2 against row 1, the rows whose labels the
        // preparation must report.
        if (vk::disc::hash_bytes(boot.data(), boot.size()) !=
            vk::disc::kKnownBootExecutables[disc - 1].sha256) {
            GTEST_SKIP() << "this build accepts other boot executables than the demo's "
                            "(VK_BOOT_SHA256_DISC1/2 set)";
        }
        for (const bool scrambled : {false, true}) {
            vk::test::TempDir dir;
            const std::vector<uint8_t> stored = scrambled ? mkdisc::scramble_boot_file(boot) : boot;
            vk::test::DataDisc layout;
            // The data track gets 40 sectors plus one per whole 2048 bytes of the stored file; for
            // example, 70000 bytes give 40 + 34 = 74.
            layout.length = uint32_t(40 + stored.size() / 2048);
            vk::test::write_data_disc(
                dir / "d.cdi", vk::test::tree_layout(11702, {{"1ST_READ.BIN", stored}}), layout);
            vk::CdiImage image(dir / "d.cdi");
            const vk::disc::PrepareResult r =
                vk::disc::prepare_runtime_data(image, dir / "data", {}, nullptr);
            EXPECT_EQ(r.version, disc == 1 ? "varnok_v1006_a" : "varnok_v1006_b");
            // The manifest records whether the boot file was found scrambled, and identification
            // must succeed in both cases.
            EXPECT_EQ(vk::disc::load_manifest(dir / "data").scrambled, scrambled);
        }
    }
}

} // namespace
