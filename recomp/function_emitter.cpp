/*
 * Turns one analysed SH-4 function into C++ text through a FunctionEmitter that borrows the image,
 * the analysis result, the function and the codegen options. emitFunction first collects re-entry
 * points and block starts, then renders every instruction into a buffer through emitInstruction.
 * Rendering fills usedLabels through emitGoto, and only afterwards does the assembly pass write
 * labels, wait ends, the optional code guard and the re-entry switch. emitInstruction delegates
 * plain instructions to emitOp and builds each branch from emitDelaySlot, emitGoto and emitCall,
 * and callMacro depends on `reentry` having been computed first.
 */
#include "recomp/function_emitter.h"

#include <cstdio>
#include <stdexcept>

#include "recomp/primitives.h"

namespace vk::recomp {

namespace {

// Whether [address, address + width) lies in the main image; literals only there are
// fixed at translation time (relocated code may be rewritten by the game).
bool in_main(const Image& image, uint32_t address, uint32_t width) {
    return address >= image.base && uint64_t(address - image.base) + width <= image.bytes.size();
}

} // namespace

std::string callee_expression(uint32_t address, const std::set<uint32_t>& slots) {
    char buf[24];
    // 24 bytes covers the longer form, VKG_SLOT( plus 8 digits plus ) and the terminator, which is
    // 19 characters.
    std::snprintf(buf, sizeof buf, slots.count(address) ? "VKG_SLOT(%08X)" : "VKG_FN(%08X)",
                  unsigned(address));
    return buf;
}

FunctionEmitter::FunctionEmitter(const Image& image_, const AnalysisResult& analysis_,
                                 const Function& function_, const CodegenOptions& options_)
    : image(&image_), analysis(&analysis_), function(&function_), options(&options_) {}

FunctionEmitter::~FunctionEmitter() = default;

std::set<uint32_t> FunctionEmitter::reentryPoints(const Image& image, const Function& function,
                                                  const CodegenOptions& options) {
    std::set<uint32_t> points;
    // Without a configured setjmp, no call can resume inside the function, so the scan is skipped.
    if (options.setjmp.empty()) {
        return points;
    }
    for (uint32_t i : function.insns) {
        const Insn insn = decode(image.read16(i));
        uint32_t callee = 0;
        if (insn.op == row::BSR) {
            callee = image.resolve(insn.target(i));
        } else if (insn.op == row::BSRF || insn.op == row::JSR) {
            const auto it = function.resolved.find(i);
            if (it == function.resolved.end()) {
                continue;
            }
            callee = it->second;
        } else {
            continue;
        }
        // The resume point is the call's return address, the branch plus 4 past its delay slot,
        // and it only counts when that address is itself part of this function.
        if (callee != 0 && options.setjmp.count(callee) && function.insns.count(i + 4)) {
            points.insert(i + 4);
        }
    }
    return points;
}

std::string FunctionEmitter::callMacro() {
    // Every call in a function with any re-entry point uses the re-entrant form, not only the
    // calls to setjmp.
    return reentry.empty() ? "VK_CALL(" : "VK_CALL_REENTRANT(";
}

std::string FunctionEmitter::emitGoto(uint32_t target, uint32_t from) {
    // A branch leaving the analysed instructions becomes a stop at the target instead of a goto to
    // a label that would never be defined.
    if (function->insns.count(target) == 0) {
        return "{ ::vk::sh4_unreachable(c, " + hex_literal(target) + "); return; }";
    }
    usedLabels.insert(target);
    // Only backward branches can form loops, so only they get a poll or a wait, and forward gotos
    // stay bare.
    if (target > from) {
        return "{ goto " + label_name(target) + "; }";
    }
    // A backward branch listed in nativeWaits becomes a VK_WAIT that carries both the branch and
    // the loop head, instead of a poll.
    if (options->nativeWaits.count(from)) {
        return "{ VK_WAIT(" + hex_literal(from) + ", " + hex_literal(target) + "); goto " +
               label_name(target) + "; }";
    }
    return "{ VK_POLL(" + hex_literal(target) + "); goto " + label_name(target) + "; }";
}

std::string FunctionEmitter::emitCall(uint32_t pc, uint32_t target, uint32_t returnAddress) {
    const uint32_t resolved = image->resolve(target);
    // A direct call is emitted only when the resolved address is a known function; resolve returns
    // 0 for addresses outside the image, and those calls go through dispatch with the original
    // target.
    if (resolved != 0 && analysis->functions.count(resolved)) {
        return callMacro() + callee_expression(resolved, options->nativeSlots) + "(c), " +
               hex_literal(returnAddress) + ");";
    }
    return callMacro() + "::vk::sh4_dispatch(c, " + hex_literal(pc) + ", " + hex_literal(target) +
           "), " + hex_literal(returnAddress) + ");";
}

std::string FunctionEmitter::emitOp(uint32_t pc, const Insn& insn) {
    char buf[160];
    const char* name = insn.info().name;
    switch (insn.op) {
    case row::INVALID:
        std::snprintf(buf, sizeof buf, "::vk::sh4_illegal(c, 0x%08Xu, 0x%04Xu);", unsigned(pc),
                      unsigned(insn.raw));
        break;
    case row::MOVW_PC:
    case row::MOVL_PC: {
        // The target is the literal's address in the pool.
        const uint32_t literal = insn.target(pc);
        const bool word = insn.op == row::MOVW_PC;
        if (options->inlinePoolConstants && in_main(*image, literal, word ? 2 : 4)) {
            // A word is sign-extended, so 0xFFFE gives 0xFFFFFFFE. A long is assembled from two
            // little-endian halfwords, with the high half at literal+2.
            const uint32_t value =
                word ? uint32_t(int32_t(int16_t(image->read16(literal))))
                     : (uint32_t(image->read16(literal + 2)) << 16) | image->read16(literal);
            std::snprintf(buf, sizeof buf, "c->r[%u] = 0x%08Xu;", unsigned(insn.n),
                          unsigned(value));
        } else {
            std::snprintf(buf, sizeof buf, "vk::op::%s(c, %u, 0, 0x%08Xu);", name, unsigned(insn.n),
                          unsigned(literal));
        }
        break;
    }
    case row::MOVA:
        // MOVA's result is an address known at translation time, so it becomes a constant.
        std::snprintf(buf, sizeof buf, "c->r[0] = 0x%08Xu;", unsigned(insn.target(pc)));
        break;
    case row::LDTLB:
    case row::SLEEP:
    case row::TRAPA:
        // These look at the PC (an exception's return address), so it is made exact.
        std::snprintf(buf, sizeof buf, "c->pc = 0x%08Xu; vk::op::%s(c, %u, %u, 0x%Xu);",
                      unsigned(pc), name, unsigned(insn.n), unsigned(insn.m), unsigned(insn.imm));
        break;
    default:
        std::snprintf(buf, sizeof buf, "vk::op::%s(c, %u, %u, 0x%Xu);", name, unsigned(insn.n),
                      unsigned(insn.m), unsigned(insn.imm));
        break;
    }
    return buf;
}

std::string FunctionEmitter::emitDelaySlot(uint32_t pc) {
    const uint32_t slot = pc + 2;
    // The analysis keeps a branch whose slot lies past the end of the image (as a dead
    // end); there is no word to translate, and running into it is unreachable code.
    if (!image->contains(slot, 2)) {
        return "::vk::sh4_unreachable(c, " + hex_literal(slot) + "); return;";
    }
    const Insn insn = decode(image->read16(slot));
    std::string text = emitOp(slot, insn);
    if (options->comments) {
        text += "  // slot: " + insn_text(insn, slot);
    }
    return text;
}

std::string FunctionEmitter::emitFallThrough(uint32_t pc, uint32_t after, uint32_t next) {
    if (after == next) {
        return "";
    }
    return "    " + emitGoto(after, pc) + "\n";
}

std::string FunctionEmitter::emitComment(uint32_t pc, const Insn& insn, const char* indentation) {
    return std::string(indentation) + "// " + hex8(pc) + ": " + insn_text(insn, pc) + "\n";
}

std::string FunctionEmitter::emitCodeGuard() {
    // The guard also covers the delay-slot halfwords, since the game may rewrite those too.
    std::set<uint32_t> all = function->insns;
    all.insert(function->delaySlots.begin(), function->delaySlots.end());
    std::string pcs = "    static const uint32_t kGuardPc[] = {";
    std::string ops = "    static const uint16_t kGuardOp[] = {";
    for (uint32_t a : all) {
        pcs += hex_literal(a) + ",";
        // The expected opcodes are read from the image now and compared against memory at run
        // time.
        ops += hex_literal(image->read16(a)) + ",";
    }
    return pcs + "};\n" + ops + "};\n" + "    ::vk::sh4_check_code(c, kGuardPc, kGuardOp, " +
           std::to_string(all.size()) + ");\n";
}

// VK_CYCLES of the block starting at pc: one per instruction, two for a delayed branch
// with its slot, up to and including the first branch or up to the next block.
std::string FunctionEmitter::cycleLine(uint32_t pc) const {
    if (blockStarts_.count(pc) == 0) {
        return "";
    }
    uint64_t count = 0;
    // Walks forward from pc and stops at the next block start or after the first branch. For
    // example, MOV, ADD and then BRA gives 1 + 1 + 2 = 4.
    for (auto it = function->insns.find(pc); it != function->insns.end(); ++it) {
        if (*it != pc && blockStarts_.count(*it)) {
            break;
        }
        const Insn insn = decode(image->read16(*it));
        count += has(insn.info().flags, kFlagDelayed) ? 2 : 1;
        if (has(insn.info().flags, kFlagBranch)) {
            break;
        }
    }
    return "    VK_CYCLES(" + std::to_string(count) + ");\n";
}

std::string FunctionEmitter::emitInstruction(uint32_t pc, uint32_t next) {
    const Insn insn = decode(image->read16(pc));
    // The cycle line comes before the comment and the code, so a block's cost is counted when it
    // is entered.
    std::string text = cycleLine(pc);
    if (options->comments) {
        text += emitComment(pc, insn, "    ");
    }
    const std::string hpc = hex_literal(pc);
    const std::string n = std::to_string(insn.n);
    auto register_target = [&](bool relative) {
        // BRAF and BSRF are relative to pc + 4, the address after the delay slot; JMP and JSR use
        // Rn itself.
        return relative ? hex_literal(pc + 4) + " + c->r[" + n + "]" : "c->r[" + n + "]";
    };

    if (!has(insn.info().flags, kFlagBranch)) {
        text += "    " + emitOp(pc, insn) + "\n";
        // After these three, an interrupt check at the next address is emitted before execution
        // falls through.
        if (insn.op == row::LDC_SR || insn.op == row::LDCL_SR || insn.op == row::PREF) {
            text += "    VK_IRQ_CHECK(" + hex_literal(pc + 2) + ");\n";
        }
        return text + emitFallThrough(pc, pc + 2, next);
    }

    switch (insn.op) {
    case row::BT:
    case row::BF:
        text += std::string("    if (") + (insn.op == row::BT ? "c->t" : "!c->t") + ") " +
                emitGoto(insn.target(pc), pc) + "\n";
        return text + emitFallThrough(pc, pc + 2, next);
    case row::BTS:
    case row::BFS:
        // The condition is taken before the slot runs: the slot may change T.
        text += "    { const uint32_t take = c->t; " + emitDelaySlot(pc) + "\n";
        text += std::string("      if (") + (insn.op == row::BTS ? "take" : "!take") + ") " +
                emitGoto(insn.target(pc), pc) + " }\n";
        return text + emitFallThrough(pc, pc + 4, next);
    case row::BRA:
        // The slot runs before the jump or the tail call, as on hardware.
        text += "    " + emitDelaySlot(pc) + "\n";
        if (function->tailCalls.count(pc)) {
            text += "    " + callee_expression(insn.target(pc), options->nativeSlots) +
                    "(c); return;\n";
        } else {
            text += "    " + emitGoto(insn.target(pc), pc) + "\n";
        }
        return text;
    case row::BSR:
        // PR is set before the slot runs, so a slot that reads or writes PR sees the call's return
        // address first.
        text += "    c->pr = " + hex_literal(pc + 4) + "; " + emitDelaySlot(pc) + "\n";
        text += "    " + emitCall(pc, insn.target(pc), pc + 4) + "\n";
        return text + emitFallThrough(pc, pc + 4, next);
    case row::BRAF:
    case row::JMP: {
        // The target is read before the slot, which may overwrite Rn.
        text += "    { const uint32_t tgt = " + register_target(insn.op == row::BRAF) + "; " +
                emitDelaySlot(pc) + "\n";
        const auto table = analysis->jumpTables.find(pc);
        const auto resolved = function->resolved.find(pc);
        const auto far = function->farBranches.find(pc);
        if (table != analysis->jumpTables.end()) {
            // Cases are physical addresses, masked to 29 bits, so a table whose entries use
            // another mirror of the same memory still matches.
            text += "      switch (::vk::sh4_phys(tgt)) {\n";
            std::set<uint32_t> seen;
            for (uint32_t t : table->second.targets) {
                // Duplicate table entries would give duplicate case labels, which C++ rejects, so
                // each target appears once.
                if (!seen.insert(t).second) {
                    continue;
                }
                text +=
                    "      case " + hex_literal(t & 0x1FFFFFFFu) + ": " + emitGoto(t, pc) + "\n";
            }
            // A value matching no known entry falls back to run-time dispatch from this pc.
            text += "      default: ::vk::sh4_dispatch(c, " + hpc + ", tgt); return;\n";
            text += "      } }\n";
        } else if (far != function->farBranches.end()) {
            text += "      VK_EXPECT_TARGET(" + hpc + ", tgt, " + hex_literal(far->second) + ");\n";
            text += "      " + emitGoto(far->second, pc) + " }\n";
        } else if (resolved != function->resolved.end()) {
            text += "      VK_EXPECT_TARGET(" + hpc + ", tgt, " + hex_literal(resolved->second) +
                    ");\n";
            text += "      " + callee_expression(resolved->second, options->nativeSlots) +
                    "(c); return; }\n";
        } else {
            text += "      ::vk::sh4_dispatch(c, " + hpc + ", tgt); return; }\n";
        }
        return text;
    }
    case row::BSRF:
    case row::JSR: {
        // The target is captured before PR is set and before the slot runs, so a JSR through R15
        // or a slot that changes Rn still jumps where the hardware would.
        text += "    { const uint32_t tgt = " + register_target(insn.op == row::BSRF) +
                "; c->pr = " + hex_literal(pc + 4) + "; " + emitDelaySlot(pc) + "\n";
        const auto resolved = function->resolved.find(pc);
        if (resolved != function->resolved.end()) {
            text += "      VK_EXPECT_TARGET(" + hpc + ", tgt, " + hex_literal(resolved->second) +
                    ");\n";
            text += "      " + callMacro() +
                    callee_expression(resolved->second, options->nativeSlots) + "(c), " +
                    hex_literal(pc + 4) + "); }\n";
        } else {
            text += "      " + callMacro() + "::vk::sh4_dispatch(c, " + hpc + ", tgt), " +
                    hex_literal(pc + 4) + "); }\n";
        }
        return text + emitFallThrough(pc, pc + 4, next);
    }
    case row::RTS:
        // PR is read before the slot, so a slot that loads PR does not change this return.
        text += "    { const uint32_t tgt = c->pr; " + emitDelaySlot(pc) + "\n";
        text += std::string("      ") +
                (options->longjmp.count(function->entry) ? "VK_LONGJMP_RET(" : "VK_RET(") + hpc +
                ", tgt); }\n";
        return text;
    case row::RTE:
        // SPC is captured and SR restored from SSR before the slot, so the slot runs with the
        // restored SR.
        text += "    { const uint32_t tgt = c->spc; ::vk::sh4_set_sr(*c, c->ssr); " +
                emitDelaySlot(pc) + "\n";
        text += "      VK_RTE(" + hpc + ", tgt); }\n";
        return text;
    default:
        // Every branch opcode must be handled above; reaching here means the flags and this switch
        // disagree.
        throw std::logic_error("desvio sem traducao");
    }
}

std::string FunctionEmitter::emitFunction() {
    const Function& f = *function;
    std::string out = "void " + function_name(f.entry) + "(vk::Sh4Context* c) {\n";
    out += "    VK_FN_ENTER(" + hex_literal(f.entry) + ");\n";
    // A function with no decoded instructions still gets a body, which stops at its entry.
    if (f.insns.empty()) {
        return out + "    ::vk::sh4_unreachable(c, " + hex_literal(f.entry) + ");\n}\n";
    }

    // This must precede rendering: callMacro reads `reentry`, and the re-entry labels must be
    // emitted even if no goto targets them.
    reentry = reentryPoints(*image, f, *options);
    usedLabels.insert(reentry.begin(), reentry.end());

    // A block starts at each label, at the entry and after every branch, skipping the slot of a
    // delayed one (pc + 4, otherwise pc + 2).
    blockStarts_ = f.labels;
    blockStarts_.insert(f.entry);
    for (uint32_t pc : f.insns) {
        const Insn insn = decode(image->read16(pc));
        if (has(insn.info().flags, kFlagBranch)) {
            blockStarts_.insert(pc + (has(insn.info().flags, kFlagDelayed) ? 4 : 2));
        }
    }

    // Rendering happens before assembly because usedLabels is only complete once every goto has
    // been emitted.
    std::vector<std::string> texts;
    texts.reserve(f.insns.size());
    for (auto it = f.insns.begin(); it != f.insns.end(); ++it) {
        const auto after = std::next(it);
        texts.push_back(emitInstruction(*it, after == f.insns.end() ? 0 : *after));
    }

    // Only a function whose entry lies in a relocated range checks at run time that its code still
    // matches.
    for (const Relocated& r : image->relocated) {
        if (f.entry >= r.dest && f.entry - r.dest < r.size) {
            out += emitCodeGuard();
            break;
        }
    }
    // The instructions are emitted in address order, so an entry that is not the lowest address
    // needs a jump to its label first.
    if (f.entry != *f.insns.begin()) {
        usedLabels.insert(f.entry);
        out += "    goto " + label_name(f.entry) + ";\n";
    }
    size_t k = 0;
    for (uint32_t a : f.insns) {
        if (usedLabels.count(a)) {
            out += label_name(a) + ":;\n";
        }
        // Marks where execution resumes at the halfword after an address listed in nativeWaits.
        if (options->nativeWaits.count(a - 2)) {
            out += "    VK_WAIT_END(" + hex_literal(a - 2) + ");\n";
        }
        out += texts[k++];
    }
    // The switch sits after a return, so it is reached only through its label. Each known resume
    // address clears `redirect` and jumps to its label, and an unknown value returns.
    if (!reentry.empty()) {
        out += "    return;\nvk_reenter_:;\n    switch (c->redirect) {\n";
        for (uint32_t p : reentry) {
            out +=
                "    case " + hex_literal(p) + ": c->redirect = 0; goto " + label_name(p) + ";\n";
        }
        out += "    default: return;\n    }\n";
    }
    return out + "}\n";
}

std::string emit_function(const Image& image, const AnalysisResult& analysis,
                          const Function& function, const CodegenOptions& options) {
    FunctionEmitter emitter(image, analysis, function, options);
    return emitter.emitFunction();
}

} // namespace vk::recomp
