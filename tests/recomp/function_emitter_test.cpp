/*
 * Tests emit_function and FunctionEmitter by writing tiny SH-4 images from halfword opcodes,
 * describing each Function by hand, and matching the emitted C++ text exactly or by substring. The
 * helpers turn offsets from kBase into absolute addresses, so each case lists its layout
 * compactly. Several tests emit the same analysis twice with different CodegenOptions to show what
 * comments, longjmp returns, native waits, native slots, pool inlining and setjmp reentry change.
 * The expected strings fix how cycles are grouped, where labels go, and how each delay slot runs
 * after the branch has read its target or condition but before control leaves.
 */
#include "recomp/function_emitter.h"

#include "tests/recomp/sample_image.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <stdexcept>
#include <string>
#include <vector>

namespace vk::recomp {
namespace {

// Offsets become absolute addresses, and because the result is a set, duplicates collapse; at({2,
// 0xC}) gives {kBase+2, kBase+0xC}.
std::set<uint32_t> at(std::initializer_list<uint32_t> offsets) {
    std::set<uint32_t> out;
    for (uint32_t o : offsets) {
        out.insert(kBase + o);
    }
    return out;
}

// Only entry, instructions and delay slots are filled, all relative to kBase; labels, tail calls,
// resolved and far branches stay default, so each test sets them itself.
Function function_at(uint32_t entryOffset, std::initializer_list<uint32_t> insns,
                     std::initializer_list<uint32_t> slots = {}) {
    Function f;
    f.entry = kBase + entryOffset;
    f.insns = at(insns);
    f.delaySlots = at(slots);
    return f;
}

// Analysis result holding the given functions.
AnalysisResult analysis_of(std::initializer_list<Function> functions) {
    AnalysisResult a;
    for (const Function& f : functions) {
        // Keyed by entry address, so a later function with the same entry replaces an earlier one.
        a.functions[f.entry] = f;
    }
    return a;
}

// The function is looked up with at(), so an entry missing from the analysis throws
// std::out_of_range instead of emitting anything.
std::string emit(const Image& image, const AnalysisResult& analysis, uint32_t entry,
                 const CodegenOptions& options = {}) {
    return emit_function(image, analysis, analysis.functions.at(entry), options);
}

// With no labels, the whole body is one block, and VK_CYCLES(4) counts mov, nop, rts and its slot.
// rts copies pr into tgt before the slot runs, so the slot cannot change the return target.
TEST(FunctionEmitterTest, LeafFunction) {
    const Image image = image_of({0xE001, 0x0009, 0x000B, 0x0009});
    const AnalysisResult a = analysis_of({function_at(0, {0, 2, 4}, {6})});
    EXPECT_EQ(emit(image, a, kBase), "void f_8C010000(vk::Sh4Context* c) {\n"
                                     "    VK_FN_ENTER(0x8C010000u);\n"
                                     "    VK_CYCLES(4);\n"
                                     "    // 8C010000: mov #1,r0\n"
                                     "    vk::op::MOV_IMM(c, 0, 0, 0x1u);\n"
                                     "    // 8C010002: nop\n"
                                     "    vk::op::NOP(c, 0, 0, 0x0u);\n"
                                     "    // 8C010004: rts\n"
                                     "    { const uint32_t tgt = c->pr; vk::op::NOP(c, 0, 0, "
                                     "0x0u);  // slot: nop\n"
                                     "      VK_RET(0x8C010004u, tgt); }\n"
                                     "}\n");
    // Turning comments off drops the disassembly lines and the slot note. Listing the entry in
    // longjmp changes only the return, to VK_LONGJMP_RET.
    CodegenOptions quiet;
    quiet.comments = false;
    quiet.longjmp = {kBase};
    EXPECT_EQ(emit(image, a, kBase, quiet), "void f_8C010000(vk::Sh4Context* c) {\n"
                                            "    VK_FN_ENTER(0x8C010000u);\n"
                                            "    VK_CYCLES(4);\n"
                                            "    vk::op::MOV_IMM(c, 0, 0, 0x1u);\n"
                                            "    vk::op::NOP(c, 0, 0, 0x0u);\n"
                                            "    { const uint32_t tgt = c->pr; "
                                            "vk::op::NOP(c, 0, 0, 0x0u);\n"
                                            "      VK_LONGJMP_RET(0x8C010004u, tgt); }\n"
                                            "}\n");
}

// The label at 0xC lies outside the instruction set, so the forward bt to it becomes
// sh4_unreachable. Running past the last instruction reports 0x8C01000A. A new VK_CYCLES block
// starts at each label and after each branch: dt and bf share 2, and bt and add get 1 each.
TEST(FunctionEmitterTest, LoopsWaitsAndLeavingTheFunction) {
    // mov #5,r3; dt r3; bf (back to dt); bt (forward, outside); add #1,r0 (last, falls off)
    const Image image = image_of({0xE305, 0x4310, 0x8BFD, 0x8901, 0x7001});
    Function f = function_at(0, {0, 2, 4, 6, 8});
    f.labels = at({2, 0xC});
    const AnalysisResult a = analysis_of({f});
    const std::string head = "void f_8C010000(vk::Sh4Context* c) {\n"
                             "    VK_FN_ENTER(0x8C010000u);\n"
                             "    VK_CYCLES(1);\n"
                             "    // 8C010000: mov #5,r3\n"
                             "    vk::op::MOV_IMM(c, 3, 0, 0x5u);\n"
                             "L_8C010002:;\n"
                             "    VK_CYCLES(2);\n"
                             "    // 8C010002: dt r3\n"
                             "    vk::op::DT(c, 3, 0, 0x0u);\n"
                             "    // 8C010004: bf 0x8c010002\n";
    const std::string tail = "    VK_CYCLES(1);\n"
                             "    // 8C010006: bt 0x8c01000c\n"
                             "    if (c->t) { ::vk::sh4_unreachable(c, 0x8C01000Cu); return; }\n"
                             "    VK_CYCLES(1);\n"
                             "    // 8C010008: add #1,r0\n"
                             "    vk::op::ADD_IMM(c, 0, 0, 0x1u);\n"
                             "    { ::vk::sh4_unreachable(c, 0x8C01000Au); return; }\n"
                             "}\n";
    // A backward branch polls with VK_POLL before its goto.
    EXPECT_EQ(emit(image, a, kBase),
              head + "    if (!c->t) { VK_POLL(0x8C010002u); goto L_8C010002; }\n" + tail);
    // Listing the bf as a native wait swaps the poll for VK_WAIT, which names both the branch and
    // its target. VK_WAIT_END goes on the fall-through path when the loop ends.
    CodegenOptions waits;
    waits.nativeWaits = {kBase + 4};
    EXPECT_EQ(emit(image, a, kBase, waits),
              head +
                  "    if (!c->t) { VK_WAIT(0x8C010004u, 0x8C010002u); goto L_8C010002; }\n"
                  "    VK_WAIT_END(0x8C010004u);\n" +
                  tail);
}

// 0xFFFF does not decode and the function lists no instructions, so the body holds only an
// unreachable report at the entry, with no cycle count.
TEST(FunctionEmitterTest, UndecodableEntry) {
    const Image image = image_of({0xFFFF});
    const AnalysisResult a = analysis_of({function_at(0, {})});
    EXPECT_EQ(emit(image, a, kBase), "void f_8C010000(vk::Sh4Context* c) {\n"
                                     "    VK_FN_ENTER(0x8C010000u);\n"
                                     "    ::vk::sh4_unreachable(c, 0x8C010000u);\n"
                                     "}\n");
}

// A bsr sets pr to its return address before the slot runs. A call to a known function calls
// VKG_FN directly, while the unknown target 0x40 goes through sh4_dispatch, given the branch
// address and the target. The tail-call bra runs its slot, then calls and returns.
TEST(FunctionEmitterTest, CallsTailCallsAndSlots) {
    // 00 bsr 0x20 (known)   02 nop
    // 04 bsr 0x40 (unknown) 06 nop
    // 08 bra 0x20 (tail)    0a nop
    // 20 rts                22 nop
    std::vector<uint16_t> words(0x24 / 2, 0x0009);
    words[0] = 0xB00E; // bsr: 0x00 + 4 + 0x1C = 0x20
    words[2] = 0xB01C; // bsr: 0x04 + 4 + 0x38 = 0x40
    words[4] = 0xA00A; // bra: 0x08 + 4 + 0x14 = 0x20
    words[0x20 / 2] = 0x000B;
    Image image;
    image.base = kBase;
    // Halfwords are stored low byte first, the order read16 decodes, as shown by the image test
    // where bytes 0x20,0x21 read as 0x2120.
    for (uint16_t w : words) {
        image.bytes.push_back(uint8_t(w & 0xFF));
        image.bytes.push_back(uint8_t(w >> 8));
    }
    Function caller = function_at(0, {0, 4, 8}, {2, 6, 0xA});
    caller.tailCalls = at({8});
    const AnalysisResult a = analysis_of({caller, function_at(0x20, {0x20}, {0x22})});
    CodegenOptions options;
    options.comments = false;
    EXPECT_EQ(emit(image, a, kBase, options),
              "void f_8C010000(vk::Sh4Context* c) {\n"
              "    VK_FN_ENTER(0x8C010000u);\n"
              "    VK_CYCLES(2);\n"
              "    c->pr = 0x8C010004u; vk::op::NOP(c, 0, 0, 0x0u);\n"
              "    VK_CALL(VKG_FN(8C010020)(c), 0x8C010004u);\n"
              "    VK_CYCLES(2);\n"
              "    c->pr = 0x8C010008u; vk::op::NOP(c, 0, 0, 0x0u);\n"
              "    VK_CALL(::vk::sh4_dispatch(c, 0x8C010004u, 0x8C010040u), 0x8C010008u);\n"
              "    VK_CYCLES(2);\n"
              "    vk::op::NOP(c, 0, 0, 0x0u);\n"
              "    VKG_FN(8C010020)(c); return;\n"
              "}\n");
    // nativeSlots switches both the call and the tail call to VKG_SLOT, just as callee_expression
    // does when the address is in the set it is given.
    options.nativeSlots = {kBase + 0x20};
    const std::string slotted = emit(image, a, kBase, options);
    EXPECT_NE(slotted.find("    VK_CALL(VKG_SLOT(8C010020)(c), 0x8C010004u);\n"),
              std::string::npos);
    EXPECT_NE(slotted.find("    VKG_SLOT(8C010020)(c); return;\n"), std::string::npos);
    EXPECT_EQ(callee_expression(0x8C09E904, {}), "VKG_FN(8C09E904)");
    EXPECT_EQ(callee_expression(0x8C09E904, {0x8C09E904}), "VKG_SLOT(8C09E904)");
}

// bsrf and braf add Rn to their address plus 4: bsrf at 4 gives 0x8C010008 + r2, and braf at 8
// gives 0x8C01000C + r3. rte takes its target from spc and restores sr from ssr before its slot
// runs.
TEST(FunctionEmitterTest, RegisterBranchesAndJumpTables) {
    // 00 jsr @r1 (resolved) 02 nop
    // 04 bsrf r2 (dispatch) 06 nop
    // 08 braf r3 (table)    0a nop
    // 0c nop                0e nop  (cases)
    // 10 jmp @r4 (resolved) 12 nop
    // 14 jmp @r5 (dispatch) 16 nop
    // 18 rte                1a nop
    const Image image = image_of({0x410B, 0x0009, 0x0203, 0x0009, 0x0323, 0x0009, 0x0009, 0x0009,
                                  0x442B, 0x0009, 0x452B, 0x0009, 0x002B, 0x0009});
    Function f =
        function_at(0, {0, 4, 8, 0xC, 0xE, 0x10, 0x14, 0x18}, {2, 6, 0xA, 0x12, 0x16, 0x1A});
    // Maps a register branch's address to its one known target. The emitted code checks tgt
    // against it with VK_EXPECT_TARGET, then calls or jumps directly.
    f.resolved = {{kBase, 0x8C020000}, {kBase + 0x10, 0x8C030000}};
    f.tailCalls = at({0x10});
    f.labels = at({0xC, 0xE});
    AnalysisResult a = analysis_of({f});
    // The three entries hold only two distinct targets, so the expected switch has one case for
    // 0xE and one for 0xC. Cases compare sh4_phys(tgt) with the target's 0x0C... form, and any
    // other value falls to sh4_dispatch.
    JumpTable table;
    table.insn = kBase + 8;
    table.entrySize = 2;
    table.targets = {kBase + 0xE, kBase + 0xC, kBase + 0xE};
    a.jumpTables[table.insn] = table;
    CodegenOptions options;
    options.comments = false;
    const std::string text = emit(image, a, kBase, options);
    EXPECT_NE(text.find("    { const uint32_t tgt = c->r[1]; c->pr = 0x8C010004u; "
                        "vk::op::NOP(c, 0, 0, 0x0u);\n"
                        "      VK_EXPECT_TARGET(0x8C010000u, tgt, 0x8C020000u);\n"
                        "      VK_CALL(VKG_FN(8C020000)(c), 0x8C010004u); }\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("    { const uint32_t tgt = 0x8C010008u + c->r[2]; c->pr = 0x8C010008u; "
                        "vk::op::NOP(c, 0, 0, 0x0u);\n"
                        "      VK_CALL(::vk::sh4_dispatch(c, 0x8C010004u, tgt), 0x8C010008u); }\n"),
              std::string::npos)
        << text;
    // One case per distinct target, in table order.
    EXPECT_NE(text.find("    { const uint32_t tgt = 0x8C01000Cu + c->r[3]; "
                        "vk::op::NOP(c, 0, 0, 0x0u);\n"
                        "      switch (::vk::sh4_phys(tgt)) {\n"
                        "      case 0x0C01000Eu: { goto L_8C01000E; }\n"
                        "      case 0x0C01000Cu: { goto L_8C01000C; }\n"
                        "      default: ::vk::sh4_dispatch(c, 0x8C010008u, tgt); return;\n"
                        "      } }\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("L_8C01000C:;\n"), std::string::npos);
    EXPECT_NE(text.find("    { const uint32_t tgt = c->r[4]; vk::op::NOP(c, 0, 0, 0x0u);\n"
                        "      VK_EXPECT_TARGET(0x8C010010u, tgt, 0x8C030000u);\n"
                        "      VKG_FN(8C030000)(c); return; }\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("    { const uint32_t tgt = c->r[5]; vk::op::NOP(c, 0, 0, 0x0u);\n"
                        "      ::vk::sh4_dispatch(c, 0x8C010014u, tgt); return; }\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("    { const uint32_t tgt = c->spc; ::vk::sh4_set_sr(*c, c->ssr); "
                        "vk::op::NOP(c, 0, 0, 0x0u);\n"
                        "      VK_RTE(0x8C010018u, tgt); }\n"),
              std::string::npos)
        << text;
}

// farBranches pair a register branch with a target inside the function. After VK_EXPECT_TARGET it
// becomes a goto, the backward one polls first, and no dispatch call is emitted at all.
TEST(FunctionEmitterTest, FarBranchesGoToTheirLabelAfterCheckingTheTarget) {
    // 00 braf r3 (far, forward to 08)   02 nop
    // 04 jmp @r4 (far, back to 00)      06 nop
    // 08 rts                            0a nop
    const Image image = image_of({0x0323, 0x0009, 0x442B, 0x0009, 0x000B, 0x0009});
    Function f = function_at(0, {0, 4, 8}, {2, 6, 0xA});
    f.farBranches = {{kBase, kBase + 8}, {kBase + 4, kBase}};
    f.labels = at({0, 8});
    const AnalysisResult a = analysis_of({f});
    CodegenOptions options;
    options.comments = false;
    const std::string text = emit(image, a, kBase, options);
    EXPECT_NE(text.find("    { const uint32_t tgt = 0x8C010004u + c->r[3]; "
                        "vk::op::NOP(c, 0, 0, 0x0u);\n"
                        "      VK_EXPECT_TARGET(0x8C010000u, tgt, 0x8C010008u);\n"
                        "      { goto L_8C010008; } }\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("    { const uint32_t tgt = c->r[4]; vk::op::NOP(c, 0, 0, 0x0u);\n"
                        "      VK_EXPECT_TARGET(0x8C010004u, tgt, 0x8C010000u);\n"
                        "      { VK_POLL(0x8C010000u); goto L_8C010000; } }\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("L_8C010008:;\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("sh4_dispatch"), std::string::npos) << text;
}

// bt/s saves T in take before the slot runs. Otherwise this slot's sett would force the branch to
// be taken every time.
TEST(FunctionEmitterTest, DelayedConditionalBranchTakesTBeforeTheSlot) {
    // 00 bt/s 0x00 (to itself)   02 sett (slot)   04 rts   06 nop
    const Image image = image_of({0x8DFE, 0x0018, 0x000B, 0x0009});
    Function f = function_at(0, {0, 4}, {2, 6});
    f.labels = at({0});
    const AnalysisResult a = analysis_of({f});
    EXPECT_EQ(emit(image, a, kBase),
              "void f_8C010000(vk::Sh4Context* c) {\n"
              "    VK_FN_ENTER(0x8C010000u);\n"
              "L_8C010000:;\n"
              "    VK_CYCLES(2);\n"
              "    // 8C010000: bt/s 0x8c010000\n"
              "    { const uint32_t take = c->t; vk::op::SETT(c, 0, 0, 0x0u);  // slot: sett\n"
              "      if (take) { VK_POLL(0x8C010000u); goto L_8C010000; } }\n"
              "    VK_CYCLES(2);\n"
              "    // 8C010004: rts\n"
              "    { const uint32_t tgt = c->pr; vk::op::NOP(c, 0, 0, 0x0u);  // slot: nop\n"
              "      VK_RET(0x8C010004u, tgt); }\n"
              "}\n");
}

// The entry at offset 2 has code below it at 0, so the body first jumps to the entry's label.
// After the bf/s slot, the next halfword at 6 is not an instruction, so execution that falls
// through is reported there. The rts at 8 is reachable only through its label.
TEST(FunctionEmitterTest, CodeBelowTheEntryAndFallThroughByJump) {
    // 00 nop; 02 (entry) bf/s 0x00; 04 nop (slot); then 08 rts 0a nop with 06 missing.
    const Image image = image_of({0x0009, 0x8FFD, 0x0009, 0xFFFF, 0x000B, 0x0009});
    Function f = function_at(2, {0, 2, 8}, {4, 0xA});
    f.labels = at({0, 8});
    const AnalysisResult a = analysis_of({f});
    CodegenOptions options;
    options.comments = false;
    EXPECT_EQ(emit(image, a, kBase + 2, options),
              "void f_8C010002(vk::Sh4Context* c) {\n"
              "    VK_FN_ENTER(0x8C010002u);\n"
              "    goto L_8C010002;\n"
              "L_8C010000:;\n"
              "    VK_CYCLES(1);\n"
              "    vk::op::NOP(c, 0, 0, 0x0u);\n"
              "L_8C010002:;\n"
              "    VK_CYCLES(2);\n"
              "    { const uint32_t take = c->t; vk::op::NOP(c, 0, 0, 0x0u);\n"
              "      if (!take) { VK_POLL(0x8C010000u); goto L_8C010000; } }\n"
              "    { ::vk::sh4_unreachable(c, 0x8C010006u); return; }\n"
              "    VK_CYCLES(2);\n"
              "    { const uint32_t tgt = c->pr; vk::op::NOP(c, 0, 0, 0x0u);\n"
              "      VK_RET(0x8C010008u, tgt); }\n"
              "}\n");
}

TEST(FunctionEmitterTest, OperationShapes) {
    // Literal pool at 0x10: a word and a long.
    Image image = image_of({0x9106, // 00 mov.w @(0x10),r1 : 0x00+4+12 = 0x10
                            0xD203, // 02 mov.l @(0x10),r2 : 0x00+4+12 = 0x10
                            0xC702, // 04 mova 0x10,r0     : 0x04+4+8 = 0x10
                            0xFFFF, // 06 invalid
                            0xC3FF, // 08 trapa #255
                            0x001B, // 0a sleep
                            0x410E, // 0c ldc r1,sr
                            0x7FFC, // 0e add #-4,r15
                            0x8001, 0x1234});
    Function f = function_at(0, {0, 2, 4, 6, 8, 0xA, 0xC, 0xE});
    const AnalysisResult a = analysis_of({f});
    const CodegenOptions defaults;
    FunctionEmitter e(image, a, a.functions.at(kBase), defaults);
    auto op = [&](uint32_t offset) {
        return e.emitOp(kBase + offset, decode(image.read16(kBase + offset)));
    };
    EXPECT_EQ(op(0), "c->r[1] = 0xFFFF8001u;");
    EXPECT_EQ(op(2), "c->r[2] = 0x12348001u;");
    EXPECT_EQ(op(4), "c->r[0] = 0x8C010010u;");
    EXPECT_EQ(op(6), "::vk::sh4_illegal(c, 0x8C010006u, 0xFFFFu);");
    EXPECT_EQ(op(8), "c->pc = 0x8C010008u; vk::op::TRAPA(c, 0, 0, 0xFFu);");
    EXPECT_EQ(op(0xA), "c->pc = 0x8C01000Au; vk::op::SLEEP(c, 0, 0, 0x0u);");
    EXPECT_EQ(op(0xE), "vk::op::ADD_IMM(c, 15, 0, 0xFFFFFFFCu);");
    // emitInstruction is given the next address too, so after a write to sr it can emit
    // VK_IRQ_CHECK at 0x8C01000E.
    const std::string text = e.emitInstruction(kBase + 0xC, kBase + 0xE);
    EXPECT_NE(text.find("    vk::op::LDC_SR(c, 0, 1, 0x0u);\n    VK_IRQ_CHECK(0x8C01000Eu);\n"),
              std::string::npos)
        << text;

    // With pool inlining off, mov.w and mov.l become runtime loads from the literal's address,
    // while mova still folds to a constant.
    CodegenOptions noInline;
    noInline.inlinePoolConstants = false;
    FunctionEmitter plain(image, a, a.functions.at(kBase), noInline);
    EXPECT_EQ(plain.emitOp(kBase, decode(0x9106)), "vk::op::MOVW_PC(c, 1, 0, 0x8C010010u);");
    EXPECT_EQ(plain.emitOp(kBase + 2, decode(0xD203)), "vk::op::MOVL_PC(c, 2, 0, 0x8C010010u);");
    EXPECT_EQ(plain.emitOp(kBase + 4, decode(0xC702)), "c->r[0] = 0x8C010010u;");

    // A literal beyond the end of the file, or one in a relocated region only, is not
    // fixed at translation time.
    EXPECT_EQ(e.emitOp(kBase + 0x10, decode(0xD2FF)), "vk::op::MOVL_PC(c, 2, 0, 0x8C010410u);");
    // Fields are destination, source and length, as in the image test. The literal 0x8C100000+4+4
    // = 0x8C100008 lies only in this relocated copy and is not folded.
    image.relocated.push_back({0x8C100000, kBase, 0x10});
    FunctionEmitter relocated(image, a, a.functions.at(kBase), defaults);
    EXPECT_EQ(relocated.emitOp(0x8C100000, decode(0xD201)),
              "vk::op::MOVL_PC(c, 2, 0, 0x8C100008u);");
}

// The function runs at 0x8C200000, from file bytes at offset 2. Before its first cycle count, it
// checks each pc, slot included, against the opcode the image holds there. kGuardOp has three
// entries, and that count goes to sh4_check_code.
TEST(FunctionEmitterTest, RelocatedFunctionGuardsItsCode) {
    Image image = image_of({0x0009, 0xE001, 0x000B, 0x0009});
    image.relocated.push_back({0x8C200000, kBase + 2, 6});
    Function f;
    f.entry = 0x8C200000;
    f.insns = {0x8C200000, 0x8C200002};
    f.delaySlots = {0x8C200004};
    const AnalysisResult a = analysis_of({f});
    CodegenOptions options;
    options.comments = false;
    EXPECT_EQ(emit(image, a, 0x8C200000, options),
              "void f_8C200000(vk::Sh4Context* c) {\n"
              "    VK_FN_ENTER(0x8C200000u);\n"
              "    static const uint32_t kGuardPc[] = {0x8C200000u,0x8C200002u,0x8C200004u,};\n"
              "    static const uint16_t kGuardOp[] = {0x0000E001u,0x0000000Bu,0x00000009u,};\n"
              "    ::vk::sh4_check_code(c, kGuardPc, kGuardOp, 3);\n"
              "    VK_CYCLES(3);\n"
              "    vk::op::MOV_IMM(c, 0, 0, 0x1u);\n"
              "    { const uint32_t tgt = c->pr; vk::op::NOP(c, 0, 0, 0x0u);\n"
              "      VK_RET(0x8C200002u, tgt); }\n"
              "}\n");
}

// The setjmp callee is reached once by bsr and once by a resolved jsr. Their return addresses, 4
// and 0xA, become reentry labels. The bsr to 0x24 also uses VK_CALL_REENTRANT, though its return
// address 0xE is not a reentry point. After the normal return, vk_reenter_ switches on
// c->redirect, clears it and jumps to the matching label, and returns for any other value.
TEST(FunctionEmitterTest, ReentryAfterSetjmpCalls) {
    // 00 bsr 0x20 (setjmp)  02 nop  04 mov #1,r0  06 jsr @r1 (resolved to setjmp)
    // 08 nop  0a bsr 0x24 (other)  0c nop  0e rts  10 nop
    std::vector<uint16_t> words(0x28 / 2, 0x0009);
    words[0] = 0xB00E; // 0x00 + 4 + 0x1C = 0x20
    words[2] = 0xE001;
    words[3] = 0x410B;
    words[5] = 0xB00B; // 0x0A + 4 + 0x16 = 0x24
    words[7] = 0x000B;
    words[0x20 / 2] = 0x000B;
    words[0x24 / 2] = 0x000B;
    Image image;
    image.base = kBase;
    for (uint16_t w : words) {
        image.bytes.push_back(uint8_t(w & 0xFF));
        image.bytes.push_back(uint8_t(w >> 8));
    }
    Function f = function_at(0, {0, 4, 6, 0xA, 0xE}, {2, 8, 0xC, 0x10});
    f.resolved = {{kBase + 6, kBase + 0x20}};
    const AnalysisResult a =
        analysis_of({f, function_at(0x20, {0x20}, {0x22}), function_at(0x24, {0x24}, {0x26})});
    CodegenOptions options;
    options.comments = false;
    // reentryPoints is static and needs only the image, the function and the options, so it stays
    // empty until some callee is listed in setjmp.
    EXPECT_TRUE(FunctionEmitter::reentryPoints(image, f, options).empty());
    EXPECT_EQ(emit(image, a, kBase, options).find("REENTRANT"), std::string::npos);

    options.setjmp = {kBase + 0x20};
    EXPECT_EQ(FunctionEmitter::reentryPoints(image, f, options), at({4, 0xA}));
    EXPECT_EQ(emit(image, a, kBase, options),
              "void f_8C010000(vk::Sh4Context* c) {\n"
              "    VK_FN_ENTER(0x8C010000u);\n"
              "    VK_CYCLES(2);\n"
              "    c->pr = 0x8C010004u; vk::op::NOP(c, 0, 0, 0x0u);\n"
              "    VK_CALL_REENTRANT(VKG_FN(8C010020)(c), 0x8C010004u);\n"
              "L_8C010004:;\n"
              "    VK_CYCLES(3);\n"
              "    vk::op::MOV_IMM(c, 0, 0, 0x1u);\n"
              "    { const uint32_t tgt = c->r[1]; c->pr = 0x8C01000Au; "
              "vk::op::NOP(c, 0, 0, 0x0u);\n"
              "      VK_EXPECT_TARGET(0x8C010006u, tgt, 0x8C010020u);\n"
              "      VK_CALL_REENTRANT(VKG_FN(8C010020)(c), 0x8C01000Au); }\n"
              "L_8C01000A:;\n"
              "    VK_CYCLES(2);\n"
              "    c->pr = 0x8C01000Eu; vk::op::NOP(c, 0, 0, 0x0u);\n"
              "    VK_CALL_REENTRANT(VKG_FN(8C010024)(c), 0x8C01000Eu);\n"
              "    VK_CYCLES(2);\n"
              "    { const uint32_t tgt = c->pr; vk::op::NOP(c, 0, 0, 0x0u);\n"
              "      VK_RET(0x8C01000Eu, tgt); }\n"
              "    return;\n"
              "vk_reenter_:;\n"
              "    switch (c->redirect) {\n"
              "    case 0x8C010004u: c->redirect = 0; goto L_8C010004;\n"
              "    case 0x8C01000Au: c->redirect = 0; goto L_8C01000A;\n"
              "    default: return;\n"
              "    }\n"
              "}\n");
}

// bra with displacement -3 loops back to 0, but its slot at 4 lies past the four-byte image and is
// reported as unreachable.
TEST(FunctionEmitterTest, BranchSlotPastTheImageIsUnreachable) {
    // A BRA in the image's last word: its slot has no bytes to translate.
    const Image image = image_of({0x0009, 0xAFFD});
    const AnalysisResult a = analysis_of({function_at(0, {0, 2})});
    CodegenOptions options;
    options.comments = false;
    const std::string text = emit(image, a, kBase, options);
    EXPECT_NE(text.find("    ::vk::sh4_unreachable(c, 0x8C010004u); return;\n"), std::string::npos)
        << text;
}

} // namespace
} // namespace vk::recomp
