// The stand-in kit against the recompiler's opcode table: every row the generated
// code may name has its vk::op function, and a few rows do what their names say
// when called the way the generated code calls them.
#include "cpu/sh4_gen.h"
#include "recomp/opcode.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct Row {
    const char* name;
    void (*op)(vk::Sh4Context*, uint32_t, uint32_t, uint32_t);
};

const Row kRows[] = {
#define VK_OP(number, name, pattern, mnemonic, operands, imm, flags) {#name, &vk::op::name},
#include "recomp/op_table.inc"
#undef VK_OP
};

TEST(KitOpTable, EveryRowHasItsFunction) {
    ASSERT_EQ(sizeof kRows / sizeof kRows[0], vk::recomp::kOpCount);
    for (size_t i = 0; i < vk::recomp::kOpCount; ++i) {
        EXPECT_STREQ(kRows[i].name, vk::recomp::kOpTable[i].name) << i;
        EXPECT_NE(kRows[i].op, nullptr) << kRows[i].name;
    }
}

// Decoded fields passed straight from the decoder reach the right registers.
TEST(KitOpTable, DecodedFieldsDriveTheRows) {
    struct Case {
        uint16_t word;
        uint32_t r1, r2, expectR1;
    };
    const Case cases[] = {
        {0x312C, 5, 7, 12},                              // add r2,r1
        {0x71FC, 5, 0, 1},                               // add #-4,r1
        {0x6123, 5, 9, 9},                               // mov r2,r1
        {0x412D, 0x80000000u, uint32_t(-31), 1},         // shld r2,r1
        {0x6128, 0x11223344u, 0xAABBCCDDu, 0xAABBDDCCu}, // swap.b r2,r1
    };
    for (const Case& k : cases) {
        const vk::recomp::Insn insn = vk::recomp::decode(k.word);
        vk::Sh4Context c;
        c.r[1] = k.r1;
        c.r[2] = k.r2;
        kRows[insn.op].op(&c, insn.n, insn.m, static_cast<uint32_t>(insn.imm));
        EXPECT_EQ(c.r[1], k.expectR1) << std::hex << k.word;
    }
}

} // namespace
