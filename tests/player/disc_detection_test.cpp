#include "player/disc_detection.h"

#include "foundation/text.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

namespace vk::player {
namespace {

namespace fs = std::filesystem;
using vk::test::TempDir;
using vk::test::write_file;

std::wstring wide(const fs::path& path) {
    return vk::from_utf8(vk::to_utf8(path));
}

TEST(DiscDetectionTest, TheLastDiscNumberOfTheStemNamesTheDisc) {
    const struct {
        const wchar_t* stem;
        int disc;
    } cases[] = {
        {L"Varnok (2000) Disco 1", 1},
        {L"Varnok Disc 2 (2000)", 2},
        {L"varnok_cd2", 2},
        {L"VARNOK-DISC-02", 2},
        {L"Varnok v1.2 disco 1", 1},
        {L"Varnok", 1},
        {L"Disc 3", 1},       // no disc number: a disc 1 candidate, as before
        {L"Disc 12", 1},      // 12 is neither 1 nor 2
        {L"Varnok 2000", 1},  // a year is no disc number
        {L"disco 2 de 3", 2}, // 3 is skipped, 2 is the last run that is 1 or 2
        {L"Varnok 0000000002", 2},
        {L"2", 2},
        {L"Varnok 1 (disc 2)", 2},
        {L"Varnok 99999999999999999999999999 1", 1}, // a long run neither overflows nor counts
        {L"", 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(discNumberOfStem(c.stem), c.disc) << vk::to_utf8(std::wstring(c.stem));
    }
}

TEST(DiscDetectionTest, FillsBothFieldsFromTheFolder) {
    for (const char* ext : {".cdi", ".CDI", ".Cdi"}) {
        TempDir dir;
        write_file(dir / (std::string("Varnok Disc 1") + ext), "1");
        write_file(dir / (std::string("Varnok Disc 2") + ext), "2");
        write_file(dir / "readme.txt", "");
        std::wstring disc1, disc2;
        detectDiscImages(dir.path(), &disc1, &disc2);
        EXPECT_EQ(disc1, wide(dir / (std::string("Varnok Disc 1") + ext)));
        EXPECT_EQ(disc2, wide(dir / (std::string("Varnok Disc 2") + ext)));
    }
}

TEST(DiscDetectionTest, TheYearInAStemNoLongerMakesDiscOneADiscTwo) {
    TempDir dir;
    write_file(dir / "Varnok (2000) Disco 1.cdi", "1");
    write_file(dir / "Varnok (2000) Disco 2.cdi", "2");
    std::wstring disc1, disc2;
    detectDiscImages(dir.path(), &disc1, &disc2);
    EXPECT_EQ(disc1, wide(dir / "Varnok (2000) Disco 1.cdi"));
    EXPECT_EQ(disc2, wide(dir / "Varnok (2000) Disco 2.cdi"));
}

TEST(DiscDetectionTest, OnlyFieldsToBeDetectedChange) {
    TempDir dir;
    write_file(dir / "a1.cdi", "");
    write_file(dir / "a2.cdi", "");
    std::wstring disc2 = L"kept";
    detectDiscImages(dir.path(), nullptr, &disc2);
    EXPECT_EQ(disc2, wide(dir / "a2.cdi"));

    std::wstring disc1 = L"kept";
    detectDiscImages(dir.path(), &disc1, nullptr);
    EXPECT_EQ(disc1, wide(dir / "a1.cdi"));
}

TEST(DiscDetectionTest, ASingleImageWithoutDiscNumberIsDiscOne) {
    TempDir dir;
    write_file(dir / "Varnok.cdi", "");
    std::wstring disc1, disc2 = L"as saved";
    detectDiscImages(dir.path(), &disc1, &disc2);
    EXPECT_EQ(disc1, wide(dir / "Varnok.cdi"));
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
    EXPECT_TRUE(discImageExists(wide(dir / "d.cdi")));
    EXPECT_FALSE(discImageExists(wide(dir / "gone.cdi")));
    EXPECT_FALSE(discImageExists(wide(dir.path())));
    EXPECT_FALSE(discImageExists(L""));
}

} // namespace
} // namespace vk::player
