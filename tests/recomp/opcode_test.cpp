/*
 * Checks the SH-4 opcode table and everything derived from it: the row layout of kOpTable, the
 * 65536-entry decode table that maps each word to a row, the fields and immediates that decode
 * extracts, PC-relative targets, the text of insn_text and the masks of registers_written. The
 * character-by-character matcher below is an independent reference for the decode table. Small
 * hand-built tables exercise how build_decode_table reports overlaps and rejects malformed
 * patterns. Row 0 is the invalid row throughout: words that no pattern matches, and row numbers
 * past the table, fall back to it.
 */
#include "recomp/opcode.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace vk::recomp {
namespace {

// A pattern matched character by character, independently of the decoder's masks.
bool matches(const char* pattern, uint16_t word) {
    // Pattern character k describes word bit 15-k, so a pattern reads from the most significant
    // bit down. Any letter other than '0' or '1' (n, m, i, d) accepts either bit, so
    // "0000000000001001" matches only 0x0009. Callers must pass 16 characters; row 0's empty
    // pattern is never passed, because the loops start at row 1.
    for (int k = 0; k < 16; ++k) {
        const unsigned bit = (word >> (15 - k)) & 1u;
        if (pattern[k] == '0' && bit != 0)
            return false;
        if (pattern[k] == '1' && bit != 1)
            return false;
    }
    return true;
}

TEST(OpcodeTableTest, RowsAreWellFormed) {
    // There are 210 rows in all. Row 0 is the catch-all: it has no pattern and prints as .word.
    ASSERT_EQ(kOpTable.size(), 210u);
    EXPECT_STREQ(kOpTable[0].name, "INVALID");
    EXPECT_STREQ(kOpTable[0].pattern, "");
    EXPECT_STREQ(kOpTable[0].mnemonic, ".word");
    for (size_t r = 1; r < kOpTable.size(); ++r) {
        const OpInfo& row = kOpTable[r];
        ASSERT_EQ(std::string(row.pattern).size(), 16u) << row.name;
        // Only six letters may appear: fixed bits 0 and 1, register fields n and m, and immediate
        // fields i and d.
        EXPECT_EQ(std::string(row.pattern).find_first_not_of("01nmid"), std::string::npos)
            << row.name;
        const bool hasImm = std::string(row.pattern).find_first_of("id") != std::string::npos;
        // A row has a nonzero immKind exactly when its pattern holds an i or d field, so immKind 0
        // means the row has no immediate.
        EXPECT_EQ(hasImm, row.immKind != 0) << row.name;
        // The FPU forms are rows 171 to 209 and nothing else.
        EXPECT_EQ((row.flags & kFlagFpu) != 0, r >= 171) << row.name;
    }
    // Rows other modules name by number.
    EXPECT_EQ(row::MOVW_PC, 2);
    // Inserting or moving a row ahead of any of these shifts its number and fails these checks.
    EXPECT_EQ(row::MOVL_PREDEC, 13);
    EXPECT_EQ(row::MOVA, 35);
    EXPECT_EQ(row::OR, 78);
    EXPECT_EQ(row::BF, 104);
    EXPECT_EQ(row::JSR, 113);
    EXPECT_EQ(row::RTS, 114);
    EXPECT_EQ(row::NOP, 139);
    EXPECT_EQ(row::STSL_PR, 169);
    EXPECT_EQ(row::FMOVS_PREDEC, 175);
    EXPECT_EQ(row::STSL_FPUL, 209);
}

TEST(DecodeTableTest, EveryWordHasAtMostOneRowAndAgreesWithBruteForce) {
    const DecodeTable& table = decode_table();
    ASSERT_EQ(table.entries.size(), 65536u);
    // overlaps names every pair of rows whose patterns both match some word. The real table must
    // have none, so each word's row does not depend on the order of the rows.
    EXPECT_TRUE(table.overlaps.empty());
    size_t decoded = 0;
    for (uint32_t w = 0; w < 65536; ++w) {
        std::vector<size_t> rows;
        for (size_t r = 1; r < kOpTable.size(); ++r) {
            if (matches(kOpTable[r].pattern, uint16_t(w)))
                rows.push_back(r);
        }
        // ASSERT stops at the first word that two rows claim, since the expected row below would
        // then be ambiguous.
        ASSERT_LE(rows.size(), 1u) << "word " << w;
        const size_t expected = rows.empty() ? 0 : rows[0];
        ASSERT_EQ(table.entries[w], expected) << "word " << w;
        EXPECT_EQ(decode(uint16_t(w)).op, expected);
        if (expected != 0)
            ++decoded;
    }
    // 59001 words decode to a row and 6535 stay at row 0; together they make 59001 + 6535 = 65536.
    EXPECT_EQ(decoded, 59001u);
    EXPECT_EQ(65536u - decoded, 6535u);
}

TEST(DecodeTableTest, OverlappingPatternsKeepTheEarlierRow) {
    const OpInfo rows[] = {
        {"INVALID", "", ".word", "", 0, 0},
        {"WIDE", "0000nnnn0000mmmm", "a", "", 0, 0},
        {"NARROW", "000000000000mmmm", "b", "", 0, 0},
        {"OTHER", "1111111111111111", "c", "", 0, 0},
    };
    DecodeTable table;
    // 4 is the number of rows in the array, the INVALID row included.
    build_decode_table(table, rows, 4);
    // NARROW's 16 words, 0x0000 to 0x000F, all match WIDE too with n = 0. So 16 overlaps are
    // recorded, each naming the earlier row first, and those words keep row 1.
    ASSERT_EQ(table.overlaps.size(), 16u);
    EXPECT_EQ(table.overlaps.front(), "WIDE x NARROW");
    for (uint32_t w = 0; w < 16; ++w)
        EXPECT_EQ(table.entries[w], 1u);
    EXPECT_EQ(table.entries[0xFFFF], 3u);
    // 0x0100 has n = 1, which only WIDE accepts. 0x1000 has a set top nibble, which no row
    // accepts, so it stays at row 0.
    EXPECT_EQ(table.entries[0x0100], 1u);
    EXPECT_EQ(table.entries[0x1000], 0u);
}

TEST(DecodeTableTest, PatternOfWrongLengthIsAProgrammingError) {
    const OpInfo rows[] = {{"INVALID", "", ".word", "", 0, 0}, {"SHORT", "0101", "x", "", 0, 0}};
    DecodeTable table;
    try {
        // A pattern that is not 16 characters long throws std::logic_error, and the message quotes
        // the pattern.
        build_decode_table(table, rows, 2);
        FAIL() << "no exception";
    } catch (const std::logic_error& e) {
        EXPECT_STREQ(e.what(), "padrao SH-4 sem 16 bits: 0101");
    }
}

// decode_table() is shared: eight threads that race to use it must all receive the same object. If
// earlier tests in the same process already built it, this checks only the sharing.
TEST(DecodeTableTest, FirstUseFromManyThreadsSeesOneTable) {
    std::vector<const DecodeTable*> seen(8, nullptr);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < seen.size(); ++i) {
        threads.emplace_back([&seen, i] {
            seen[i] = &decode_table();
            (void)decode(uint16_t(0x0009));
        });
    }
    for (auto& t : threads)
        t.join();
    for (const DecodeTable* t : seen)
        EXPECT_EQ(t, seen[0]);
}

TEST(DecodeTest, FixedWords) {
    struct Case {
        uint16_t word;
        uint16_t op;
    };
    const Case cases[] = {
        {0x0009, row::NOP},   {0x000B, row::RTS}, {0x002B, row::RTE}, {0xFBFD, row::FRCHG},
        {0xF3FD, row::FSCHG}, {0x0000, 0},        {0xFFFD, 0},        {0xFFFF, 0},
    };
    for (const Case& c : cases) {
        const Insn insn = decode(c.word);
        EXPECT_EQ(insn.op, c.op) << std::hex << c.word;
        EXPECT_EQ(insn.raw, c.word);
        // valid() is true exactly for words that decode to a row other than 0; invalid words also
        // keep n, m and imm at zero.
        EXPECT_EQ(insn.valid(), c.op != 0);
    }
    const Insn bad = decode(0xFFFF);
    EXPECT_EQ(bad.n, 0);
    EXPECT_EQ(bad.m, 0);
    EXPECT_EQ(bad.imm, 0);
    EXPECT_EQ(insn_text(bad, 0), ".word 0xffff");
    EXPECT_EQ(insn_text(decode(0x0000), 0), ".word 0x0000");
}

TEST(DecodeTest, FieldsAndImmediates) {
    struct Case {
        uint16_t word;
        uint16_t op;
        uint8_t n, m;
        int32_t imm;
    };
    // imm holds the displacement already scaled to bytes. Word displacements are doubled and
    // longword ones quadrupled, so MOVL_PC's 0xFF gives 1020. Branch displacements and MOV_IMM are
    // sign-extended: BRA's 12-bit 0x800 gives -2048 * 2 = -4096, and 0x7FF gives 4094. AND_IMM and
    // TRAPA keep 255 unsigned.
    const Case cases[] = {
        {0xE0FF, row::MOV_IMM, 0, 0, -1},
        {0xE37F, row::MOV_IMM, 3, 0, 127},
        {0xC9FF, row::AND_IMM, 0, 0, 255},
        {0xA800, row::BRA, 0, 0, -4096},
        {0xA7FF, row::BRA, 0, 0, 4094},
        {0x8BFE, row::BF, 0, 0, -4},
        {0x9A10, row::MOVW_PC, 10, 0, 32},
        {0xD1FF, row::MOVL_PC, 1, 0, 1020},
        {0x1234, row::MOVL_ST_DISP, 2, 3, 16},
        {0x8154, row::MOVW_ST_DISP, 5, 0, 8},
        {0x8534, row::MOVW_LD_DISP, 0, 3, 8},
        {0xC2FF, row::MOVL_ST_GBR, 0, 0, 1020},
        {0xC3FF, row::TRAPA, 0, 0, 255},
        {0x43FE, row::LDC_BANK, 7, 3, 0}, // 0100 0011 1111 1110: m=3, n=7
        {0x02F2, row::STC_BANK, 2, 7, 0}, // 0000 0010 1111 0010
        {0xF7ED, row::FIPR, 1, 3, 0},     // 1111 01 11 11101101
        {0xF9FD, row::FTRV, 2, 0, 0},     // 1111 10 0111111101
        {0xFCAD, row::FCNVSD, 6, 0, 0},   // 1111 110 0 10101101
        {0xF6BD, row::FCNVDS, 0, 3, 0},
        {0x6A3E, row::EXTSB, 10, 3, 0},
    };
    // For vector and double-precision operands, n and m hold the field's own value rather than a
    // register number. FIPR's m = 3 prints as fv12 and FCNVSD's n = 6 as dr12, as the text test
    // shows.
    for (const Case& c : cases) {
        const Insn insn = decode(c.word);
        EXPECT_EQ(insn.op, c.op) << std::hex << c.word;
        EXPECT_EQ(insn.n, c.n) << std::hex << c.word;
        EXPECT_EQ(insn.m, c.m) << std::hex << c.word;
        EXPECT_EQ(insn.imm, c.imm) << std::hex << c.word;
    }
}

TEST(DecodeTest, Targets) {
    EXPECT_EQ(decode(0x9A10).target(0x8C010002), 0x8C010002u + 4 + 32); // MOVW_PC keeps bit 1
    EXPECT_EQ(decode(0xD101).target(0x8C010002), 0x8C010000u + 4 + 4);  // MOVL_PC clears it
    EXPECT_EQ(decode(0xC701).target(0x8C010006), 0x8C010004u + 4 + 4);  // MOVA likewise
    // Branches add 4 and the signed displacement to their own address with no rounding. A
    // displacement of -4, as in 0x8BFE and 0xAFFE, lands back on the branch itself.
    EXPECT_EQ(decode(0xA800).target(0x8C010000), 0x8C010000u + 4 - 4096);
    EXPECT_EQ(decode(0x8BFE).target(0x8C010000), 0x8C010000u);
    EXPECT_EQ(decode(0xAFFE).target(0x00000000), 0x00000000u);
    // 0x10 + 4 - 4096 = -4076, which reads as 0xFFFFF014 modulo 2^32.
    EXPECT_EQ(decode(0xA800).target(0x00000010), 0xFFFFF014u); // wraps in 32 bits
    // Rows without a PC-relative operand throw, MOV_IMM included, even though it has an immediate.
    try {
        (void)decode(0x0009).target(0);
        FAIL() << "no exception";
    } catch (const std::logic_error& e) {
        EXPECT_STREQ(e.what(), "target() em instrucao sem alvo relativo ao PC");
    }
    EXPECT_THROW((void)decode(0xE0FF).target(0), std::logic_error);
}

TEST(DecodeTest, InfoBeyondTheTableIsRowZero) {
    Insn insn;
    // 210 is one past the last row. Such op values read row 0 through info(), and
    // registers_written then reports no registers.
    insn.op = 210;
    EXPECT_STREQ(insn.info().name, "INVALID");
    insn.op = 0xFFFF;
    EXPECT_STREQ(insn.info().name, "INVALID");
    EXPECT_EQ(registers_written(insn), 0);
    insn.op = row::ADD;
    EXPECT_STREQ(insn.info().name, "ADD");
}

TEST(InsnTextTest, Shapes) {
    struct Case {
        uint16_t word;
        uint32_t address;
        const char* text;
    };
    // PC-relative operands print as absolute addresses, for example 0x8C010002 + 4 + 32 =
    // 0x8c010026 and 0x8C010000 + 4 - 4096 = 0x8c00f004. Displacements print in bytes, as in
    // C1FF's 255 * 2 = 510.
    const Case cases[] = {
        {0xE0FF, 0, "mov #-1,r0"},
        {0x9A10, 0x8C010002, "mov.w 0x8c010026,r10"},
        {0xD101, 0x8C010002, "mov.l 0x8c010008,r1"},
        {0xC701, 0x8C010000, "mova 0x8c010008,r0"},
        {0x8154, 0, "mov.w r0,@(8,r5)"},
        {0x5123, 0, "mov.l @(12,r2),r1"},
        {0xC1FF, 0, "mov.w r0,@(510,gbr)"},
        {0xA800, 0x8C010000, "bra 0x8c00f004"},
        {0x0009, 0, "nop"},
        {0x4F22, 0, "sts.l pr,@-r15"},
        {0x43FE, 0, "ldc r3,r7_bank"},
        {0x02F2, 0, "stc r7_bank,r2"},
        {0xF7ED, 0, "fipr fv12,fv4"},
        {0xF9FD, 0, "ftrv xmtrx,fv8"},
        {0xFCAD, 0, "fcnvsd fpul,dr12"},
        {0xF6BD, 0, "fcnvds dr6,fpul"},
        {0xF12E, 0, "fmac fr0,fr2,fr1"},
        {0xCDFF, 0, "and.b #255,@(r0,gbr)"},
        {0x6A3E, 0, "exts.b r3,r10"},
        {0x402B, 0, "jmp @r0"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(insn_text(decode(c.word), c.address), c.text);
}

TEST(RegistersWrittenTest, ByRow) {
    struct Case {
        uint16_t word;
        uint16_t mask;
    };
    // Bit k of the mask stands for general register rk, and only general registers appear.
    // FMOVS_POSTINC marks just its address register r2, not its floating-point destination. LDC to
    // SR marks r0 to r7 (0x00FF), and the .L form also marks its source r10. BSR, JSR and TRAPA
    // mark all sixteen.
    const Case cases[] = {
        {0xE3FF, 1u << 3},               // MOV_IMM r3
        {0x6236, (1u << 2) | (1u << 3)}, // MOVL_POSTINC @r3+,r2
        {0x8534, 1u << 0},               // MOVW_LD_DISP into r0
        {0xC901, 1u << 0},               // AND_IMM
        {0x4526, 1u << 5},               // LDSL_PR @r5+ (source register moves)
        {0x410E, 0x00FF},                // LDC_SR
        {0x4A07, 0x00FF | (1u << 10)},   // LDCL_SR
        {0xB000, 0xFFFF},                // BSR
        {0x410B, 0xFFFF},                // JSR
        {0xC3FF, 0xFFFF},                // TRAPA
        {0x2122, 0},                     // MOVL_ST writes memory only
        {0x4F22, 1u << 15},              // STSL_PR pre-decrements r15
        {0xF12B, 1u << 1},               // FMOVS_PREDEC
        {0xF129, 1u << 2},               // FMOVS_POSTINC moves m
        {0x3120, 0},                     // CMPEQ
        {0x0009, 0},                     // NOP
        {0xFFFF, 0},                     // invalid
    };
    for (const Case& c : cases) {
        EXPECT_EQ(registers_written(decode(c.word)), c.mask) << std::hex << c.word;
    }
}

} // namespace
} // namespace vk::recomp
