/*
 * Builds the opcode table from the row list at compile time, works out each row's field masks, and
 * fills a 65536-entry decode table by walking every word each pattern matches. A word then decodes
 * with one lookup plus shifts, through a table built once per process. The decoded instruction
 * feeds three helpers: one computes PC-relative targets, one finds the general registers the
 * instruction writes (by row number), and one renders the mnemonic and operands from each row's
 * operand template.
 */
#include "recomp/opcode.h"

#include <bit>
#include <cstdio>
#include <stdexcept>

namespace vk::recomp {

// Row order is the opcode number: each row's index here is the value of row::name, and the
// static_asserts below keep the numbers written in the table file equal to those positions.
constexpr std::array<OpInfo, kOpCount> kOpTable = {{
#define VK_OP(number, name, pattern, mnemonic, operands, imm, flags)                               \
    {#name, pattern, mnemonic, operands, imm, flags},
#include "recomp/op_table.inc"
#undef VK_OP
}};

// The row numbers in the table file are there for the reader; they must agree with
// the position of each row.
#define VK_OP(number, name, pattern, mnemonic, operands, imm, flags)                               \
    static_assert(row::name == number, "row out of order: " #name);
#include "recomp/op_table.inc"
#undef VK_OP

namespace {

// Where a row's fields sit in the word, worked out once at compile time so that
// decoding is a table lookup and a few shifts.
struct FieldLayout {
    uint16_t n = 0, m = 0, imm = 0; // masks of the 'n', 'm' and 'i'-or-'d' bits
    bool contiguous = true;
};

// Character 0 of the pattern is bit 15. With "0110nnnnmmmm0011" and 'n' the mask is 0x0F00. The
// scan stops at the terminator, so row 0's empty pattern gives 0 for every letter.
constexpr uint16_t letter_mask(const char* pattern, char letter) {
    uint16_t mask = 0;
    for (int k = 0; pattern[k] != '\0' && k < 16; ++k) {
        if (pattern[k] == letter)
            mask |= uint16_t(1u << (15 - k));
    }
    return mask;
}

// Shifts the mask down to its lowest set bit; the run is unbroken when the result has the form 2^k
// - 1. For 0x0F00 that gives 0xF, and 0xF & 0x10 is 0, so true. For 0x0A00 it gives 5, and 5 & 6
// is 4, so false.
constexpr bool is_contiguous(uint16_t mask) {
    if (mask == 0)
        return true;
    const unsigned low = mask >> std::countr_zero(mask);
    return (low & (low + 1)) == 0;
}

// An 'i' field takes precedence over a 'd' field. One contiguous flag covers all three masks, so a
// single split field sends every field of that row through the bit-by-bit path, which gives the
// same values.
constexpr std::array<FieldLayout, kOpCount> make_layouts() {
    std::array<FieldLayout, kOpCount> out{};
    for (size_t r = 0; r < kOpCount; ++r) {
        const char* p = kOpTable[r].pattern;
        FieldLayout f;
        f.n = letter_mask(p, 'n');
        f.m = letter_mask(p, 'm');
        const uint16_t i = letter_mask(p, 'i');
        f.imm = i != 0 ? i : letter_mask(p, 'd');
        f.contiguous = is_contiguous(f.n) && is_contiguous(f.m) && is_contiguous(f.imm);
        out[r] = f;
    }
    return out;
}

constexpr std::array<FieldLayout, kOpCount> kLayouts = make_layouts();

// The bits of `word` under `mask`, highest first, packed into the low end.
uint32_t gather(uint16_t word, uint16_t mask, bool contiguous) {
    if (mask == 0)
        return 0;
    // Fast path for an unbroken run: mask and shift. For a split mask the loop below packs the
    // bits from high to low. With mask 0x0A00 and word 0x0800, bit 11 gives 1 and bit 9 gives 0,
    // so the value is 2.
    if (contiguous)
        return uint32_t(word & mask) >> std::countr_zero(mask);
    uint32_t value = 0;
    for (int bit = 15; bit >= 0; --bit) {
        if (mask & (1u << bit))
            value = (value << 1) | ((word >> bit) & 1u);
    }
    return value;
}

// Masks to `bits` bits and then flips and subtracts the sign bit. With bits 8 and value 0xFF: 0xFF
// ^ 0x80 is 0x7F, and 0x7F - 0x80 is -1. It is called here only with 8 and 12.
int32_t sign_extend(uint32_t value, int bits) {
    const uint32_t sign = 1u << (bits - 1);
    value &= (1u << bits) - 1;
    return int32_t(value ^ sign) - int32_t(sign);
}

// Scales the raw field by the access size of its kind. Kinds without a case, kImmNone among them,
// give 0. A kImmBranch8 field of 0xFE becomes -2 * 2 = -4.
int32_t immediate(uint8_t kind, uint32_t f) {
    switch (kind) {
    case kImmSigned8:
        return sign_extend(f, 8);
    case kImmUnsigned8:
    case kImmDispByte:
    case kImmGbrByte:
        return int32_t(f);
    case kImmDispWord:
    case kImmGbrWord:
    case kImmPcWord:
        return int32_t(f * 2);
    case kImmDispLong:
    case kImmGbrLong:
    case kImmPcLong:
        return int32_t(f * 4);
    case kImmBranch8:
        return sign_extend(f, 8) * 2;
    case kImmBranch12:
        return sign_extend(f, 12) * 2;
    default:
        return 0;
    }
}

} // namespace

// A '0' or '1' fixes a bit and any other character leaves it free. "0110nnnnmmmm0011" gives mask
// 0xF00F and value 0x6003.
void pattern_mask(const char* pattern, uint16_t& mask, uint16_t& value) {
    const std::string text = pattern;
    if (text.size() != 16)
        throw std::logic_error("padrao SH-4 sem 16 bits: " + text);
    mask = 0;
    value = 0;
    for (int k = 0; k < 16; ++k) {
        const uint16_t bit = uint16_t(1u << (15 - k));
        if (text[k] == '0')
            mask |= bit;
        if (text[k] == '1') {
            mask |= bit;
            value |= bit;
        }
    }
}

// Row 0 is skipped, so entry 0 keeps meaning "no match". When two patterns match the same word,
// the lower row keeps it and the pair is recorded in overlaps.
void build_decode_table(DecodeTable& table, const OpInfo* rows, size_t count) {
    table.entries.assign(65536, 0);
    table.overlaps.clear();
    for (size_t r = 1; r < count; ++r) {
        uint16_t mask = 0, value = 0;
        pattern_mask(rows[r].pattern, mask, value);
        // Walk only the words that match: the free bits count through every
        // combination while the fixed bits stay at `value`.
        const uint16_t free = uint16_t(~mask);
        uint32_t sub = 0;
        do {
            const uint16_t w = uint16_t(value | sub);
            uint16_t& entry = table.entries[w];
            if (entry != 0) {
                table.overlaps.push_back(std::string(rows[entry].name) + " x " + rows[r].name);
            } else {
                entry = uint16_t(r);
            }
            // Steps to the next subset of the free bits in increasing order, and wraps to 0 after
            // the last one. With free 0x0F00 the sequence is 0, 0x0100, 0x0200, and so on up to
            // 0x0F00, then 0. A fully fixed pattern has free 0, so it writes one word and stops.
            sub = (sub - free) & free;
        } while (sub != 0);
    }
}

void build_decode_table(DecodeTable& table) {
    build_decode_table(table, kOpTable.data(), kOpTable.size());
}

// Built once under function-local static initialisation and never modified afterwards.
const DecodeTable& decode_table() {
    static const DecodeTable table = [] {
        DecodeTable t;
        build_decode_table(t);
        return t;
    }();
    return table;
}

const OpInfo& Insn::info() const {
    return kOpTable[op < kOpCount ? op : 0];
}

// Word and branch targets count from the instruction address plus 4. A BRA at 0x8C010000 with imm
// -4 targets 0x8C010000. Long loads first clear bits 1..0: at 0x8C010002 with imm 8 the target is
// 0x8C010000 + 4 + 8 = 0x8C01000C.
uint32_t Insn::target(uint32_t address) const {
    switch (info().immKind) {
    case kImmPcWord:
    case kImmBranch8:
    case kImmBranch12:
        return address + 4 + uint32_t(imm);
    case kImmPcLong:
        return (address & ~3u) + 4 + uint32_t(imm);
    default:
        throw std::logic_error("target() em instrucao sem alvo relativo ao PC");
    }
}

Insn decode(uint16_t word) {
    // The table never changes after it is built, so its data pointer is cached on the first call.
    static const uint16_t* const entries = decode_table().entries.data();
    Insn insn;
    insn.raw = word;
    insn.op = entries[word];
    // An unmatched word comes back with op 0, n, m and imm at 0, and raw kept for the .word text.
    if (insn.op == 0)
        return insn;
    const FieldLayout& f = kLayouts[insn.op];
    insn.n = uint8_t(gather(word, f.n, f.contiguous));
    insn.m = uint8_t(gather(word, f.m, f.contiguous));
    insn.imm = immediate(kOpTable[insn.op].immKind, gather(word, f.imm, f.contiguous));
    return insn;
}

uint16_t registers_written(const Insn& insn) {
    // The & 15 keeps each shift inside 16 bits whatever the field holds.
    const uint16_t n = uint16_t(1u << (insn.n & 15));
    const uint16_t m = uint16_t(1u << (insn.m & 15));
    const unsigned op = insn.op;
    auto in = [op](unsigned lo, unsigned hi) { return op >= lo && op <= hi; };

    // The numbers below are row positions in the table, so inserting or reordering rows changes
    // which instructions each range covers.
    if (in(1, 4) || in(8, 13) || op == 22 || in(26, 28) || op == 36 || in(38, 44) || op == 54 ||
        in(59, 63) || in(69, 74) || op == 77 || op == 78 || op == 85 || in(88, 103) ||
        in(148, 169) || op == 175 || in(206, 209))
        return n;
    if (in(14, 16) || op == 64 || op == 65)
        return uint16_t(n | m);
    if (op == 20 || op == 21 || in(32, 35) || op == 75 || op == 79 || op == 86)
        return 1;
    if (in(126, 131) || in(135, 137) || op == 174 || op == 204 || op == 205)
        return m;
    // Writing SR can switch the register bank, which makes R0 to R7 read as different registers,
    // so all eight are reported as written.
    if (op == row::LDC_SR)
        return 0x00FF;
    if (op == row::LDCL_SR)
        return uint16_t(m | 0x00FF);
    // Calls and TRAPA are treated as writing every general register.
    if (op == row::BSR || op == row::BSRF || op == row::JSR || op == row::TRAPA)
        return 0xFFFF;
    return 0;
}

// Expands the operand template: %n or %m becomes rN, %i or %d the signed immediate, %t the
// PC-relative target, and %F, %D, %V or %B followed by n or m becomes a floating, double, vector
// or banked register name. With field 2, "%Dn" gives dr4. Any other token throws.
std::string insn_text(const Insn& insn, uint32_t address) {
    char buf[32];
    if (insn.op == 0) {
        std::snprintf(buf, sizeof buf, ".word 0x%04x", unsigned(insn.raw));
        return buf;
    }
    const OpInfo& info = insn.info();
    std::string text = info.mnemonic;
    const char* t = info.operands;
    if (*t == '\0')
        return text;
    text += ' ';
    while (*t != '\0') {
        if (*t != '%') {
            text += *t++;
            continue;
        }
        const char kind = t[1];
        if (kind == 'n' || kind == 'm') {
            std::snprintf(buf, sizeof buf, "r%u", unsigned(kind == 'n' ? insn.n : insn.m));
            t += 2;
        } else if (kind == 'i' || kind == 'd') {
            std::snprintf(buf, sizeof buf, "%d", int(insn.imm));
            t += 2;
        } else if (kind == 't') {
            std::snprintf(buf, sizeof buf, "0x%08x", unsigned(insn.target(address)));
            t += 2;
        } else if ((kind == 'F' || kind == 'D' || kind == 'V' || kind == 'B') &&
                   (t[2] == 'n' || t[2] == 'm')) {
            const unsigned field = t[2] == 'n' ? insn.n : insn.m;
            if (kind == 'F')
                std::snprintf(buf, sizeof buf, "fr%u", field);
            if (kind == 'D')
                std::snprintf(buf, sizeof buf, "dr%u", field * 2);
            if (kind == 'V')
                std::snprintf(buf, sizeof buf, "fv%u", field * 4);
            if (kind == 'B')
                std::snprintf(buf, sizeof buf, "r%u_bank", field);
            t += 3;
        } else {
            throw std::logic_error(std::string("token de operando desconhecido em ") + info.name);
        }
        text += buf;
    }
    return text;
}

} // namespace vk::recomp
