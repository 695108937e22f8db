// The decoder and the assembler text checked against GNU binutils for SH-4, an
// implementation of the instruction set that shares no code or table with ours:
// every one of the 65536 words is disassembled by sh4-linux-gnu-objdump and compared
// with our text, and a listing of our own texts for samples of every row is assembled
// by sh4-linux-gnu-as and must give back the words it was made from.
#include "recomp/opcode.h"

#include "tests/support/platform.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace vk::recomp {
namespace {

constexpr uint32_t kSection = 0x8C010000; // where the listings are placed

// Where our text differs from objdump's on purpose, one line per row and spelling:
// the row whose text differs, objdump's mnemonic, ours, and the operand objdump's text
// must end with (empty: the operands must agree).
struct KnownDifference {
    const char* row;
    const char* theirs;
    const char* ours;
    const char* operandEnd;
};
const KnownDifference kKnownDifferences[] = {
    // The delayed conditional branches are spelled with a slash, as the SH-4 manual does.
    {"BTS", "bt.s", "bt/s", ""},
    {"BFS", "bf.s", "bf/s", ""},
    // Single-precision moves keep their size suffix; objdump drops it.
    {"FMOVS_LD", "fmov", "fmov.s", ""},
    {"FMOVS_ST", "fmov", "fmov.s", ""},
    {"FMOVS_POSTINC", "fmov", "fmov.s", ""},
    {"FMOVS_PREDEC", "fmov", "fmov.s", ""},
    {"FMOVS_LD_R0", "fmov", "fmov.s", ""},
    {"FMOVS_ST_R0", "fmov", "fmov.s", ""},
    // LDC Rm,SGR and LDC.L @Rm+,SGR are SH-4A forms; the table leaves them undecoded.
    {"INVALID", "ldc", ".word", ",sgr"},
    {"INVALID", "ldc.l", ".word", ",sgr"},
};

// Whether a difference between the two texts is one of the listed ones.
bool known_difference(const std::string& row, const std::string& ours, const std::string& theirs) {
    const std::string theirsMnemonic = theirs.substr(0, theirs.find(' '));
    const std::string theirsOperands =
        theirs.find(' ') == theirs.npos ? "" : theirs.substr(theirs.find(' '));
    for (const KnownDifference& d : kKnownDifferences) {
        if (row != d.row || theirsMnemonic != d.theirs)
            continue;
        const std::string end = d.operandEnd;
        if (!end.empty()) {
            return ours.rfind(d.ours, 0) == 0 && theirsOperands.size() >= end.size() &&
                   theirsOperands.compare(theirsOperands.size() - end.size(), end.size(), end) == 0;
        }
        return ours == d.ours + theirsOperands;
    }
    return false;
}

bool have_tool(const char* name) {
    const std::string command = std::string("command -v ") + name + " >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

int run(const std::string& command) {
    return std::system(command.c_str());
}

std::string quote(const std::filesystem::path& p) {
    return "'" + p.string() + "'";
}

// objdump's "addr:\tbytes \tmnemonic\toperands\t! comment" reduced to
// "mnemonic operands".
std::string normalise_objdump(const std::string& line) {
    std::vector<std::string> fields;
    std::stringstream in(line);
    std::string field;
    while (std::getline(in, field, '\t'))
        fields.push_back(field);
    std::string text;
    for (size_t k = 2; k < fields.size(); ++k) {
        if (fields[k].rfind("!", 0) == 0)
            break;
        std::string part = fields[k];
        while (!part.empty() && part.back() == ' ')
            part.pop_back();
        if (part.empty())
            continue;
        if (!text.empty())
            text += ' ';
        text += part;
    }
    return text;
}

class BinutilsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (test::kWindows)
            GTEST_SKIP() << "binutils for SH-4 run only on the host build";
        if (!have_tool("sh4-linux-gnu-as") || !have_tool("sh4-linux-gnu-objdump") ||
            !have_tool("sh4-linux-gnu-objcopy"))
            GTEST_SKIP() << "binutils-sh4-linux-gnu is not installed";
    }
    test::TempDir dir;
};

TEST_F(BinutilsTest, ObjdumpAgreesOnEveryWord) {
    std::string bytes;
    for (uint32_t w = 0; w < 65536; ++w) {
        bytes += char(w & 0xFF);
        bytes += char(w >> 8);
    }
    test::write_file(dir / "all.bin", bytes);
    char vma[32];
    std::snprintf(vma, sizeof vma, "0x%08x", unsigned(kSection));
    ASSERT_EQ(run("sh4-linux-gnu-objdump -D -b binary -m sh4 -EL --adjust-vma=" + std::string(vma) +
                  " " + quote(dir / "all.bin") + " > " + quote(dir / "all.txt")),
              0);

    std::map<uint32_t, std::string> lines;
    std::stringstream listing(test::read_file(dir / "all.txt"));
    std::string line;
    while (std::getline(listing, line)) {
        unsigned address = 0;
        if (std::sscanf(line.c_str(), " %x:\t", &address) != 1 || line.find(":\t") == line.npos)
            continue;
        lines[address] = line;
    }
    ASSERT_EQ(lines.size(), 65536u);

    size_t mismatches = 0;
    std::map<std::string, size_t> checked;
    for (uint32_t w = 0; w < 65536; ++w) {
        const uint32_t address = kSection + 2 * w;
        const Insn insn = decode(uint16_t(w));
        const std::string row = insn.info().name;
        const std::string ours = insn_text(insn, address);
        const std::string theirs = normalise_objdump(lines[address]);
        if (ours != theirs && !known_difference(row, ours, theirs) && mismatches++ < 40) {
            ADD_FAILURE() << std::hex << "word 0x" << w << " row " << row << ": ours \"" << ours
                          << "\", objdump \"" << theirs << "\"";
        }
        ++checked[row];
    }
    EXPECT_EQ(mismatches, 0u);
    EXPECT_EQ(checked.size(), kOpTable.size()); // every row, row 0 included
}

// Samples of a row: its free bits all clear, all set, and two mixed fills.
std::vector<uint16_t> samples(const OpInfo& row) {
    uint16_t mask = 0, value = 0;
    pattern_mask(row.pattern, mask, value);
    const uint16_t free = uint16_t(~mask);
    std::vector<uint16_t> out;
    for (uint16_t fill : {uint16_t(0x0000), uint16_t(0xFFFF), uint16_t(0xA5C3), uint16_t(0x5A3C)})
        out.push_back(uint16_t(value | (fill & free)));
    return out;
}

// Our text with its PC-relative target written relative to the section's label, so
// that the assembler resolves it without a link step.
std::string assembler_line(const Insn& insn, uint32_t address) {
    std::string text = insn_text(insn, address);
    if (std::string(insn.info().operands).find("%t") != std::string::npos) {
        char target[16];
        std::snprintf(target, sizeof target, "0x%08x", unsigned(insn.target(address)));
        char relative[32];
        std::snprintf(relative, sizeof relative, "_base+0x%x",
                      unsigned(insn.target(address) - kSection));
        text.replace(text.find(target), std::string(target).size(), relative);
    }
    return text;
}

TEST_F(BinutilsTest, AssemblerRebuildsTheWordsOfOurText) {
    // Branch targets reach 4 KiB back and forth: the samples sit between two gaps.
    constexpr uint32_t kGap = 4096;
    std::vector<uint16_t> words;
    std::vector<size_t> rows;
    for (size_t r = 1; r < kOpTable.size(); ++r) {
        for (uint16_t w : samples(kOpTable[r])) {
            words.push_back(w);
            rows.push_back(r);
        }
    }
    std::string source = "\t.text\n_base:\n\t.space " + std::to_string(kGap) + "\n";
    for (size_t k = 0; k < words.size(); ++k) {
        const uint32_t address = kSection + kGap + 2 * uint32_t(k);
        source += "\t" + assembler_line(decode(words[k]), address) + "\n";
    }
    source += "\t.space " + std::to_string(kGap) + "\n";
    test::write_file(dir / "rows.s", source);
    ASSERT_EQ(run("sh4-linux-gnu-as -little -isa=sh4 " + quote(dir / "rows.s") + " -o " +
                  quote(dir / "rows.o") + " 2> " + quote(dir / "as.txt")),
              0)
        << test::read_file(dir / "as.txt");
    ASSERT_EQ(run("sh4-linux-gnu-objcopy -O binary -j .text " + quote(dir / "rows.o") + " " +
                  quote(dir / "rows.bin")),
              0);
    const std::string bytes = test::read_file(dir / "rows.bin");
    ASSERT_EQ(bytes.size(), 2 * kGap + 2 * words.size());

    for (size_t k = 0; k < words.size(); ++k) {
        const size_t at = kGap + 2 * k;
        const uint16_t built = uint16_t(uint8_t(bytes[at]) | (uint8_t(bytes[at + 1]) << 8));
        const Insn want = decode(words[k]);
        const Insn got = decode(built);
        EXPECT_EQ(built, words[k])
            << kOpTable[rows[k]].name << ": " << insn_text(want, kSection + kGap + 2 * uint32_t(k));
        EXPECT_EQ(got.op, rows[k]) << kOpTable[rows[k]].name;
        EXPECT_EQ(got.n, want.n) << kOpTable[rows[k]].name;
        EXPECT_EQ(got.m, want.m) << kOpTable[rows[k]].name;
        EXPECT_EQ(got.imm, want.imm) << kOpTable[rows[k]].name;
    }
}

} // namespace
} // namespace vk::recomp
