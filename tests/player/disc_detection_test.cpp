#include "player/disc_detection.h"

#include "foundation/text.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <span>

namespace vk::player {
namespace {

namespace fs = std::filesystem;
using vk::test::TempDir;
using vk::test::write_file;

struct StemCase {
    const wchar_t* stem;
    int disc;
};

// Names as players' copies come: years, versions, regions, publishers, disc counts.
constexpr StemCase kDumpNames[] = {
    {L"Varnok (2000)(Orvelle)(Disc 1 of 2)", 1},
    {L"Varnok (2000)(Orvelle)(Disc 2 of 2)", 2},
    {L"Varnok (2000) (Disc 1)", 1},
    {L"Varnok (USA) (Disc 2)", 2},
    {L"Varnok (Europe) (En,Fr,De,Es) (Disc 1)", 1},
    {L"Varnok v1.002 (2000)(Orvelle)(PAL)(Disc 1 of 2)[!]", 1},
    {L"Varnok v1.002 (2000)(Orvelle)(PAL)(Disc 2 of 2)[!]", 2},
    {L"Varnok (Brasil) Disco 1 de 2", 1},
    {L"Varnok (Brasil) Disco 2 de 2", 2},
    {L"Varnok CD1", 1},
    {L"Varnok CD2", 2},
    {L"varnok_cd2", 2},
    {L"varnok_disco_2", 2},
    {L"VARNOK-DISC-02", 2},
    {L"Varnok.Disk.1", 1},
    {L"Varnok GD#2", 2},
    {L"Varnok disc2 v1.2", 2},
    {L"Varnok 2", 2},
    {L"Varnok 1", 1},
    {L"Varnok (2000) Disco 1", 1},
    {L"Varnok v1.2 disco 1", 1},
};

// How each rule is chosen and where its edges are.
constexpr StemCase kRuleEdges[] = {
    {L"Varnok (1 of 2)", 1}, // "N of M" without a disc word
    {L"Varnok (2 of 2)", 2},
    {L"Varnok 1 de 2 (2000)", 1},
    {L"Varnok 1of2", 1},
    {L"Disc 2 (1 of 2)", 2}, // the disc word comes first
    {L"Varnok 1 (disc 2)", 2},
    {L"Varnok GD 2000 (Disc 1)", 1}, // a disc word's other number does not decide
    {L"Disc 3", 0},                  // a third disc is none of ours
    {L"Disc 12", 0},
    {L"Varnok (3 of 4)", 0},
    {L"Varnok Disc (2000) 2", 2}, // a disc word without a number: the last 1 or 2
    {L"Discs 1 (2)", 2},          // no disc word: "discs"
    {L"Abcd1 2", 2},              // no disc word inside another word
    {L"Varnok 2 deluxe 1", 1},    // "deluxe" is no "de"
    {L"Varnok", 1},               // no number at all: a disc 1 candidate
    {L"Varnok 2000", 1},          // a year is no disc number
    {L"Varnok 0000000002", 2},
    {L"2", 2},
    {L"Varnok 99999999999999999999999999 1", 1}, // a long run neither overflows nor counts
    {L"Disc 99999999999999999999999999", 0},
    {L"", 1},
    {L"cd", 1},
    {L"Disc ", 1},
};

TEST(DiscDetectionTest, TheStemNamesTheDisc) {
    for (const auto& table :
         {std::span<const StemCase>(kDumpNames), std::span<const StemCase>(kRuleEdges)}) {
        for (const StemCase& c : table) {
            EXPECT_EQ(discNumberOfStem(c.stem), c.disc) << vk::to_utf8(std::wstring(c.stem));
        }
    }
}

// Each pair as it lies in a program folder, with the extension in any case: both
// fields are filled, each with its own image.
TEST(DiscDetectionTest, FillsBothFieldsFromAFolderHoldingEachPair) {
    const struct {
        const char* disc1;
        const char* disc2;
    } pairs[] = {
        {"Varnok (2000)(Orvelle)(Disc 1 of 2).cdi", "Varnok (2000)(Orvelle)(Disc 2 of 2).cdi"},
        {"Varnok (USA) (Disc 1).CDI", "Varnok (USA) (Disc 2).CDI"},
        {"Varnok v1.002 (2000)(PAL)(Disc 1 of 2)[!].Cdi",
         "Varnok v1.002 (2000)(PAL)(Disc 2 of 2)[!].Cdi"},
        {"Varnok Disco 1 de 2.cdi", "Varnok Disco 2 de 2.cdi"},
        {"Varnok CD1.cdi", "Varnok CD2.cdi"},
        {"varnok_disco_1.cdi", "varnok_disco_2.cdi"},
        {"Varnok.cdi", "Varnok 2.cdi"},
        {"Varnok (2000) Disco 1.cdi", "Varnok (2000) Disco 2.cdi"},
    };
    for (const auto& pair : pairs) {
        TempDir dir;
        write_file(dir / pair.disc1, "1");
        write_file(dir / pair.disc2, "2");
        write_file(dir / "readme.txt", "");
        std::wstring disc1, disc2;
        detectDiscImages(dir.path(), &disc1, &disc2);
        EXPECT_EQ(disc1, wide_from_path(dir / pair.disc1)) << pair.disc1;
        EXPECT_EQ(disc2, wide_from_path(dir / pair.disc2)) << pair.disc2;
    }
}

TEST(DiscDetectionTest, AnImageOfAnotherDiscIsNoCandidate) {
    TempDir dir;
    write_file(dir / "Other game (Disc 3 of 3).cdi", "");
    std::wstring disc1 = L"as saved", disc2 = L"as saved";
    detectDiscImages(dir.path(), &disc1, &disc2);
    EXPECT_EQ(disc1, L"as saved");
    EXPECT_EQ(disc2, L"as saved");
}

TEST(DiscDetectionTest, TheYearInAStemNoLongerMakesDiscOneADiscTwo) {
    TempDir dir;
    write_file(dir / "Varnok (2000) Disco 1.cdi", "1");
    write_file(dir / "Varnok (2000) Disco 2.cdi", "2");
    std::wstring disc1, disc2;
    detectDiscImages(dir.path(), &disc1, &disc2);
    EXPECT_EQ(disc1, wide_from_path(dir / "Varnok (2000) Disco 1.cdi"));
    EXPECT_EQ(disc2, wide_from_path(dir / "Varnok (2000) Disco 2.cdi"));
}

TEST(DiscDetectionTest, OnlyFieldsToBeDetectedChange) {
    TempDir dir;
    write_file(dir / "a1.cdi", "");
    write_file(dir / "a2.cdi", "");
    std::wstring disc2 = L"kept";
    detectDiscImages(dir.path(), nullptr, &disc2);
    EXPECT_EQ(disc2, wide_from_path(dir / "a2.cdi"));

    std::wstring disc1 = L"kept";
    detectDiscImages(dir.path(), &disc1, nullptr);
    EXPECT_EQ(disc1, wide_from_path(dir / "a1.cdi"));
}

TEST(DiscDetectionTest, ASingleImageWithoutDiscNumberIsDiscOne) {
    TempDir dir;
    write_file(dir / "Varnok.cdi", "");
    std::wstring disc1, disc2 = L"as saved";
    detectDiscImages(dir.path(), &disc1, &disc2);
    EXPECT_EQ(disc1, wide_from_path(dir / "Varnok.cdi"));
    EXPECT_EQ(disc2, L"as saved");
}

TEST(DiscDetectionTest, FoldersAndOtherFilesAreNoCandidates) {
    TempDir dir;
    fs::create_directories(dir / "Disc 1.cdi");
    write_file(dir / "Disc 2.cdi.bak", "");
    write_file(dir / "Disc 2.iso", "");
    write_file(dir / "Disc 2.cdix", "");
    write_file(dir / "cdi", "");
    std::wstring disc1 = L"x", disc2 = L"y";
    detectDiscImages(dir.path(), &disc1, &disc2);
    EXPECT_EQ(disc1, L"x");
    EXPECT_EQ(disc2, L"y");
}

TEST(DiscDetectionTest, AFolderThatCannotBeListedChangesNothing) {
    TempDir dir;
    std::wstring disc1 = L"x", disc2;
    detectDiscImages(dir / "missing", &disc1, &disc2);
    EXPECT_EQ(disc1, L"x");
    EXPECT_EQ(disc2, L"");
}

TEST(DiscDetectionTest, ASavedImageExistsOnlyAsARegularFile) {
    TempDir dir;
    write_file(dir / "d.cdi", "");
    EXPECT_TRUE(discImageExists(wide_from_path(dir / "d.cdi")));
    EXPECT_FALSE(discImageExists(wide_from_path(dir / "gone.cdi")));
    EXPECT_FALSE(discImageExists(wide_from_path(dir.path())));
    EXPECT_FALSE(discImageExists(L""));
}

} // namespace
} // namespace vk::player
