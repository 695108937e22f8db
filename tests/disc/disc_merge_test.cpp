/*
 * Tests merging two prepared discs into the first disc's folder, and the check of the combined
 * manifest that follows. The Merge fixture makes and prepares two CDIs whose files overlap in
 * chosen ways: identical, same size with other content, other size, letter case only, and disc 2
 * only. merge_discs then moves disc 2's new and differing files into disc 1's tree and writes
 * arquivos.manifest beside disc 1's own manifest. verify_file_manifest reads that manifest back
 * and checks each listed file; its parser and path rules are driven separately by a table of
 * hand-written manifests. Merging needs both discs prepared first, passed in disc 1, disc 2 order.
 */
#include "disc/disc_merge.h"

#include "disc/runtime_reader.h"
#include "foundation/text.h"
#include "tests/disc/runtime_test_support.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;
using vk::test::boot_bytes;
using vk::test::error_of;
using vk::test::pattern_bytes;
using vk::test::TreeFile;

class Merge : public ::testing::Test {
  protected:
    // Each row targets one outcome: SAME.BIN identical, MOVIES/INTRO.4XM same size with other
    // content under a lower-case name, SIZE.BIN one byte longer, CASE.BIN same bytes under a
    // lower-case name, MOVIES/END.4XM only on disc 2. boot_bytes(1) and boot_bytes(2) differ, so
    // the two preparations report the two versions checked below.
    void SetUp() override {
        vk::test::make_and_prepare(dir / "1.cdi", dir / "d1",
                                   {{"1ST_READ.BIN", boot_bytes(1)},
                                    {"SAME.BIN", pattern_bytes(3000, 1)},
                                    {"MOVIES/INTRO.4XM", pattern_bytes(5000, 2)},
                                    {"SIZE.BIN", pattern_bytes(100, 3)},
                                    {"CASE.BIN", pattern_bytes(10, 4)}});
        vk::test::make_and_prepare(dir / "2.cdi", dir / "d2",
                                   {{"1ST_READ.BIN", boot_bytes(2)},
                                    {"SAME.BIN", pattern_bytes(3000, 1)},
                                    {"movies/intro.4xm", pattern_bytes(5000, 9)},
                                    {"SIZE.BIN", pattern_bytes(101, 3)},
                                    {"case.bin", pattern_bytes(10, 4)},
                                    {"MOVIES/END.4XM", pattern_bytes(7000, 5)}});
    }
    // A member, so both prepared folders live for the whole test.
    vk::test::TempDir dir;
};

// Digest of a byte vector, in the form written into the manifest's file lines.
std::string digest(const std::vector<uint8_t>& bytes) {
    return vk::disc::hash_bytes(bytes.data(), bytes.size());
}

TEST_F(Merge, MovesNewAndDifferentFilesAndListsEverything) {
    // Disc 1's folder is the target; disc 2's folder only loses the files moved out of it.
    const vk::disc::MergeResult r = vk::disc::merge_discs(dir / "d1", dir / "d2");
    // Only MOVIES/END.4XM is new; 1ST_READ.BIN counts in none of the three totals.
    EXPECT_EQ(r.added, 1u);
    EXPECT_EQ(r.identical, 2u); // SAME.BIN and case.bin (letter case ignored)
    EXPECT_EQ(r.variants, 2u);  // movies/intro.4xm (content) and SIZE.BIN (size)
    EXPECT_EQ(r.disc1Version, "varnok_v1006_a");
    EXPECT_EQ(r.disc2Version, "varnok_v1006_b");

    const fs::path disc = dir / "d1/disc";
    // Variants keep disc 2's spelling of the path under _DISCO2, so both versions of the movie sit
    // side by side.
    EXPECT_EQ(vk::test::read_file(disc / "_DISCO2/movies/intro.4xm").size(), 5000u);
    EXPECT_EQ(vk::test::read_file(disc / "_DISCO2/SIZE.BIN").size(), 101u);
    EXPECT_EQ(vk::test::read_file(disc / "MOVIES/END.4XM").size(), 7000u);
    EXPECT_FALSE(fs::exists(dir / "d2/disc/MOVIES/END.4XM")); // moved, not copied
    EXPECT_TRUE(fs::exists(dir / "d2/disc/SAME.BIN"));
    EXPECT_TRUE(fs::exists(dir / "d2/disc/1ST_READ.BIN")); // disc 2's boot stays behind
    // Disc 1's boot executable is untouched; 70000 is the size of boot_bytes(1), as the expected
    // manifest below also records.
    EXPECT_EQ(vk::test::read_file(disc / "1ST_READ.BIN").size(), 70000u);

    // Disc 1's files in its manifest's (walk) order, then the moved ones in disc 2's.
    const auto line = [](uint64_t size, const std::string& hash, const std::string& path) {
        return "file 0 " + std::to_string(size) + " " + hash + " " + path + "\n";
    };
    // Four header lines (format tag, a comment, the two version names), then five files from disc
    // 1 and three from disc 2: one added and two variants.
    const std::string expected =
        "vk-arquivos 1\n"
        "# Arquivos do Varnok (discos 1 e 2 juntos) preparados pelo Builder. Nao publique.\n"
        "disco1 varnok_v1006_a\n"
        "disco2 varnok_v1006_b\n" +
        line(5000, digest(pattern_bytes(5000, 2)), "MOVIES/INTRO.4XM") +
        line(70000, digest(boot_bytes(1)), "1ST_READ.BIN") +
        line(3000, digest(pattern_bytes(3000, 1)), "SAME.BIN") +
        line(100, digest(pattern_bytes(100, 3)), "SIZE.BIN") +
        line(10, digest(pattern_bytes(10, 4)), "CASE.BIN") +
        line(5000, digest(pattern_bytes(5000, 9)), "_DISCO2/movies/intro.4xm") +
        line(7000, digest(pattern_bytes(7000, 5)), "MOVIES/END.4XM") +
        line(101, digest(pattern_bytes(101, 3)), "_DISCO2/SIZE.BIN");
    // The whole text is compared, so order, spacing and line endings all matter.
    EXPECT_EQ(vk::test::read_file(dir / "d1/arquivos.manifest"), expected);
    // Disc 1's own manifest still describes disc 1 alone.
    EXPECT_EQ(vk::disc::load_manifest(dir / "d1").files.size(), 5u);

    // One progress value per file line, eight here, the last being 1.0.
    std::vector<double> progress;
    EXPECT_EQ(
        vk::builder::verify_file_manifest(dir / "d1", [&](double v) { progress.push_back(v); }),
        "");
    ASSERT_EQ(progress.size(), 8u);
    EXPECT_DOUBLE_EQ(progress.back(), 1.0);
}

// Disc 2's boot executable is never merged, also when disc 1 has no file of its name (it
// would otherwise be taken for a file disc 1 lacks).
TEST(MergeBoot, SecondDiscsBootIsLeftBehindUnderANameOfItsOwn) {
    vk::test::TempDir dir;
    vk::test::make_and_prepare(dir / "1.cdi", dir / "d1", {{"1ST_READ.BIN", boot_bytes(1)}});
    // Disc 2's boot executable is named GAME2.BIN, a name disc 1 lacks, so without the boot rule
    // it would be counted as added.
    vk::test::write_data_disc(
        dir / "2.cdi",
        vk::test::tree_layout(
            11702, {{"GAME2.BIN", boot_bytes(2)}, {"NEW.BIN", pattern_bytes(50, 6)}}, "GAME2.BIN"));
    vk::CdiImage image(dir / "2.cdi");
    // Preparation identifies disc 2 by its boot executable's contents even though that file has
    // another name.
    EXPECT_EQ(vk::test::prepare(image, dir / "d2").version, "varnok_v1006_b");
    const vk::disc::MergeResult r = vk::disc::merge_discs(dir / "d1", dir / "d2");
    // Only NEW.BIN counts as added.
    EXPECT_EQ(r.added, 1u);
    EXPECT_EQ(r.identical, 0u);
    EXPECT_EQ(r.variants, 0u);
    EXPECT_FALSE(fs::exists(dir / "d1/disc/GAME2.BIN"));
    EXPECT_TRUE(fs::exists(dir / "d2/disc/GAME2.BIN"));
    EXPECT_TRUE(fs::exists(dir / "d1/disc/NEW.BIN"));
    const std::string manifest = vk::test::read_file(dir / "d1/arquivos.manifest");
    // The boot name appears nowhere in the merged manifest, while NEW.BIN appears as a whole path
    // at a line end.
    EXPECT_EQ(manifest.find("GAME2.BIN"), std::string::npos) << manifest;
    EXPECT_NE(manifest.find(" NEW.BIN\n"), std::string::npos) << manifest;
    EXPECT_EQ(vk::builder::verify_file_manifest(dir / "d1", {}), "");
}

TEST_F(Merge, RefusesDiscsInTheWrongOrderAndExistingTargets) {
    // Swapped folders are refused by their version names; the message gives the expected pair,
    // then the received one.
    EXPECT_EQ(error_of([&] { vk::disc::merge_discs(dir / "d2", dir / "d1"); }),
              "juncao dos discos: esperado o disco 1 (varnok_v1006_a) e o disco 2 "
              "(varnok_v1006_b), recebido varnok_v1006_b e varnok_v1006_a");
    // A file already where a moved file would land makes the merge refuse instead of overwriting;
    // the message carries the full target path in UTF-8.
    vk::test::write_file(dir / "d1/disc/MOVIES/END.4XM", "in the way");
    EXPECT_EQ(error_of([&] { vk::disc::merge_discs(dir / "d1", dir / "d2"); }),
              "juncao dos discos: destino ja existe: " +
                  vk::to_utf8(dir / "d1" / "disc" / vk::path_from_utf8("MOVIES/END.4XM")));
}

// Each case writes a manifest next to one fixed disc folder and checks the message returned; an
// empty string means it was accepted.
TEST(FileManifest, Refusals) {
    vk::test::TempDir dir;
    vk::test::write_file(dir / "disc/A.BIN", "abc");
    vk::test::write_file(dir / "disc/EMPTY", "");
    // Two dots inside a name are a plain name, which the preparation writes.
    vk::test::write_file(dir / "disc/A..B.BIN", "abc");
    const std::string a = vk::disc::hash_bytes(reinterpret_cast<const uint8_t*>("abc"), 3);
    // The third case shows the header lines may come in any order, after a file line, with CRLF
    // endings and an unknown line among them.
    const std::string head = "vk-arquivos 1\ndisco1 varnok_v1006_a\ndisco2 varnok_v1006_b\n";
    const std::string good = "file 0 3 " + a + " A.BIN\n";
    // Groups of cases: malformed fields (short hash, non-numeric size, missing fields); refused
    // paths (parent, current or empty segments, device names such as CON, nul in a folder or COM0,
    // a trailing dot, backslashes, a drive prefix, a share path, a leading slash, an empty path);
    // then a repeated file, a missing header or file list, a missing disc file, and a size or hash
    // mismatch.
    const struct {
        std::string text, expected;
    } cases[] = {
        {head + good, ""},
        {head + "file 0 3 " + a + " A..B.BIN\n", ""},
        {"note\r\n" + good + "disco2 varnok_v1006_b\r\nvk-arquivos 1\ndisco1 varnok_v1006_a\n", ""},
        {head + "file 0 3 " + a.substr(1) + " A.BIN\n",
         "manifesto invalido: file 0 3 " + a.substr(1) + " A.BIN"},
        {head + "file 0 x " + a + " A.BIN\n", "manifesto invalido: file 0 x " + a + " A.BIN"},
        {head + "file 0 3\n", "manifesto invalido: file 0 3"},
        {head + "file 0 3 " + a + " ../A.BIN\n", "caminho invalido no manifesto: ../A.BIN"},
        {head + "file 0 3 " + a + " X/../A.BIN\n", "caminho invalido no manifesto: X/../A.BIN"},
        {head + "file 0 3 " + a + " X/./A.BIN\n", "caminho invalido no manifesto: X/./A.BIN"},
        {head + "file 0 3 " + a + " X//A.BIN\n", "caminho invalido no manifesto: X//A.BIN"},
        {head + "file 0 3 " + a + " CON\n", "caminho invalido no manifesto: CON"},
        {head + "file 0 3 " + a + " DATA/nul.txt\n", "caminho invalido no manifesto: DATA/nul.txt"},
        {head + "file 0 3 " + a + " COM0.BIN\n", "caminho invalido no manifesto: COM0.BIN"},
        {head + "file 0 3 " + a + " A.BIN.\n", "caminho invalido no manifesto: A.BIN."},
        {head + "file 0 3 " + a + " A\\B\n", "caminho invalido no manifesto: A\\B"},
        {head + "file 0 3 " + a + " C:A.BIN\n", "caminho invalido no manifesto: C:A.BIN"},
        {head + "file 0 3 " + a + " \\\\server\\x\n",
         "caminho invalido no manifesto: \\\\server\\x"},
        {head + "file 0 3 " + a + " /A.BIN\n", "caminho invalido no manifesto: /A.BIN"},
        {head + "file 0 3 " + a + " \n", "caminho invalido no manifesto: "},
        {head + good + good, "arquivo repetido no manifesto: A.BIN"},
        {"vk-arquivos 1\ndisco1 varnok_v1006_a\n" + good,
         "arquivos.manifest sem o cabecalho dos dois discos"},
        {head, "arquivos.manifest sem arquivos"},
        {head + "file 0 3 " + a + " B.BIN\n", "falta B.BIN"},
        {head + "file 0 2 " + a + " A.BIN\n", "arquivo alterado ou corrompido: A.BIN"},
        {head + "file 0 3 " + std::string(64, '0') + " A.BIN\n",
         "arquivo alterado ou corrompido: A.BIN"},
    };
    // Each case overwrites the same manifest, so cases don't affect each other; the disc files
    // stay the same throughout.
    for (const auto& c : cases) {
        vk::test::write_file(dir / "arquivos.manifest", c.text);
        EXPECT_EQ(vk::builder::verify_file_manifest(dir.path(), {}), c.expected) << c.text;
    }
    // With no manifest at all, the missing file is reported as a returned message.
    fs::remove(dir / "arquivos.manifest");
    EXPECT_EQ(vk::builder::verify_file_manifest(dir.path(), {}), "falta arquivos.manifest");

    // Only empty files: progress still reaches 1.
    const std::string e = vk::disc::hash_bytes(nullptr, 0);
    vk::test::write_file(dir / "arquivos.manifest", head + "file 0 0 " + e + " EMPTY\n");
    std::vector<double> progress;
    EXPECT_EQ(
        vk::builder::verify_file_manifest(dir.path(), [&](double v) { progress.push_back(v); }),
        "");
    // Exactly one report, for the single file line, and it is 1.0.
    EXPECT_EQ(progress, std::vector<double>{1.0});
}

} // namespace
