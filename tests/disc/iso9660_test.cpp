/*
 * Tests ISO9660 name cleaning, the directory walk over hand-laid sectors, and lookup and reads on
 * a written CDI. walk() feeds an IsoLayout to walk_iso9660 through a reader that returns zeros for
 * absent sectors, and keeps the entries and volume id, or the error message. Damage cases start
 * from a valid descriptor at 16 with an empty root at 20 and overwrite one structure; the nesting,
 * loop and flood tests probe the walk's limits on depth, path length, revisits and total size.
 * IsoOnImage writes one layout into a CDI, so find, read and readAll run against a real track.
 */
#include "disc/iso9660.h"

#include "tests/disc/disc_fixture.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using vk::test::dir_record;
using vk::test::IsoLayout;

// Either outcome comes back as a string: the cleaned name, or the DiscError message after "error:
// ".
std::string name_result(const std::string& raw) {
    try {
        return vk::clean_iso_name(reinterpret_cast<const uint8_t*>(raw.data()), raw.size());
    } catch (const vk::DiscError& e) {
        return std::string("error: ") + e.what();
    }
}

TEST(IsoName, Cleaning) {
    // The ";1" suffix goes and then one trailing dot ("ABC..;1" keeps one). A name left empty or
    // made only of dots is refused, and a space, slash, backslash, colon, NUL or a byte above 0x7F
    // is refused with the name in the message.
    const struct {
        std::string raw, expected;
    } cases[] = {
        {"1ST_READ.BIN;1", "1ST_READ.BIN"},
        {"DATA.", "DATA"},
        {"ABC..;1", "ABC."},
        {"lower-case_9.x", "lower-case_9.x"},
        {"A B;1", "error: caractere invalido em nome ISO9660: A B"},
        {"..;1", "error: nome de arquivo ISO9660 invalido"},
        {";1", "error: nome de arquivo ISO9660 invalido"},
        {".", "error: nome de arquivo ISO9660 invalido"},
        {"....;1", "error: nome de arquivo ISO9660 invalido"},
        {"A/B", "error: caractere invalido em nome ISO9660: A/B"},
        {"A\\B", "error: caractere invalido em nome ISO9660: A\\B"},
        {"C:X", "error: caractere invalido em nome ISO9660: C:X"},
        {std::string("A\0B", 3),
         "error: caractere invalido em nome ISO9660: A"}, // what() ends at the NUL
        {"CAF\xC9", "error: caractere invalido em nome ISO9660: CAF\xC9"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(name_result(c.raw), c.expected) << c.raw;
    }
}

// Walks a layout whose missing sectors read as zeros.
struct Walk {
    std::vector<vk::IsoEntry> entries;
    std::string volumeId;
    std::string error;
};

// The descriptor sits at 16 in every layout here; any DiscError is caught into `error`, so a test
// checks either the message or the results.
Walk walk(const IsoLayout& layout, uint32_t pvdLba = 16) {
    Walk w;
    // The reader holds the layout by reference, so it is only good during this call.
    const vk::SectorReader read = [&](uint32_t lba, uint8_t* out) {
        const auto it = layout.sectors().find(lba);
        if (it == layout.sectors().end()) {
            std::memset(out, 0, 2048);
        } else {
            std::memcpy(out, it->second.data(), 2048);
        }
    };
    try {
        vk::walk_iso9660(read, pvdLba, w.entries, w.volumeId);
    } catch (const vk::DiscError& e) {
        w.error = e.what();
    }
    return w;
}

TEST(IsoWalk, PreOrderWithPathsSizesAndFlags) {
    IsoLayout iso;
    iso.pvd(16, 20, 2048, "VARNOK_A");
    // The volume id field starts at byte 40 and the id here is 8 characters, so the NUL lands
    // right after it.
    iso.sector(16)[40 + 8] = 0; // a NUL among the padding spaces is trimmed too
    iso.directory(20, 20,
                  {dir_record(21, 2048, true, "MOVIES"), dir_record(30, 4097, false, "A.BIN;1"),
                   dir_record(23, 2048, true, "EMPTY")});
    iso.directory(21, 20,
                  {dir_record(22, 2048, true, "DEEP"), dir_record(40, 10, false, "F.4XM;1")});
    iso.directory(22, 21, {dir_record(41, 0, false, "Z.DAT;1")});
    iso.directory(23, 20, {});
    const Walk w = walk(iso);
    ASSERT_EQ(w.error, "");
    EXPECT_EQ(w.volumeId, "VARNOK_A");
    // Paths lose the ";1" suffix and sizes are reported as recorded, such as A.BIN's 4097 bytes.
    const std::vector<std::tuple<std::string, uint32_t, uint32_t, bool>> expected = {
        {"MOVIES", 21, 2048, true},          {"MOVIES/DEEP", 22, 2048, true},
        {"MOVIES/DEEP/Z.DAT", 41, 0, false}, {"MOVIES/F.4XM", 40, 10, false},
        {"A.BIN", 30, 4097, false},          {"EMPTY", 23, 2048, true}};
    ASSERT_EQ(w.entries.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(w.entries[i].path, std::get<0>(expected[i]));
        EXPECT_EQ(w.entries[i].lba, std::get<1>(expected[i]));
        EXPECT_EQ(w.entries[i].size, std::get<2>(expected[i]));
        EXPECT_EQ(w.entries[i].isDir, std::get<3>(expected[i]));
    }
}

TEST(IsoWalk, MultiSectorDirectoryAndZeroLengthPadding) {
    IsoLayout iso;
    // The root is two sectors. Sixty records of at least 33 bytes plus their names, with "." and
    // "..", can't fit one 2048-byte sector, so directory() spills them into sector 21.
    iso.pvd(16, 20, 4096, "V");
    std::vector<std::vector<uint8_t>> records;
    for (int i = 0; i < 60; ++i) {
        records.push_back(dir_record(100 + i, 1, false, "FILE" + std::to_string(100 + i) + ";1"));
    }
    iso.directory(20, 20, records, 2);
    // Bytes after a zero length byte are padding, even when they look like a record.
    const std::vector<uint8_t> ghost = dir_record(999, 1, false, "GHOST");
    // The ghost sits at the end of sector 21, past the zero byte that ends its packed records; the
    // count of 60 and the last name FILE159 show it was never listed.
    std::memcpy(&iso.sector(21)[2048 - ghost.size()], ghost.data(), ghost.size());
    const Walk w = walk(iso);
    ASSERT_EQ(w.error, "");
    ASSERT_EQ(w.entries.size(), 60u);
    EXPECT_EQ(w.entries.back().path, "FILE159");
}

TEST(IsoWalk, DamagedStructures) {
    struct Case {
        const char* what;
        std::function<void(IsoLayout&)> damage;
        std::string message;
    };
    const auto root_with = [](std::vector<std::vector<uint8_t>> records) {
        return [records](IsoLayout& iso) { iso.directory(20, 20, records); };
    };
    // Device names are checked after cleaning: AUX.TXT and COM0 are refused as paths, and ABC..;1
    // cleans to "ABC." whose trailing dot is then refused, while CONIN$ already fails on the $.
    // 0x800001 is one byte over 8 MiB; the 4096-byte extent at 0xFFFFFFFF has its second sector at
    // 4294967296, which is reported.
    const Case cases[] = {
        {"descriptor type", [](IsoLayout& iso) { iso.sector(16)[0] = 2; }, "PVD ausente na LBA 16"},
        {"descriptor id", [](IsoLayout& iso) { iso.sector(16)[3] = 'X'; }, "PVD ausente na LBA 16"},
        {"record past the sector end",
         [](IsoLayout& iso) {
             // Eight skipped 250-byte "." records lead to offset 2000.
             vk::test::Sector& s = iso.sector(20);
             s.fill(0);
             for (int i = 0; i < 8; ++i) {
                 s[i * 250] = 250;
                 s[i * 250 + 32] = 1;
             }
             // Only 48 bytes remain after offset 2000, so a 60-byte record would cross the sector
             // end.
             s[2000] = 60;
         },
         "registro de diretorio ISO9660 corrompido"},
        {"record too short",
         [](IsoLayout& iso) {
             iso.directory(20, 20, {});
             // With 34-byte "." and ".." records, offset 68 is where a third record starts; 20 is
             // shorter than a record's fixed 33-byte part.
             iso.sector(20)[68] = 20;
         },
         "registro ISO9660 corrompido"},
        {"name past the record",
         [root_with](IsoLayout& iso) {
             std::vector<uint8_t> r = dir_record(30, 1, false, "NAME");
             // Byte 32 is the name length, and 40 runs past the end of a record built for a
             // 4-character name.
             r[32] = 40;
             root_with({r})(iso);
         },
         "nome ISO9660 fora do registro"},
        {"bad name", root_with({dir_record(30, 1, false, "BAD NAME")}),
         "caractere invalido em nome ISO9660: BAD NAME"},
        {"parent name", root_with({dir_record(30, 1, false, "..")}),
         "nome de arquivo ISO9660 invalido"},
        {"device name", root_with({dir_record(30, 1, false, "AUX.TXT;1")}),
         "caminho invalido no disco: AUX.TXT"},
        {"device name of a folder", root_with({dir_record(30, 2048, true, "COM0")}),
         "caminho invalido no disco: COM0"},
        {"console input", root_with({dir_record(30, 1, false, "CONIN$")}),
         "caractere invalido em nome ISO9660: CONIN$"},
        {"trailing dot kept by the cleaning", root_with({dir_record(30, 1, false, "ABC..;1")}),
         "caminho invalido no disco: ABC."},
        {"huge directory", root_with({dir_record(21, 0x800001, true, "BIG")}),
         "diretorio ISO9660 suspeitamente grande"},
        {"directory pointing at itself", root_with({dir_record(20, 2048, true, "SELF")}),
         "laco de diretorios ISO9660 na LBA 20"},
        {"extent past 32 bits", root_with({dir_record(0xFFFFFFFF, 4096, true, "WRAP")}),
         "LBA 4294967296 fora de todas as faixas"},
    };
    // Every case starts from the same valid base, so only the damage differs.
    for (const Case& c : cases) {
        IsoLayout iso;
        iso.pvd(16, 20, 2048, "V");
        iso.directory(20, 20, {});
        c.damage(iso);
        EXPECT_EQ(walk(iso).error, c.message) << c.what;
    }
}

TEST(IsoWalk, LoopThroughAGrandparentIsRefused) {
    IsoLayout iso;
    iso.pvd(16, 20, 2048, "V");
    iso.directory(20, 20, {dir_record(21, 2048, true, "A")});
    iso.directory(21, 20, {dir_record(22, 2048, true, "B")});
    iso.directory(22, 21, {dir_record(20, 2048, true, "BACK")});
    // B points back at the root two levels up, and the loop is reported at the revisited LBA, 20.
    EXPECT_EQ(walk(iso).error, "laco de diretorios ISO9660 na LBA 20");
}

// A chain of nested directories; depth 16 is the deepest walked.
IsoLayout chain(int levels, const std::string& name) {
    IsoLayout iso;
    iso.pvd(16, 20, 2048, "V");
    // Levels 0 through `levels` make levels + 1 folders, and all but the last hold one subfolder
    // record, so the walk lists `levels` entries: 16 for chain(16).
    for (int d = 0; d <= levels; ++d) {
        const uint32_t lba = 20 + d;
        std::vector<std::vector<uint8_t>> records;
        if (d < levels) {
            records.push_back(dir_record(lba + 1, 2048, true, name));
        }
        iso.directory(lba, d == 0 ? lba : lba - 1, records);
    }
    return iso;
}

TEST(IsoWalk, NestingAndPathLength) {
    const Walk sixteen = walk(chain(16, "D"));
    EXPECT_EQ(sixteen.error, "");
    EXPECT_EQ(sixteen.entries.size(), 16u);
    EXPECT_EQ(walk(chain(17, "D")).error, "aninhamento ISO9660 profundo demais");

    const std::string name(30, 'N');
    const Walk eight = walk(chain(8, name)); // 8 * 31 - 1 = 247 bytes
    EXPECT_EQ(eight.error, "");
    const Walk nine = walk(chain(9, name)); // 278 bytes
    // Together with the 247-byte case, the limit lies between 247 and 277 bytes; only the
    // message's start is compared because the long path follows it.
    EXPECT_EQ(nine.error.rfind("caminho ISO9660 longo demais: NNN", 0), 0u) << nine.error;
}

TEST(IsoWalk, SharedSubtreesAndFloodsAreBounded) {
    // Forty records that all name one 8 MiB directory of padding: each alone is legal,
    // together they would make the walk read 160000 sectors.
    IsoLayout shared;
    shared.pvd(16, 20, 2048, "V");
    std::vector<std::vector<uint8_t>> records;
    for (int i = 0; i < 40; ++i) {
        // Each record names 0x800000 / 2048 = 4096 sectors, so 40 of them add up to 163840
        // sectors.
        records.push_back(dir_record(1000, 0x800000, true, "D" + std::to_string(i)));
    }
    shared.directory(20, 20, records);
    EXPECT_EQ(walk(shared).error, "diretorios ISO9660 grandes demais para um disco real");

    // An 8 MiB directory packed with file records: over 200000 entries.
    IsoLayout flood;
    flood.pvd(16, 20, 0x800000, "V");
    const std::vector<uint8_t> r = dir_record(30, 1, false, "F");
    // All 4096 sectors of the 0x800000-byte root the descriptor names are packed with copies of
    // one record, as many as fit.
    for (uint32_t s = 0; s < 4096; ++s) {
        vk::test::Sector& sector = flood.sector(20 + s);
        sector.fill(0);
        for (size_t off = 0; off + r.size() <= 2048; off += r.size()) {
            std::memcpy(&sector[off], r.data(), r.size());
        }
    }
    EXPECT_EQ(walk(flood).error, "sistema de arquivos ISO9660 com entradas demais");
}

class IsoOnImage : public ::testing::Test {
  protected:
    void SetUp() override {
        IsoLayout iso;
        // 11718 is the default track start 11702 plus 16; the layout uses absolute LBAs.
        iso.pvd(11718, 11720, 2048, "V");
        // A directory named like a file, listed before it, and files past the track's end
        // or larger than any boot executable.
        iso.directory(11720, 11720,
                      {dir_record(11730, 2048, true, "GAME.BIN"),
                       dir_record(11722, 4097, false, "1ST_READ.BIN;1"),
                       dir_record(11725, 0, false, "EMPTY.DAT;1"),
                       dir_record(11829, 3 * 2048, false, "BEYOND.BIN;1"),
                       dir_record(11722, 0xFFFFFFFF, false, "HUGE.BIN;1"),
                       dir_record(11731, 5, false, "GAME.BIN;1")});
        iso.bytes(11722, vk::test::pattern_bytes(4097, 1));
        iso.directory(11730, 11720, {});
        // With the defaults, the data track holds 128 sectors from 11702, after a 30-sector audio
        // session.
        vk::test::write_data_disc(dir / "d.cdi", iso);
        image = std::make_unique<vk::CdiImage>(dir / "d.cdi");
        fs = std::make_unique<vk::Iso9660>(*image, 11702 + 16);
    }

    vk::test::TempDir dir;
    std::unique_ptr<vk::CdiImage> image;
    std::unique_ptr<vk::Iso9660> fs;
};

TEST_F(IsoOnImage, FindIgnoresCaseAndReturnsTheFirstMatch) {
    const vk::IsoEntry* boot = fs->find("1st_read.bin");
    ASSERT_NE(boot, nullptr);
    EXPECT_EQ(boot->path, "1ST_READ.BIN");
    // Two records clean to GAME.BIN, and find returns the folder because it is listed first.
    const vk::IsoEntry* game = fs->find("game.bin");
    ASSERT_NE(game, nullptr);
    EXPECT_TRUE(game->isDir);
    // Only whole paths match: a prefix or a leading slash finds nothing.
    EXPECT_EQ(fs->find("1ST_READ.BI"), nullptr);
    EXPECT_EQ(fs->find("/1ST_READ.BIN"), nullptr);
}

TEST_F(IsoOnImage, ReadStreamsSectorSizedChunks) {
    const vk::IsoEntry& boot = *fs->find("1ST_READ.BIN");
    std::vector<size_t> chunks;
    std::vector<uint8_t> bytes;
    fs->read(boot, [&](const uint8_t* data, size_t count) {
        chunks.push_back(count);
        bytes.insert(bytes.end(), data, data + count);
    });
    // 4097 bytes come as two full sectors and a final 1-byte chunk; the rest of the last sector is
    // not passed on.
    EXPECT_EQ(chunks, (std::vector<size_t>{2048, 2048, 1}));
    EXPECT_EQ(bytes, vk::test::pattern_bytes(4097, 1));
    EXPECT_EQ(fs->readAll(boot), bytes);

    int calls = 0;
    // A zero-size file gets no callback call at all.
    fs->read(*fs->find("EMPTY.DAT"), [&](const uint8_t*, size_t) { ++calls; });
    EXPECT_EQ(calls, 0);
    EXPECT_TRUE(fs->readAll(*fs->find("EMPTY.DAT")).empty());
}

TEST_F(IsoOnImage, ReadRefusals) {
    const auto error = [&](const std::function<void()>& f) -> std::string {
        try {
            f();
        } catch (const vk::DiscError& e) {
            return e.what();
        }
        return "";
    };
    // read and readAll both refuse a folder entry with the same message.
    const vk::IsoEntry& dirEntry = *fs->find("GAME.BIN");
    EXPECT_EQ(error([&] { fs->read(dirEntry, [](const uint8_t*, size_t) {}); }),
              "extent de diretorio nao tem leitura de arquivo");
    EXPECT_EQ(error([&] { fs->readAll(dirEntry); }),
              "extent de diretorio nao tem leitura de arquivo");
    // The track ends at 11829 (11702 + 128 − 1); BEYOND.BIN starts there, so its second sector,
    // 11830, is the first that can't be read.
    EXPECT_EQ(error([&] { fs->readAll(*fs->find("BEYOND.BIN")); }),
              "LBA 11830 fora de todas as faixas");
    // Refused before 4 GiB are allocated.
    EXPECT_EQ(error([&] { fs->readAll(*fs->find("HUGE.BIN")); }),
              "arquivo grande demais para leitura inteira: HUGE.BIN (4294967295 bytes)");
}

} // namespace
