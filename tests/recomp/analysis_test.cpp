// The analysis on small hand-assembled images: the rules of discovery, jump tables,
// constant tracking and function building one at a time, and odd input.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <map>
#include <optional>
#include <random>

#include "recomp/analysis.h"
#include "recomp/cancel.h"
#include "tests/recomp/sample_image.h"

namespace vk::recomp {
namespace {

// Instruction words.
constexpr uint16_t NOP = 0x0009, RTS = 0x000B;
// SH-4 mov #imm,Rn keeps only the low 8 bits of the immediate, which the CPU sign-extends.
constexpr uint16_t mov_imm(int n, int imm) {
    return uint16_t(0xE000 | n << 8 | (imm & 0xFF));
}
// mov.l @(disp,PC),Rn reads the literal at (PC & ~3) + 4 + 4 * d; disp4 computes d.
constexpr uint16_t movl_pc(int n, int d) {
    return uint16_t(0xD000 | n << 8 | d);
}
// mov.w @(disp,PC),Rn reads the literal at PC + 4 + 2 * d and sign-extends it.
constexpr uint16_t movw_pc(int n, int d) {
    return uint16_t(0x9000 | n << 8 | d);
}
// mova @(disp,PC),R0 sets R0 = (PC & ~3) + 4 + 4 * d, the table address in the BRAF tables below.
constexpr uint16_t mova(int d) {
    return uint16_t(0xC700 | d);
}
constexpr uint16_t mov(int n, int m) {
    return uint16_t(0x6003 | n << 8 | m << 4);
}
// or Rm,Rn sets Rn |= Rm.
constexpr uint16_t orr(int n, int m) {
    return uint16_t(0x200B | n << 8 | m << 4);
}
constexpr uint16_t add(int n, int m) {
    return uint16_t(0x300C | n << 8 | m << 4);
}
// mov.w @(R0,Rm),Rn is the load a BRAF table uses to read its halfword entry.
constexpr uint16_t movw_r0(int n, int m) {
    return uint16_t(0x000D | n << 8 | m << 4);
}
// mov.l @(R0,Rm),Rn is the load a JMP table uses to read its 32-bit entry.
constexpr uint16_t movl_r0(int n, int m) {
    return uint16_t(0x000E | n << 8 | m << 4);
}
// cmp/hs Rm,Rn sets T when Rn >= Rm, unsigned; cmp/hi sets it when Rn > Rm.
constexpr uint16_t cmphs(int n, int m) {
    return uint16_t(0x3002 | n << 8 | m << 4);
}
constexpr uint16_t cmphi(int n, int m) {
    return uint16_t(0x3006 | n << 8 | m << 4);
}
// braf Rn jumps to PC + 4 + Rn, while jmp and jsr jump to Rn itself.
constexpr uint16_t braf(int n) {
    return uint16_t(0x0023 | n << 8);
}
constexpr uint16_t jmp(int n) {
    return uint16_t(0x402B | n << 8);
}
constexpr uint16_t jsr(int n) {
    return uint16_t(0x400B | n << 8);
}
// These are sts.l pr,@-r15 and lds.l @r15+,pr, a function's save and restore of PR.
constexpr uint16_t STSL_PR = 0x4F22, LDSL_PR = 0x4F26, INVALID = 0xFFFF;

// A program assembled word by word at kBase.
struct Asm {
    // Each word is one 16-bit instruction or half of a literal; word k lies at kBase + 2k.
    std::vector<uint16_t> words;
    uint32_t here() const { return kBase + 2 * uint32_t(words.size()); }
    // Returns the address the word was put at, so a placeholder can later be patched by set once
    // its target is known.
    uint32_t put(uint16_t w) {
        words.push_back(w);
        return here() - 2;
    }
    void put(std::initializer_list<uint16_t> ws) {
        for (uint16_t w : ws) {
            put(w);
        }
    }
    void fill(uint32_t until, uint16_t w = NOP) {
        while (here() < until) {
            put(w);
        }
    }
    // Words are two bytes, so a single NOP always reaches a four-byte boundary, which 32-bit
    // literals need.
    void align4() {
        if (here() % 4 != 0) {
            put(NOP);
        }
    }
    // The low half goes first: image() writes each word little-endian, so the 32-bit value reads
    // back whole.
    void word32(uint32_t v) {
        put(uint16_t(v));
        put(uint16_t(v >> 16));
    }
    void set(uint32_t at, uint16_t w) { words.at((at - kBase) / 2) = w; }
    // Branch words whose displacement reaches `target` from `at`.
    static uint16_t bra(uint32_t at, uint32_t target) {
        // The displacement counts instructions from at + 4 and is kept to 12 bits. A BRA at kBase
        // + 4 back to kBase gives (kBase - kBase - 8) / 2 = -4, the word 0xAFFC.
        return uint16_t(0xA000 | (((target - at - 4) / 2) & 0xFFF));
    }
    static uint16_t bsr(uint32_t at, uint32_t target) {
        return uint16_t(0xB000 | (((target - at - 4) / 2) & 0xFFF));
    }
    static uint16_t bt(uint32_t at, uint32_t target) {
        // BT has only 8 bits of displacement.
        return uint16_t(0x8900 | (((target - at - 4) / 2) & 0xFF));
    }
    // MOVL_PC / MOVA displacement for a literal at `lit` read from `at`.
    static int disp4(uint32_t at, uint32_t lit) { return int((lit - ((at & ~3u) + 4)) / 4); }
    Image image() const {
        Image img;
        img.base = kBase;
        for (uint16_t w : words) {
            img.bytes.push_back(uint8_t(w));
            img.bytes.push_back(uint8_t(w >> 8));
        }
        return img;
    }
};

// Every other option keeps its default.
AnalysisOptions entry_at(uint32_t entry) {
    AnalysisOptions o;
    o.entry = entry;
    return o;
}

size_t count_warnings(const AnalysisResult& r, const std::string& prefix) {
    size_t n = 0;
    for (const std::string& w : r.warnings) {
        // rfind at position 0 only tests whether the warning starts with the prefix, so a prefix
        // counts whole warnings of one kind.
        n += w.rfind(prefix, 0) == 0;
    }
    return n;
}

// --- constant tracking -----------------------------------------------------------

TEST(TrackConstant, FollowsPoolLoadsAndMovesAndStopsWhereTheValueIsUnknown) {
    // 0: mov.l lit,r1   2: nop   4: mov r1,r4   6: jsr @r4   8: nop   10: rts 12: nop
    Asm a;
    // Displacement 0 is a placeholder until the literal's address is known; set patches it below.
    const uint32_t load = a.put(movl_pc(1, 0));
    a.put({NOP, mov(4, 1)});
    const uint32_t call = a.put(jsr(4));
    a.put({NOP, RTS, NOP});
    a.align4();
    // Fourteen bytes of code, padded to kBase + 16, so disp4 gives (16 - 4) / 4 = 3.
    const uint32_t lit = a.here();
    a.word32(0x8C0100AA);
    a.set(load, movl_pc(1, Asm::disp4(load, lit)));
    const Image img = a.image();
    const AnalysisOptions opts = entry_at(kBase);
    Analyzer an(img, opts);
    // The walk goes back from the JSR: mov r1,r4 hands the question to r1, whose pool load gives
    // the value.
    EXPECT_EQ(an.trackConstant(call, 4, nullptr), 0x8C0100AAu);
    // A label between the load and the use: another path may bring another value.
    const std::set<uint32_t> labels{kBase + 2};
    EXPECT_EQ(an.trackConstant(call, 4, &labels), std::nullopt);
    const std::set<uint32_t> atUse{call};
    EXPECT_EQ(an.trackConstant(call, 4, &atUse), std::nullopt);
    // Register 5 is never written.
    EXPECT_EQ(an.trackConstant(call, 5, nullptr), std::nullopt);
}

TEST(TrackConstant, StopsAtBranchesDelaySlotsAndAfterTwentyFourInstructions) {
    for (int gap : {23, 24}) {
        Asm a;
        // mova writes R0, the register asked about at the RTS.
        a.put(mova(0));
        for (int i = 0; i < gap; ++i) {
            a.put(NOP);
        }
        const uint32_t use = a.put(RTS);
        a.put(NOP);
        const Image img = a.image();
        const AnalysisOptions opts = entry_at(kBase);
        Analyzer an(img, opts);
        // The MOVA is the 24th instruction back, or the 25th: too far.
        EXPECT_EQ(an.trackConstant(use, 0, nullptr).has_value(), gap == 23) << gap;
    }
    // A branch between, and a writer in a delay slot; NOPs there instead: found.
    struct Case {
        const char* name;
        std::vector<uint16_t> words; // the use is the JMP at kBase + 6
        bool found;
    };
    // In the last case, the RTS at kBase makes the MOVA its delay slot.
    const Case cases[] = {
        {"plain", {NOP, mova(0), NOP, jmp(0), NOP}, true},
        {"branch between", {NOP, mova(0), 0x8B00 /* bf */, jmp(0), NOP}, false},
        {"writer in a slot", {RTS, mova(0), NOP, jmp(0), NOP}, false},
    };
    for (const Case& c : cases) {
        Asm a;
        for (uint16_t w : c.words) {
            a.put(w);
        }
        const Image img = a.image();
        const AnalysisOptions opts = entry_at(kBase);
        Analyzer an(img, opts);
        EXPECT_EQ(an.trackConstant(kBase + 6, 0, nullptr).has_value(), c.found) << c.name;
    }
}

TEST(TrackConstant, CombinesOrAndIgnoresLiteralsOfRelocatedRegions) {
    Asm a;
    const uint32_t l1 = a.put(movl_pc(1, 0));
    const uint32_t l2 = a.put(movl_pc(2, 0));
    // r2 |= r1 gives 0x8C000010 | 0x00000003 = 0x8C000013.
    a.put(orr(2, 1));
    const uint32_t use = a.put(jsr(2));
    a.put({NOP, RTS, NOP});
    a.align4();
    const uint32_t lit = a.here();
    a.word32(0x8C000010);
    a.word32(0x00000003);
    a.set(l1, movl_pc(1, Asm::disp4(l1, lit)));
    a.set(l2, movl_pc(2, Asm::disp4(l2, lit + 4)));
    Image img = a.image();
    const AnalysisOptions opts = entry_at(kBase);
    {
        Analyzer an(img, opts);
        EXPECT_EQ(an.trackConstant(use, 2, nullptr), 0x8C000013u);
    }
    // The same bytes seen through a relocated region: the literals are not the file's.
    img.relocated.push_back({0x8C200000, kBase, uint32_t(img.bytes.size())});
    Analyzer an(img, opts);
    EXPECT_EQ(an.trackConstant(0x8C200000 + (use - kBase), 2, nullptr), std::nullopt);
}

// gcc's far branch loads a signed 16-bit displacement with MOVW_PC; the literal counts
// only where it is the file's own bytes.
TEST(TrackConstant, ReadsSignExtendedWordLiteralsOfTheMainImage) {
    struct Case {
        const char* name;
        uint16_t literal;
        bool pastTheEnd;
        bool relocated;
        std::optional<uint32_t> value;
    };
    const Case cases[] = {
        {"forward", 0x1B3E, false, false, 0x00001B3Eu},
        {"backward", 0x8000, false, false, 0xFFFF8000u},
        {"literal past the end of the image", 0x1B3E, true, false, std::nullopt},
        {"literal in a relocated region", 0x1B3E, false, true, std::nullopt},
    };
    for (const Case& c : cases) {
        // 0: mov.w lit,r13   2: braf r13   4: nop   6: lit
        Asm a;
        // Displacement 1 puts the literal at kBase + 4 + 2 = kBase + 6, the word put last. 0xFF
        // points 510 bytes on, past this 8-byte image.
        a.put(movw_pc(13, c.pastTheEnd ? 0xFF : 1));
        const uint32_t use = a.put(braf(13));
        a.put(NOP);
        a.put(c.literal);
        Image img = a.image();
        uint32_t at = use;
        if (c.relocated) {
            img.relocated.push_back({0x8C200000, kBase, uint32_t(img.bytes.size())});
            // The same BRAF is seen in the copy, where its literal is read through the region.
            at = 0x8C200000 + (use - kBase);
        }
        const AnalysisOptions opts = entry_at(kBase);
        Analyzer an(img, opts);
        EXPECT_EQ(an.trackConstant(at, 13, nullptr), c.value) << c.name;
    }
}

TEST(TrackConstant, ARunOfOrsEndsQuickly) {
    Asm a;
    a.put(mov_imm(1, 1));
    for (int i = 0; i < 4000; ++i) {
        a.put(orr(1, 1));
    }
    // The MOV that sets r1 lies 4000 instructions back, far past the walk's limit, so no value can
    // come out.
    const uint32_t use = a.put(jsr(1));
    a.put({NOP, RTS, NOP});
    const Image img = a.image();
    const AnalysisOptions opts = entry_at(kBase);
    Analyzer an(img, opts);
    // Every OR splits the search in two; the walk must still end at once.
    EXPECT_EQ(an.trackConstant(use, 1, nullptr), std::nullopt);
    const AnalysisResult r = analyze(img, opts);
    // The whole analysis must finish too, and it still finds the one function.
    EXPECT_EQ(r.functions.size(), 1u);
}

// --- jump tables -----------------------------------------------------------------

// A BRAF table behind `mov #bound,r3`, a compare `distance` instructions before the
// MOVA, then MOVA, MOVW_LD_R0 into r2 and BRAF r2, with `n` halfword entries.
struct BrafTable {
    // Holds the assembled program, the BRAF's address, the table's address and the address of each
    // case's code.
    Asm a;
    uint32_t braf = 0, table = 0;
    std::vector<uint32_t> cases;
};

// oddEntry, when not -1, names one entry whose target is made odd, where no instruction can start.
BrafTable braf_table(uint16_t compare, int bound, int distance, int entries, int oddEntry = -1) {
    BrafTable t;
    Asm& a = t.a;
    // The bound goes into r3. A compare of 0 puts a NOP in its place, so the table has no compare.
    a.put(mov_imm(3, bound));
    a.put(compare == 0 ? NOP : compare);
    for (int i = 1; i < distance; ++i) {
        a.put(NOP);
    }
    const uint32_t m = a.put(mova(0));
    // r2 receives the halfword at R0 + r4, the entry for the index in r4.
    a.put(movw_r0(2, 4));
    t.braf = a.put(braf(2));
    a.put(NOP);
    a.align4();
    t.table = a.here();
    a.set(m, mova(Asm::disp4(m, t.table)));
    for (int k = 0; k < entries; ++k) {
        a.put(0);
    }
    for (int k = 0; k < entries; ++k) {
        // Each case is rts; mov #k,r0, so the cases lie four bytes apart.
        t.cases.push_back(a.here());
        a.put({RTS, mov_imm(0, k)});
    }
    for (int k = 0; k < entries; ++k) {
        const uint32_t target = k == oddEntry ? t.cases[k] + 1 : t.cases[k];
        // BRAF adds PC + 4 to the entry, so the entry is the target less braf + 4.
        a.set(t.table + 2 * k, uint16_t(target - (t.braf + 4)));
    }
    return t;
}

TEST(JumpTables, FindsTheCaseBoundBeforeTheMova) {
    struct Case {
        const char* name;
        uint16_t compare;
        int bound;
        int distance; // instructions from the compare to the MOVA
        bool bounded;
        size_t targets;
    };
    // cmp/hs r3,r4 keeps indices below the bound, 0 to 4 for bound 5; cmp/hi also keeps 5, hence 6
    // targets. Unbounded tables read entries until one fails: the ninth halfword is the first
    // case's RTS word 0x000B, an odd offset, so eight are read.
    const Case cases[] = {
        {"cmp/hs 10 before", cmphs(4, 3), 5, 10, true, 5},
        {"cmp/hi 10 before", cmphi(4, 3), 5, 10, true, 6},
        {"cmp/hs 17 before: unbounded", cmphs(4, 3), 5, 17, false, 8},
        {"bound 0 is none", cmphs(4, 3), 0, 3, false, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const BrafTable t = braf_table(c.compare, c.bound, c.distance, 8);
        const Image img = t.a.image();
        const AnalysisResult r = analyze(img, entry_at(kBase));
        ASSERT_EQ(r.jumpTables.count(t.braf), 1u);
        const JumpTable& jt = r.jumpTables.at(t.braf);
        EXPECT_EQ(jt.table, t.table);
        EXPECT_EQ(jt.entrySize, 2u);
        EXPECT_EQ(jt.bounded, c.bounded);
        ASSERT_EQ(jt.targets.size(), c.targets);
        for (size_t k = 0; k < jt.targets.size(); ++k) {
            EXPECT_EQ(jt.targets[k], t.cases[k]);
        }
        const Function& f = r.functions.at(kBase);
        EXPECT_EQ(f.labels.count(t.cases[0]), 1u);
        for (uint32_t k = 0; k < 2 * jt.targets.size(); k += 2) {
            // Every halfword of the table that was read is recorded as a data word.
            EXPECT_EQ(r.dataWords.count(t.table + k), 1u);
        }
    }
    // A bound loaded from a literal: 7 counts, 5000 does not.
    for (uint16_t bound : {uint16_t(7), uint16_t(5000)}) {
        Asm a;
        // The mov.w at kBase reads the word at kBase + 4 + 6 = kBase + 10, the bound put last.
        a.put({movw_pc(3, 3), cmphs(4, 3)});
        const uint32_t m = a.put(mova(0));
        a.put({RTS, NOP, bound});
        const Image img = a.image();
        const AnalysisOptions o = entry_at(kBase);
        Analyzer an(img, o);
        // A result of 0 from findTableBound means no bound.
        EXPECT_EQ(an.findTableBound(m), bound == 7 ? 7u : 0u);
    }
}

TEST(JumpTables, AnInvalidEntryRejectsABoundedTableAndEndsAnUnboundedOne) {
    // Five entries with entry 2 made odd, and the compare two instructions before the MOVA.
    const BrafTable bounded = braf_table(cmphs(4, 3), 5, 2, 5, 2);
    const Image img = bounded.a.image();
    const AnalysisResult r = analyze(img, entry_at(kBase));
    EXPECT_EQ(r.jumpTables.count(bounded.braf), 0u);
    char text[80];
    std::snprintf(text, sizeof text, "tabela de salto em %08X: entrada 2 invalida", bounded.braf);
    EXPECT_EQ(count_warnings(r, text), 1u);
    // The rejected table leaves the BRAF to run-time dispatch.
    EXPECT_EQ(r.functions.at(kBase).dispatch.count(bounded.braf), 1u);

    // Same layout with a NOP instead of the compare: reading stops at entry 2, keeping entries 0
    // and 1.
    const BrafTable unbounded = braf_table(NOP, 5, 2, 5, 2);
    const AnalysisResult u = analyze(unbounded.a.image(), entry_at(kBase));
    ASSERT_EQ(u.jumpTables.count(unbounded.braf), 1u);
    EXPECT_EQ(u.jumpTables.at(unbounded.braf).targets.size(), 2u);
    EXPECT_FALSE(u.jumpTables.at(unbounded.braf).bounded);
}

TEST(JumpTables, AJmpTableFoundThroughAPoolConstantMustStayNear) {
    for (uint32_t distance : {4000u, 4100u}) {
        Asm a;
        // The index is bounded by cmp/hi r1,r4 with r1 = 1, so cases 0 and 1 give two 32-bit
        // entries.
        a.put({mov_imm(1, 1), cmphi(4, 1), mov(0, 4)});
        const uint32_t load = a.put(movl_pc(5, 0));
        // r5 holds the table's address from the pool, and r2 receives the entry at R0 + r5.
        a.put(movl_r0(2, 5));
        const uint32_t j = a.put(jmp(2));
        a.put(NOP);
        a.align4();
        const uint32_t lit = a.here();
        a.word32(0);
        const uint32_t table = a.here();
        a.word32(0);
        a.word32(0);
        const uint32_t near = a.here();
        a.put({RTS, NOP});
        // NOPs run up to the far case, so it sits exactly `distance` bytes past the JMP.
        a.fill(j + distance);
        const uint32_t far = a.put(RTS);
        a.put(NOP);
        a.set(load, movl_pc(5, Asm::disp4(load, lit)));
        a.set(lit, uint16_t(table));
        a.set(lit + 2, uint16_t(table >> 16));
        a.set(table, uint16_t(near));
        a.set(table + 2, uint16_t(near >> 16));
        a.set(table + 4, uint16_t(far));
        a.set(table + 6, uint16_t(far >> 16));
        const AnalysisResult r = analyze(a.image(), entry_at(kBase));
        if (distance == 4000) {
            ASSERT_EQ(r.jumpTables.count(j), 1u);
            EXPECT_EQ(r.jumpTables.at(j).targets, (std::vector<uint32_t>{near, far}));
            EXPECT_TRUE(r.jumpTables.at(j).bounded);
        } else {
            EXPECT_EQ(r.jumpTables.count(j), 0u);
            // Too far: the table is dropped with one warning.
            EXPECT_EQ(count_warnings(r, "tabela de salto em "), 1u);
        }
    }
}

TEST(JumpTables, ConfiguredStubTables) {
    Asm a;
    // shll2 r4 scales the index by 4, one stub per four bytes.
    a.put(0x4408); // shll2 r4
    const uint32_t b = a.put(braf(4));
    a.put(NOP);
    const uint32_t s0 = a.here();
    // Each stub is bra; nop, jumping to one of the rts; mov #k,r0 pairs at s0 + 10 and s0 + 14.
    a.put({Asm::bra(s0, s0 + 10), NOP});
    a.put({Asm::bra(s0 + 4, s0 + 14), NOP});
    a.put(NOP); // padding: the stubs end here
    a.put({RTS, mov_imm(0, 1), RTS, mov_imm(0, 2)});
    AnalysisOptions o = entry_at(kBase);
    // The configured hint gives the BRAF address, a table just after the BRAF's slot, and two
    // entries.
    o.jumpTables.push_back({b, b + 4, 2});
    AnalysisResult r = analyze(a.image(), o);
    ASSERT_EQ(r.jumpTables.count(b), 1u);
    EXPECT_EQ(r.jumpTables.at(b).targets, (std::vector<uint32_t>{s0, s0 + 4}));
    // The targets are the stubs themselves, four bytes apart.
    EXPECT_EQ(r.jumpTables.at(b).entrySize, 4u);

    // A third entry would be the padding NOP and the RTS after it, which is not bra; nop.
    o.jumpTables[0].count = 3;
    r = analyze(a.image(), o);
    char text[80];
    std::snprintf(text, sizeof text, "tabela de stubs em %08X: entrada 2 nao e bra; nop", b);
    EXPECT_EQ(count_warnings(r, text), 1u);

    Asm bad = a;
    // Anything but a NOP in the BRAF's slot rejects the stub table.
    bad.set(b + 2, mov_imm(0, 0));
    o.jumpTables[0].count = 2;
    r = analyze(bad.image(), o);
    std::snprintf(text, sizeof text, "tabela de stubs em %08X: slot do braf nao e nop", b);
    EXPECT_EQ(count_warnings(r, text), 1u);
    EXPECT_EQ(r.jumpTables.count(b), 0u);
}

TEST(JumpTables, ATableReachingOutsideTheImageIsNoTable) {
    // A configured table whose entries point far away, and one lying past the file.
    const BrafTable t = braf_table(cmphs(4, 3), 3, 2, 3);
    Asm a = t.a;
    // Entry 0 becomes 0x7FFE, so its target lies about 32 KiB past the BRAF, well beyond this
    // small image.
    a.set(t.table, 0x7FFE);
    AnalysisOptions o = entry_at(kBase);
    AnalysisResult r = analyze(a.image(), o);
    EXPECT_EQ(r.jumpTables.count(t.braf), 0u);
    EXPECT_EQ(count_warnings(r, "tabela de salto em "), 1u);
    // t.a is the unchanged program, whose table the scan alone would find. This hint, pointing
    // past the file with a count of 0, takes its place, so no table is found.
    o.jumpTables.push_back({t.braf, 0x8C800000, 0});
    r = analyze(t.a.image(), o);
    EXPECT_EQ(r.jumpTables.count(t.braf), 0u);
    EXPECT_EQ(r.functions.at(kBase).dispatch.count(t.braf), 1u);
}

// --- discovery -------------------------------------------------------------------

TEST(Discovery, EntryInsideADataRangeIsADeadEnd) {
    Asm a;
    a.put({mov_imm(0, 1), RTS, NOP});
    AnalysisOptions o = entry_at(kBase);
    // The range starts on an odd address and is widened down to kBase, giving two halfwords, and
    // the entry lies inside it.
    o.dataRanges.push_back({kBase + 1, kBase + 4});
    const AnalysisResult r = analyze(a.image(), o);
    ASSERT_EQ(r.functions.size(), 1u);
    const Function& f = r.functions.at(kBase);
    EXPECT_TRUE(f.insns.empty());
    // The entry is a dead end: nothing is traced or reached.
    EXPECT_EQ(f.deadEnds, (std::set<uint32_t>{kBase}));
    EXPECT_TRUE(r.reached.empty());
    EXPECT_EQ(r.dataWords.ranges(), (std::map<uint32_t, uint64_t>{{kBase, kBase + 4}}));
    EXPECT_EQ(r.dataWords.size(), 2u);
}

// Ranges are clipped to the image and its relocated regions and kept whole, however
// wide: a range over the whole address space is the image's size, not 2^31 halfwords.
TEST(Discovery, DataRangesAreClippedToTheImageAndKeptAsRanges) {
    Asm a;
    a.put({mov_imm(0, 1), RTS, NOP});
    a.fill(kBase + 0x40);
    Image img = a.image();
    // The 0x10 bytes from kBase + 0x20 are also seen at 0x8C100000.
    img.relocated.push_back({0x8C100000, kBase + 0x20, 0x10});
    struct Case {
        DataRange range;
        std::map<uint32_t, uint64_t> ranges;
    };
    // An odd start is rounded down (kBase + 0x31 to + 0x30). A range falling between the image and
    // the region, an empty range and an inverted range all give nothing.
    const Case cases[] = {
        {{0, 0xFFFFFFFF}, {{kBase, kBase + 0x40}, {0x8C100000, 0x8C100010}}},
        {{kBase + 0x31, kBase + 0x100}, {{kBase + 0x30, kBase + 0x40}}},
        {{0x8C0FFFF0, 0x8C100004}, {{0x8C100000, 0x8C100004}}},
        {{0x8C100008, 0xFFFFFFFF}, {{0x8C100008, 0x8C100010}}},
        {{kBase + 0x40, 0x8C100000}, {}},
        {{kBase + 0x20, kBase + 0x20}, {}},
        {{kBase + 0x30, kBase + 0x20}, {}},
    };
    for (const Case& c : cases) {
        AnalysisOptions o = entry_at(kBase);
        o.dataRanges = {c.range};
        const AnalysisResult r = analyze(img, o);
        EXPECT_EQ(r.dataWords.ranges(), c.ranges) << std::hex << c.range.start;
        uint64_t halfwords = 0;
        for (const auto& [first, end] : c.ranges) {
            halfwords += (end - first) / 2;
        }
        // The count is in halfwords, not bytes.
        EXPECT_EQ(r.stats.dataWordCount, halfwords) << std::hex << c.range.start;
    }
    // Overlapping and touching ranges merge; literals inside a range are not counted
    // twice.
    DataWords words;
    words.insert(kBase + 8);
    // An odd address, kept on its own even after a range covers it.
    words.insert(kBase + 9);
    words.addRange(kBase, kBase + 10);
    words.addRange(kBase + 10, kBase + 12);
    words.addRange(kBase + 4, kBase + 6);
    EXPECT_EQ(words.ranges(), (std::map<uint32_t, uint64_t>{{kBase, kBase + 12}}));
    EXPECT_EQ(words.words(), (std::set<uint32_t>{kBase + 9}));
    // kBase + 2 is inside the range, so insert reports that nothing was added.
    EXPECT_FALSE(words.insert(kBase + 2));
    // The six halfwords of kBase to kBase + 12 plus the lone kBase + 9.
    EXPECT_EQ(words.size(), 7u);
    // Odd addresses inside a range, and the range's end, are not counted.
    EXPECT_EQ(words.count(kBase + 11), 0u);
    EXPECT_EQ(words.count(kBase + 12), 0u);
}

TEST(Discovery, CallsOutsideTheImageAndToOddAddressesAreWarned) {
    Asm a;
    // A BSR to 0x800 bytes before the image.
    const uint32_t c1 = a.put(Asm::bsr(kBase, kBase - 0x800));
    a.put(NOP);
    const uint32_t c2 = a.put(Asm::bsr(kBase + 4, kBase - 0x800));
    a.put(NOP);
    const uint32_t l1 = a.put(movl_pc(1, 0));
    a.put({jsr(1), NOP});
    const uint32_t l2 = a.put(movl_pc(1, 0));
    a.put({jsr(1), NOP, RTS, NOP});
    a.align4();
    const uint32_t lit = a.here();
    a.word32(kBase + 3);
    a.set(l1, movl_pc(1, Asm::disp4(l1, lit)));
    a.set(l2, movl_pc(1, Asm::disp4(l2, lit)));
    const AnalysisResult r = analyze(a.image(), entry_at(kBase));
    char text[80];
    std::snprintf(text, sizeof text, "chamada para fora da imagem: %08X a partir de %08X",
                  kBase - 0x800, c1);
    EXPECT_EQ(count_warnings(r, text), 1u);
    // The second call to the same address adds no second warning.
    EXPECT_EQ(count_warnings(r, "chamada para fora da imagem: "), 1u);
    std::snprintf(text, sizeof text, "alvo de chamada impar ignorado: %08X", kBase + 3);
    // Both JSRs load kBase + 3, an odd target, and each one is warned.
    EXPECT_EQ(count_warnings(r, text), 2u);
    (void)c2;
}

TEST(Discovery, PcRelativeLoadInADelaySlotStopsTheTrace) {
    Asm a;
    const uint32_t b = a.put(Asm::bra(kBase, kBase + 12));
    // A PC-relative load sits in the BRA's delay slot.
    const uint32_t slot = a.put(movl_pc(1, 1));
    a.put({NOP, NOP, NOP, NOP});
    a.put({RTS, NOP});
    const AnalysisResult r = analyze(a.image(), entry_at(kBase));
    char text[80];
    std::snprintf(text, sizeof text, "instrucao PC-relativa em delay slot em %08X (nao suportado)",
                  slot);
    EXPECT_EQ(count_warnings(r, text), 1u);
    // The trace stops at the BRA: neither the slot nor the target kBase + 12 is reached.
    EXPECT_EQ(r.reached, (std::set<uint32_t>{b}));
    EXPECT_EQ(r.functions.at(kBase).deadEnds, (std::set<uint32_t>{slot}));
}

TEST(Discovery, PoolValuesBecomeFunctionsOnlyWhenTheyLookLikeOne) {
    struct Case {
        const char* name;
        std::vector<uint16_t> body;
        bool accepted;
    };
    // Bodies of 23 and 24 instructions before the RTS, one on each side of the limit.
    std::vector<uint16_t> leaf23(23, mov_imm(1, 1)), leaf24(24, mov_imm(1, 1));
    leaf23.insert(leaf23.end(), {RTS, NOP});
    leaf24.insert(leaf24.end(), {RTS, NOP});
    const Case cases[] = {
        {"push of pr, rts", {STSL_PR, mov_imm(0, 1), LDSL_PR, RTS, NOP}, true},
        {"rts with nop slot", {RTS, NOP}, true},
        {"rts with another slot at the start", {RTS, mov_imm(0, 1)}, false},
        {"rts after 23 instructions", leaf23, true},
        {"rts after 24 instructions", leaf24, false},
        {"privileged", {0x0038 /* ldtlb */, RTS, NOP}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        {
            Asm a;
            const uint32_t load = a.put(movl_pc(4, 0));
            // The load sits at kBase and the entry then returns, so the candidate is reached only
            // through the literal at kBase + 8.
            a.put({RTS, NOP, NOP});
            const uint32_t lit = a.here();
            a.word32(0);
            // rts; nop just before the candidate, like a function ending there.
            a.put({RTS, NOP});
            const uint32_t candidate = a.here();
            for (uint16_t w : c.body) {
                a.put(w);
            }
            const uint32_t tail = a.here();
            a.put({RTS, NOP});
            a.set(load, movl_pc(4, Asm::disp4(load, lit)));
            a.set(lit, uint16_t(candidate));
            a.set(lit + 2, uint16_t(candidate >> 16));
            AnalysisOptions o = entry_at(kBase);
            o.functions.push_back(tail); // keeps the candidate inside the traced range
            // Only the pool literal read by the MOVL_PC may bring the candidate in.
            o.dataPointers = false;
            const AnalysisResult r = analyze(a.image(), o);
            EXPECT_EQ(r.functions.count(candidate), c.accepted ? 1u : 0u);
            if (c.accepted) {
                EXPECT_EQ(r.functions.at(candidate).origin, Origin::pointer);
            }
            // The same candidate inside a data range is never taken.
            o.dataRanges.push_back({candidate, candidate + 2});
            EXPECT_EQ(analyze(a.image(), o).functions.count(candidate), 0u);
        }
    }
}

TEST(Discovery, ValidateBodyAcceptsALongBodyWithoutTracingItToTheEnd) {
    Asm a;
    a.put({RTS, NOP});
    const uint32_t body = a.here();
    for (int i = 0; i < 9000; ++i) {
        a.put(mov_imm(1, 1));
    }
    a.put(0x0038); // ldtlb: implausible, but beyond the 8192 addresses looked at
    Asm shortBody = a;
    // At body + 2000, well within the addresses looked at.
    shortBody.set(body + 2 * 1000, 0x0038);
    const AnalysisOptions o = entry_at(kBase);
    const Image img = a.image();
    const Image img2 = shortBody.image();
    Analyzer long_(img, o), short_(img2, o);
    EXPECT_TRUE(long_.validateBody(body));
    EXPECT_FALSE(short_.validateBody(body));
}

TEST(Discovery, PointerTablesNeedThreeValuesTwoOfThemKnown) {
    // Three functions, each after an RTS and its slot; a table of pointers to them.
    Asm a;
    a.put({RTS, NOP});
    std::vector<uint32_t> fns;
    for (int i = 0; i < 3; ++i) {
        fns.push_back(a.here());
        a.put({STSL_PR, mov_imm(0, i), LDSL_PR, RTS, NOP});
    }
    a.align4();
    const uint32_t table = a.here();
    for (uint32_t f : fns) {
        a.word32(f);
    }
    const Image img = a.image();
    for (size_t length : {3u, 2u}) {
        SCOPED_TRACE(length);
        Asm b = a;
        if (length == 2) {
            // Zeroing the third pointer leaves only two values in the table.
            b.set(table + 8, 0);
            b.set(table + 10, 0);
        }
        const Image im = b.image();
        const AnalysisOptions o = entry_at(kBase);
        Analyzer an(im, o);
        // Two entries known in advance, as configuration would give them.
        an.addFunction(fns[0], Origin::config, 0);
        an.addFunction(fns[1], Origin::config, 0);
        // Tracing comes first, since the table scan needs the known entries and what was reached.
        an.traceReachable();
        // The scan returns the count of entries it added.
        EXPECT_EQ(an.scanPointerTables(), length == 3 ? 1u : 0u);
        EXPECT_EQ(an.discovered.count(fns[2]) != 0, length == 3);
        if (length == 3) {
            EXPECT_EQ(an.discovered.at(fns[2]), Origin::pointer_table);
        }
    }
}

TEST(Discovery, PrologueScanRunsOnlyWhenAsked) {
    Asm a;
    a.put({RTS, NOP});
    const uint32_t hidden = a.here();
    a.put({STSL_PR, mov_imm(0, 1), LDSL_PR, RTS, NOP});
    AnalysisOptions o = entry_at(kBase);
    // Without the scan, the hidden function is only listed as a candidate.
    AnalysisResult r = analyze(a.image(), o);
    EXPECT_EQ(r.functions.count(hidden), 0u);
    EXPECT_EQ(r.prologueCandidates, (std::vector<uint32_t>{hidden}));
    o.prologueScan = true;
    r = analyze(a.image(), o);
    ASSERT_EQ(r.functions.count(hidden), 1u);
    EXPECT_EQ(r.functions.at(hidden).origin, Origin::prologue);
    EXPECT_TRUE(r.prologueCandidates.empty());
    EXPECT_EQ(r.stats.prologue, 1u);
}

// Candidates whose address has no canonical form (the region from 0xE0000000 up, the
// part of an image past a 512 MiB region boundary) are found in every pass but can
// never be registered; the passes still end, since only new entries count.
TEST(Discovery, CandidatesThatCannotBeRegisteredDoNotKeepThePassesGoing) {
    const std::vector<uint16_t> hidden = {STSL_PR, mov_imm(0, 1), LDSL_PR, RTS, NOP};
    struct Case {
        const char* name;
        uint32_t base;
        Image image;
        std::set<uint32_t> functions;
    };
    std::vector<Case> cases;

    Asm top;
    top.put({RTS, NOP});
    top.put({STSL_PR, mov_imm(0, 1), LDSL_PR, RTS, NOP});
    // At 0xE0000000 nothing can be registered, not even the entry.
    cases.push_back({"top region", 0xE0000000, top.image(), {}});

    Asm crossing;
    crossing.put({RTS, NOP});
    crossing.put({STSL_PR, mov_imm(0, 1), LDSL_PR, RTS, NOP});
    crossing.fill(kBase + 0x800);
    crossing.put({RTS, NOP});
    crossing.put({STSL_PR, mov_imm(0, 1), LDSL_PR, RTS, NOP});
    // The image starts 0x800 below 0xA0000000. The entry and the function at + 4 are found; the
    // copies past the boundary at + 0x800 and + 0x804 are not.
    cases.push_back({"region crossing", 0x9FFFF800, crossing.image(), {0x9FFFF800, 0x9FFFF804}});

    // A pointer in data reaches the copy at the relocated destination through its alias.
    Asm relocated;
    relocated.put({RTS, NOP});
    // A pointer stored in data. The copy below maps kBase + 0x10 to 0xE0000100, and the expected
    // entry is kBase + 0x18, 8 bytes into the copied code, where the STSL_PR lies.
    relocated.word32(0x80000108);
    relocated.fill(kBase + 0x10);
    relocated.put({NOP, NOP, RTS, NOP, STSL_PR, mov_imm(0, 1), LDSL_PR, RTS, NOP});
    Image withCopy = relocated.image();
    withCopy.relocated.push_back({0xE0000100, kBase + 0x10, 18});
    cases.push_back({"relocated into the top region", kBase, withCopy, {kBase, kBase + 0x18}});

    for (Case& c : cases) {
        // Relocation sources move with the image base; the third case keeps kBase, a shift of 0.
        const uint32_t shift = c.base - kBase;
        c.image.base = c.base;
        for (Relocated& r : c.image.relocated) {
            r.source += shift;
        }
        AnalysisOptions o = entry_at(c.base);
        o.prologueScan = true;
        // The prologue scan runs, so the candidates come up in every pass.
        const AnalysisResult r = analyze(c.image, o);
        std::set<uint32_t> found;
        for (const auto& [entry, f] : r.functions) {
            found.insert(entry);
        }
        EXPECT_EQ(found, c.functions) << c.name;
    }
}

// --- cancellation ----------------------------------------------------------------

TEST(Cancellation, ASetFlagStopsTheAnalysis) {
    Asm a;
    a.put({RTS, NOP});
    std::atomic<bool> cancel{true};
    // A flag that is already set stops the analysis before it returns anything.
    EXPECT_THROW(analyze(a.image(), entry_at(kBase), &cancel), RecompCancelled);
    cancel = false;
    EXPECT_EQ(analyze(a.image(), entry_at(kBase), &cancel).functions.size(), 1u);
}

// --- function building -----------------------------------------------------------

TEST(FunctionBuilding, LoopsTailCallsAndResolvedRegisterBranches) {
    Asm a;
    // entry: bsr g; nop; mov.l lit,r1; jsr @r1; nop; bt entry(loop); bra g (tail call)
    const uint32_t call = a.put(0);
    a.put(NOP);
    const uint32_t load = a.put(movl_pc(1, 0));
    const uint32_t jsrAt = a.put(jsr(1));
    a.put(NOP);
    const uint32_t loop = a.put(0);
    const uint32_t tail = a.put(0);
    a.put(NOP);
    // h: a JSR whose register is loaded before a label (the loop back to h's start)
    const uint32_t h = a.here();
    const uint32_t hload = a.put(movl_pc(2, 0));
    const uint32_t hlabel = a.put(NOP);
    const uint32_t hjsr = a.put(jsr(2));
    a.put(NOP);
    const uint32_t hbt = a.put(0);
    a.put({RTS, NOP});
    a.align4();
    const uint32_t lit = a.here();
    a.word32(0);
    const uint32_t g = a.here();
    a.put({RTS, NOP});
    a.set(call, Asm::bsr(call, h));
    a.set(load, movl_pc(1, Asm::disp4(load, lit)));
    a.set(hload, movl_pc(2, Asm::disp4(hload, lit)));
    a.set(lit, uint16_t(g));
    a.set(lit + 2, uint16_t(g >> 16));
    // BT back to kBase, the function's own entry, which makes the entry a label.
    a.set(loop, Asm::bt(loop, kBase));
    a.set(tail, Asm::bra(tail, g));
    // BT back to the NOP after the load: that label between load and JSR leaves the JSR
    // unresolved, so it goes to dispatch.
    a.set(hbt, Asm::bt(hbt, hlabel));
    const AnalysisResult r = analyze(a.image(), entry_at(kBase));
    const Function& f = r.functions.at(kBase);
    EXPECT_EQ(f.labels.count(kBase), 1u);
    EXPECT_TRUE(f.tailCalls.count(tail));
    // The JSR's register comes from the pool literal, which holds g's address.
    EXPECT_EQ(f.resolved.at(jsrAt), g);
    EXPECT_TRUE(f.dispatch.empty());
    const Function& fh = r.functions.at(h);
    EXPECT_EQ(fh.dispatch, (std::set<uint32_t>{hjsr}));
    // g is found as a function through the call.
    EXPECT_EQ(r.functions.count(g), 1u);

    // A BRA to the function's own entry is a loop, not a tail call.
    Asm b;
    b.put({mov_imm(0, 1), NOP});
    const uint32_t back = b.put(Asm::bra(kBase + 4, kBase));
    b.put(NOP);
    const AnalysisResult s = analyze(b.image(), entry_at(kBase));
    EXPECT_TRUE(s.functions.at(kBase).tailCalls.empty());
    EXPECT_EQ(s.functions.at(kBase).labels, (std::set<uint32_t>{kBase}));
    (void)back;
}

// gcc's branch beyond BRA's reach: bt near; mov.l r13,@-r15; mov.w disp,r13; braf r13;
// mov.l @r15+,r13. Its target is a label of the same function unless it is another
// function's entry (then a tail call) or no code at all (then run-time dispatch).
TEST(FunctionBuilding, AFarBranchThroughAWordLiteralStaysInsideItsFunction) {
    enum class Expect { label, tailCall, dispatch };
    struct Case {
        const char* name;
        bool calledElsewhere; // a BSR to the target makes it a function entry
        uint16_t targetWord;  // the first word at the target
        uint16_t displacement;
        Expect expect;
    };
    constexpr uint32_t kTarget = kBase + 0x40;
    constexpr uint16_t kToTarget = 0x40 - 0x0A; // from the BRAF at +6, plus 4
    const Case cases[] = {
        {"code of the function", false, mov_imm(0, 1), kToTarget, Expect::label},
        {"a known function entry", true, mov_imm(0, 1), kToTarget, Expect::tailCall},
        {"undecodable", false, INVALID, kToTarget, Expect::dispatch},
        {"outside the image", false, mov_imm(0, 1), 0x7000, Expect::dispatch},
    };
    for (const Case& c : cases) {
        Asm a;
        // BT over the far branch to the word at kBase + 12, a NOP or a BSR.
        const uint32_t bt = a.put(0);
        // The mov.w at kBase + 4 reads the displacement at kBase + 4 + 4 + 2 = kBase + 10.
        a.put({0x2FD6 /* mov.l r13,@-r15 */, movw_pc(13, 1)});
        const uint32_t brafAt = a.put(braf(13));
        // The pop fills the BRAF's delay slot and the displacement word follows it: kBase + 10 +
        // 0x36 = kBase + 0x40.
        a.put({0x6DF6 /* mov.l @r15+,r13 */, c.displacement});
        const uint32_t near = a.put(0);
        a.put({NOP, RTS, NOP});
        a.set(bt, Asm::bt(bt, near));
        a.set(near, c.calledElsewhere ? Asm::bsr(near, kTarget) : NOP);
        // Undecodable words fill the space up to the target, so only the far branch can reach it.
        a.fill(kTarget, INVALID);
        a.put({c.targetWord, RTS, NOP});
        const AnalysisResult r = analyze(a.image(), entry_at(kBase));
        ASSERT_EQ(r.functions.count(kBase), 1u) << c.name;
        const Function& f = r.functions.at(kBase);
        EXPECT_EQ(f.farBranches.count(brafAt), c.expect == Expect::label ? 1u : 0u) << c.name;
        EXPECT_EQ(f.resolved.count(brafAt), c.expect == Expect::tailCall ? 1u : 0u) << c.name;
        EXPECT_EQ(f.dispatch.count(brafAt), c.expect == Expect::dispatch ? 1u : 0u) << c.name;
        // The label is no function: only a call makes the target one.
        EXPECT_EQ(r.functions.count(kTarget), c.calledElsewhere ? 1u : 0u) << c.name;
        EXPECT_EQ(r.stats.functions, c.calledElsewhere ? 2u : 1u) << c.name;
        EXPECT_EQ(r.stats.orphans, 0u) << c.name;
        if (c.expect == Expect::label) {
            EXPECT_EQ(f.farBranches.at(brafAt), kTarget);
            EXPECT_TRUE(f.labels.count(kTarget));
            EXPECT_TRUE(f.insns.count(kTarget + 2)); // its RTS
            EXPECT_EQ(r.stats.resolved, 1u);
        }
    }
}

TEST(FunctionBuilding, OrphanWarningsAreCappedAtTwentyAndWarningsAtTwoThousand) {
    Asm a;
    for (int i = 0; i < 40; ++i) {
        a.put(NOP);
    }
    const Image img = a.image();
    const AnalysisOptions o = entry_at(kBase);
    Analyzer an(img, o);
    for (uint32_t k = 0; k < 25; ++k) {
        // Addresses traced in phase 1 that no function holds: kBase + 4k for k below 25, plus
        // kBase + 2.
        an.phase1.insert(kBase + 4 * k);
    }
    an.phase1.insert(kBase + 2);
    // Only the first run has a recorded origin. The run from kBase + 8 has none, and its warning
    // leaves that part out.
    an.reachedFrom[kBase] = 0x8C0FFFF0;
    an.checkOrphans();
    EXPECT_EQ(an.result.stats.orphans, 26u);
    // All 26 orphans are counted, but only 20 are warned.
    ASSERT_EQ(an.result.warnings.size(), 20u);
    EXPECT_EQ(an.result.warnings[0],
              "codigo orfao (fase 1 sem funcao) em 8C010000, trecho desde 8C010000, "
              "alcancado a partir de 8C0FFFF0");
    EXPECT_EQ(an.result.warnings[1],
              "codigo orfao (fase 1 sem funcao) em 8C010002, trecho desde 8C010000, "
              "alcancado a partir de 8C0FFFF0");
    EXPECT_EQ(an.result.warnings[2],
              "codigo orfao (fase 1 sem funcao) em 8C010004, trecho desde 8C010000, "
              "alcancado a partir de 8C0FFFF0");
    EXPECT_EQ(an.result.warnings[3],
              "codigo orfao (fase 1 sem funcao) em 8C010008, trecho desde 8C010008");

    for (int i = 0; i < 2100; ++i) {
        an.warn("w" + std::to_string(i));
    }
    ASSERT_EQ(an.result.warnings.size(), kMaxWarnings);
    // The 20 orphan warnings plus w0 to w1979 fill the 2000 places; every later warning is
    // dropped.
    EXPECT_EQ(an.result.warnings.back(), "w1979");
}

// --- odd input -------------------------------------------------------------------

TEST(OddInput, RandomBytesEndInWarningsNeverACrashOrAHang) {
    // A fixed seed, so each run sees the same bytes.
    std::mt19937 gen(4);
    const auto rng = [&gen] { return uint32_t(gen()); };
    const auto stop = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    int runs = 0;
    // Runs for at least three seconds and at least three images.
    while (std::chrono::steady_clock::now() < stop || runs < 3) {
        Image img;
        img.base = kBase;
        img.bytes.resize(1024 + rng() % 16384);
        for (uint8_t& b : img.bytes) {
            b = uint8_t(rng());
        }
        // The entry is an even address in the first 128 bytes.
        AnalysisOptions o = entry_at(kBase + 2 * (rng() % 64));
        o.prologueScan = (runs % 2) != 0;
        // A random configured table, whose insn, table and count may be anything.
        o.jumpTables.push_back(
            {kBase + 2 * (rng() % 512), kBase + uint32_t(rng() % 20000), rng() % 300});
        const AnalysisResult r = analyze(img, o);
        // The entry always becomes a function, whatever its bytes.
        EXPECT_GE(r.functions.size(), 1u);
        EXPECT_LE(r.warnings.size(), kMaxWarnings);
        for (const auto& [entry, f] : r.functions) {
            for (uint32_t at : f.insns) {
                EXPECT_TRUE(img.contains(at, 2));
            }
        }
        ++runs;
    }
}

TEST(OddInput, ABranchIntoALiteralPoolIsADeadEnd) {
    Asm a;
    const uint32_t load = a.put(movl_pc(1, 0));
    const uint32_t b = a.put(0);
    a.put(NOP);
    a.align4();
    const uint32_t lit = a.here();
    a.word32(0xFFFFFFFF);
    a.put({RTS, NOP});
    a.set(load, movl_pc(1, Asm::disp4(load, lit)));
    // The BRA lands on the second half of the 32-bit literal.
    a.set(b, Asm::bra(b, lit + 2));
    const AnalysisResult r = analyze(a.image(), entry_at(kBase));
    const Function& f = r.functions.at(kBase);
    EXPECT_EQ(f.deadEnds, (std::set<uint32_t>{lit + 2}));
    EXPECT_EQ(f.insns.count(lit), 0u);
    EXPECT_EQ(f.insns.count(lit + 2), 0u);
    // The literal's words stay data.
    EXPECT_EQ(r.dataWords.count(lit + 2), 1u);
}

TEST(OddInput, EmptyAndTinyImages) {
    for (size_t size : {0u, 1u, 2u, 3u}) {
        Image img;
        img.base = kBase;
        img.bytes.assign(size, 0x09);
        const AnalysisResult r = analyze(img, entry_at(kBase));
        // An empty image yields no function, while even a single byte gives the entry one.
        EXPECT_EQ(r.functions.size(), size >= 1 ? 1u : 0u) << size;
    }
}

} // namespace
} // namespace vk::recomp
