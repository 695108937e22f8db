// The SH-4 instruction vocabulary of the recompiler: the opcode table (one row per
// instruction form, its index being the opcode number every other module uses), the
// decode table built from the rows' bit patterns, the decoded instruction with its
// PC-relative target and the general registers it writes, and the assembler text that
// generated code carries in its comments.
//
// Instruction words are 16 bits, little-endian in memory. A pattern names bits 15..0;
// its 'n', 'm', 'i' and 'd' positions form the fields, read from the highest bit down,
// so a field may be short (3-bit banked registers) or split.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vk::recomp {

struct OpInfo {
    const char* name;    // row name, also the name of the kit's vk::op function
    const char* pattern; // 16 characters, bit 15 first; empty for row 0
    const char* mnemonic;
    const char* operands; // operand template, empty when the form has none
    uint8_t immKind;
    uint16_t flags;
};

// How the 'i' or 'd' field f becomes Insn::imm.
enum ImmKind : uint8_t {
    kImmNone = 0,
    kImmSigned8 = 1,   // MOV_IMM, ADD_IMM, CMPEQ_IMM
    kImmUnsigned8 = 2, // logic immediates, TRAPA
    kImmDispByte = 3,  // f
    kImmDispWord = 4,  // f * 2
    kImmDispLong = 5,  // f * 4
    kImmGbrByte = 6,   // f
    kImmGbrWord = 7,   // f * 2
    kImmGbrLong = 8,   // f * 4
    kImmPcWord = 9,    // f * 2, PC-relative
    kImmPcLong = 10,   // f * 4, PC-relative from the address with bits 1..0 cleared
    kImmBranch8 = 11,  // sign-extended 8 bits * 2
    kImmBranch12 = 12, // sign-extended 12 bits * 2
};

// OpInfo::flags.
inline constexpr uint16_t kFlagBranch = 0x001;      // changes the PC
inline constexpr uint16_t kFlagConditional = 0x002; // falls through when not taken
inline constexpr uint16_t kFlagDelayed = 0x004;     // the next word is a delay slot
inline constexpr uint16_t kFlagCall = 0x008;        // resumes after the delay slot
inline constexpr uint16_t kFlagReturn = 0x010;
inline constexpr uint16_t kFlagRegisterTarget = 0x020; // target from a register
inline constexpr uint16_t kFlagNoDelaySlot = 0x040;    // not allowed in a delay slot
inline constexpr uint16_t kFlagPrivileged = 0x080;
inline constexpr uint16_t kFlagFpu = 0x100;
inline constexpr uint16_t kFlagPcLoad = 0x200; // PC-relative load

// Row numbers by name: row::BRAF is 109.
namespace row {
enum : uint16_t {
#define VK_OP(number, name, pattern, mnemonic, operands, imm, flags) name,
#include "recomp/op_table.inc"
#undef VK_OP
    kCount
};
} // namespace row

inline constexpr size_t kOpCount = row::kCount; // 210
extern const std::array<OpInfo, kOpCount> kOpTable;

struct Insn {
    uint16_t op = 0; // row number, 0 when the word matches no pattern
    uint8_t n = 0;
    uint8_t m = 0;
    int32_t imm = 0;
    uint16_t raw = 0;

    bool valid() const { return op != 0; }
    // The row `op`; row 0 for numbers beyond the table.
    const OpInfo& info() const;
    // The PC-relative target of the instruction at `address` (32-bit, wrapping).
    // Throws std::logic_error for a form without one.
    uint32_t target(uint32_t address) const;
};

struct DecodeTable {
    std::vector<uint16_t> entries; // 65536 row numbers
    // "<earlier row> x <later row>" for each word two patterns match.
    std::vector<std::string> overlaps;
};

// The process's table, built on first use under thread-safe static initialisation.
const DecodeTable& decode_table();
// Fills `table` from kOpTable. Throws std::logic_error for a pattern that is not 16
// characters long.
void build_decode_table(DecodeTable& table);
// The same from any list of rows (row 0 of `rows` only stands for "no match").
void build_decode_table(DecodeTable& table, const OpInfo* rows, size_t count);

// Mask and value of a 16-character pattern; throws std::logic_error otherwise.
void pattern_mask(const char* pattern, uint16_t& mask, uint16_t& value);

Insn decode(uint16_t word);

// Bit k set when the instruction writes general register Rk.
uint16_t registers_written(const Insn& insn);

// "mov #-1,r0", ".word 0xffff", "bra 0x8c010020".
std::string insn_text(const Insn& insn, uint32_t address);

} // namespace vk::recomp
