// Jump tables, constant tracking and phase 2 of the analysis: each function's record,
// the resolution of its register branches and the report of orphaned code. See
// analysis.h.
#include "recomp/analysis.h"

#include <algorithm>
#include <utility>

#include "recomp/primitives.h"

namespace vk::recomp {
namespace {

// How far back a register's constant is looked for, and the case-bound search windows.
constexpr unsigned kTrackWindow = 24;
// The bounding compare is looked for within 16 instructions before a table's use and the bound's
// load within 8 before that compare; unbounded tables read at most 256 entries, and near tables
// reject targets over 4096 bytes away.
constexpr unsigned kCompareWindow = 16;
constexpr unsigned kBoundWindow = 8;
constexpr uint32_t kUnboundedMax = 256;
constexpr int64_t kNear = 4096;
constexpr size_t kOrphanWarnings = 20;

} // namespace

void Analyzer::warn(std::string text) {
    if (result.warnings.size() < kMaxWarnings) {
        result.warnings.push_back(std::move(text));
    }
}

std::optional<uint32_t> Analyzer::trackConstant(uint32_t address, unsigned reg,
                                                const std::set<uint32_t>* labels) const {
    std::map<uint64_t, std::optional<uint32_t>> memo;
    return trackFrom(address, reg & 15, kTrackWindow, labels, memo);
}

// Walks back from q over at most `budget` instructions. An OR splits the search in
// two; both halves share what is left of the window, and each (address, register) is
// answered once, so a run of ORs cannot make the search explode.
std::optional<uint32_t>
Analyzer::trackFrom(uint32_t q, unsigned reg, unsigned budget, const std::set<uint32_t>* labels,
                    std::map<uint64_t, std::optional<uint32_t>>& memo) const {
    // The key packs the address above bit 12, the remaining budget in bits 4 to 11 and the
    // register in bits 0 to 3; budgets start at kTrackWindow, 24, so they fit eight bits.
    const uint64_t key = (uint64_t(q) << 12) | (uint64_t(budget) << 4) | reg;
    if (const auto it = memo.find(key); it != memo.end()) {
        return it->second;
    }
    std::optional<uint32_t> found;
    for (; budget > 0; --budget) {
        if (labels != nullptr && labels->count(q) != 0) {
            break; // another path may join here with other register contents
        }
        const uint32_t p = q - 2;
        if (q < 2 || (q & 1) != 0 || !image->contains(p, 2)) {
            break;
        }
        const auto insn = decodeAt(p);
        if (!insn || has(insn->info().flags, kFlagBranch)) {
            break;
        }
        if (q >= 4) {
            if (const auto before = decodeAt(q - 4);
                before && has(before->info().flags, kFlagDelayed)) {
                break; // p is a delay slot
            }
        }
        if ((registers_written(*insn) & (1u << reg)) == 0) {
            q = p;
            continue;
        }
        // A register copy hands the search to its source: after MOV R4,R1, tracking R1 goes on as
        // tracking R4 from there.
        if (insn->op == row::MOV && insn->n == reg) {
            reg = insn->m;
            q = p;
            continue;
        }
        // A 32-bit literal is read as two halfwords, low one first, and only from the main image;
        // a literal elsewhere leaves the result empty.
        if (insn->op == row::MOVL_PC && insn->n == reg) {
            const uint32_t t = insn->target(p);
            if (image->inMain(t, 4)) {
                found = uint32_t(image->read16(t)) | (uint32_t(image->read16(t + 2)) << 16);
            }
        } else if (insn->op == row::MOVW_PC && insn->n == reg) {
            // gcc's branch beyond BRA's reach: a 16-bit displacement, then BRAF.
            const uint32_t t = insn->target(p);
            if (image->inMain(t, 2)) {
                // The halfword is sign-extended: 0xFFF0 gives 0xFFFFFFF0, that is -16, which a
                // following BRAF adds to its own address plus 4.
                found = uint32_t(int32_t(int16_t(image->read16(t))));
            }
        } else if (insn->op == row::MOVA && reg == 0) {
            // MOVA writes only R0, so it counts just when R0 is tracked; its value is the computed
            // address itself, not memory at it.
            found = insn->target(p);
        } else if (insn->op == row::OR && insn->n == reg) {
            // OR needs both operands known; the second search runs only when the first succeeded.
            const auto a = trackFrom(p, insn->n, budget - 1, labels, memo);
            const auto b = a ? trackFrom(p, insn->m, budget - 1, labels, memo) : std::nullopt;
            if (a && b) {
                found = *a | *b;
            }
        }
        break;
    }
    memo[key] = found;
    return found;
}

// Returns the table's case count, or 0 when unknown. It takes the nearest CMP/HS or CMP/HI before
// x, uses its Rm as bound register, then accepts only an immediate or PC-relative literal written
// to it. With MOV #5,R1 and CMP/HI R1,R0 the result is 6; with CMP/HS it would be 5.
uint32_t Analyzer::findTableBound(uint32_t x) const {
    uint32_t compare = 0;
    Insn cmp;
    bool seen = false;
    for (uint32_t k = 1; k <= kCompareWindow && !seen; ++k) {
        const uint32_t p = x - 2 * k;
        if (uint64_t(x) < 2 * k || (p & 1) != 0) {
            return 0;
        }
        const auto insn = decodeAt(p);
        if (!insn) {
            return 0;
        }
        if (insn->op == row::CMPHS || insn->op == row::CMPHI) {
            compare = p;
            cmp = *insn;
            seen = true;
        }
    }
    if (!seen) {
        return 0;
    }
    const unsigned bound = cmp.m;
    for (uint32_t k = 1; k <= kBoundWindow; ++k) {
        const uint32_t p = compare - 2 * k;
        if (uint64_t(compare) < 2 * k) {
            return 0;
        }
        const auto insn = decodeAt(p);
        if (!insn) {
            return 0;
        }
        if ((registers_written(*insn) & (1u << bound)) == 0) {
            continue;
        }
        // A write to the bound register other than as destination gives up; an arithmetic
        // destination leaves value 0, which the range check refuses.
        if (insn->n != bound) {
            return 0;
        }
        int64_t value = 0;
        if (insn->op == row::MOV_IMM) {
            value = insn->imm;
        } else if (insn->op == row::MOVW_PC) {
            const uint32_t t = insn->target(p);
            value = image->contains(t, 2) ? int16_t(image->read16(t)) : 0;
        } else if (insn->op == row::MOVL_PC) {
            const uint32_t t = insn->target(p);
            value =
                image->contains(t, 4)
                    ? int32_t(uint32_t(image->read16(t)) | (uint32_t(image->read16(t + 2)) << 16))
                    : 0;
        }
        if (value < 1 || value > 4096) {
            return 0;
        }
        return static_cast<uint32_t>(cmp.op == row::CMPHS ? value : value + 1);
    }
    return 0;
}

// With a count every entry must be valid or the table is refused with a warning; with count 0
// reading stops quietly at an invalid entry, at code, or after 256. A two-byte entry is an offset
// from insn plus 4: at insn 0x1000, entry 0x0020 gives 0x1024.
std::optional<JumpTable> Analyzer::readJumpTable(uint32_t insn, uint32_t table, uint32_t entrySize,
                                                 uint32_t count, bool near) {
    const uint64_t max = count != 0 ? count : kUnboundedMax;
    std::vector<uint32_t> targets;
    for (uint64_t k = 0; k < max; ++k) {
        const uint64_t at = uint64_t(table) + uint64_t(entrySize) * k;
        if (at > 0xFFFFFFFFu || !image->contains(uint32_t(at), entrySize)) {
            break;
        }
        const uint32_t f = static_cast<uint32_t>(at);
        uint32_t target = 0;
        if (entrySize == 2) {
            target = insn + 4 + uint32_t(int32_t(int16_t(image->read16(f))));
        } else {
            target =
                image->resolve(uint32_t(image->read16(f)) | (uint32_t(image->read16(f + 2)) << 16));
        }
        // For an unbounded table, a slot that phase 1 traced as code, or that an earlier entry
        // points to, is where the cases' code begins, so the table ends there.
        if (count == 0 &&
            (isCode(f) || std::find(targets.begin(), targets.end(), f) != targets.end())) {
            break; // code, or the first case, starts here
        }
        const bool invalid = target == 0 || (target & 1) != 0 || !decodeAt(target) ||
                             (near && (int64_t(target) - int64_t(insn) > kNear ||
                                       int64_t(insn) - int64_t(target) > kNear));
        if (invalid) {
            if (count != 0) {
                warn("tabela de salto em " + hex8(insn) + ": entrada " + std::to_string(k) +
                     " invalida");
                return std::nullopt;
            }
            break;
        }
        targets.push_back(target);
    }
    if (targets.empty()) {
        return std::nullopt;
    }
    const uint64_t bytes = uint64_t(entrySize) * targets.size();
    // Only an accepted table's slots become data, one halfword at a time: three 4-byte entries
    // mark six halfwords.
    for (uint64_t off = 0; off < bytes; off += 2) {
        markData(static_cast<uint32_t>(table + off));
    }
    return JumpTable{insn, table, entrySize, count != 0, std::move(targets)};
}

// The stubs are BRA; NOP pairs right after a NOP delay slot, and the targets are the stubs' own
// addresses, 4 bytes apart; a count of 0 or any malformed stub refuses the whole table.
std::optional<JumpTable> Analyzer::readStubTable(uint32_t insn, uint32_t count) {
    const auto slot = decodeAt(insn + 2);
    if (!slot || slot->op != row::NOP || count == 0) {
        warn("tabela de stubs em " + hex8(insn) + ": slot do braf nao e nop");
        return std::nullopt;
    }
    std::vector<uint32_t> stubs;
    for (uint64_t k = 0; k < count; ++k) {
        const uint32_t e = static_cast<uint32_t>(insn + 4 + 4 * k);
        const auto bra = decodeAt(e);
        const auto nop = decodeAt(e + 2);
        if (uint64_t(insn) + 4 + 4 * k > 0xFFFFFFFCu || !bra || bra->op != row::BRA || !nop ||
            nop->op != row::NOP) {
            warn("tabela de stubs em " + hex8(insn) + ": entrada " + std::to_string(k) +
                 " nao e bra; nop");
            return std::nullopt;
        }
        stubs.push_back(e);
    }
    return JumpTable{insn, insn + 4, 4, true, std::move(stubs)};
}

// Handles JMP @Rn fed by an R0-indexed load into Rn within the four instructions before it: the
// load's other register holds the tracked table base. A branch or delay slot on the way, or
// another writer of Rn, gives up.
std::optional<JumpTable> Analyzer::findJmpTable(uint32_t address, const Insn& jmp) {
    const unsigned r = jmp.n;
    for (uint32_t k = 1; k <= 4; ++k) {
        if (address < 2 * k) {
            return std::nullopt;
        }
        const uint32_t p = address - 2 * k;
        const auto insn = decodeAt(p);
        if (!insn || has(insn->info().flags, kFlagBranch)) {
            return std::nullopt;
        }
        if (p >= 2) {
            if (const auto before = decodeAt(p - 2);
                before && has(before->info().flags, kFlagDelayed)) {
                return std::nullopt;
            }
        }
        if ((registers_written(*insn) & (1u << r)) == 0) {
            continue;
        }
        if (insn->op != row::MOVL_LD_R0 || insn->n != r || insn->m == 0) {
            return std::nullopt;
        }
        // No labels are passed, so the base search does not stop at branch targets.
        const auto base = trackConstant(p, insn->m, nullptr);
        if (!base) {
            return std::nullopt;
        }
        const uint32_t table = image->resolve(*base);
        if (table == 0) {
            return std::nullopt;
        }
        return readJumpTable(address, table, 4, findTableBound(p), true);
    }
    return std::nullopt;
}

// The first configured hint for this address wins, a BRAF hint whose table starts right after the
// delay slot meaning a stub table; otherwise a MOVA then an indexed load into the branch register
// just before it; for JMP finally findJmpTable.
std::optional<JumpTable> Analyzer::recogniseJumpTable(uint32_t address, const Insn& insn) {
    const bool braf = insn.op == row::BRAF;
    for (const JumpTableHint& hint : options->jumpTables) {
        if (hint.insn != address) {
            continue;
        }
        if (braf && hint.table == address + 4) {
            return readStubTable(address, hint.count);
        }
        return readJumpTable(address, hint.table, braf ? 2 : 4, hint.count, false);
    }
    if (address >= 4) {
        const auto mova = decodeAt(address - 4);
        const auto load = decodeAt(address - 2);
        if (mova && mova->op == row::MOVA && load &&
            load->op == (braf ? row::MOVW_LD_R0 : row::MOVL_LD_R0) && load->n == insn.n) {
            return readJumpTable(address, mova->target(address - 4), braf ? 2 : 4,
                                 findTableBound(address - 4), false);
        }
    }
    if (insn.op == row::JMP) {
        return findJmpTable(address, insn);
    }
    return std::nullopt;
}

// Follows straight code and branches from the stack; register branches and calls wait in
// `pending` until the function's labels are known.
void Analyzer::walkFunction(Function& f, std::vector<uint32_t>& stack,
                            std::vector<std::pair<uint32_t, Insn>>& pending) const {
    // Each stacked address is followed straight on until a branch or return stops it; an
    // instruction already in insns ends the run, so loops and shared code are walked once.
    while (!stack.empty()) {
        uint32_t a = stack.back();
        stack.pop_back();
        for (;;) {
            if (f.insns.count(a) != 0) {
                break;
            }
            const auto insn = decodeAt(a);
            if (!insn || isData(a)) {
                f.deadEnds.insert(a);
                break;
            }
            f.insns.insert(a);
            const uint16_t flags = insn->info().flags;
            if (!has(flags, kFlagBranch)) {
                a += 2;
                continue;
            }
            // A slot that cannot serve as one becomes a dead end; the branch stays in insns but
            // its target and fall-through are not followed.
            if (has(flags, kFlagDelayed)) {
                const uint32_t s = a + 2;
                const auto slot = decodeAt(s);
                if (!slot || has(slot->info().flags, kFlagNoDelaySlot) ||
                    has(slot->info().flags, kFlagPcLoad)) {
                    f.deadEnds.insert(s);
                    break;
                }
                f.delaySlots.insert(s);
            }
            const uint32_t next = a + (has(flags, kFlagDelayed) ? 4 : 2);
            bool stop = false;
            switch (insn->op) {
            case row::BF:
            case row::BFS:
            case row::BT:
            case row::BTS: {
                const uint32_t t = insn->target(a);
                f.labels.insert(t);
                stack.push_back(t);
                break;
            }
            case row::BRA: {
                const uint32_t t = insn->target(a);
                // A BRA to another registered entry is a tail call, not followed; a BRA to this
                // function's own entry stays a label.
                if (t != f.entry && discovered.count(t) != 0) {
                    f.tailCalls.insert(a);
                } else {
                    f.labels.insert(t);
                    stack.push_back(t);
                }
                stop = true;
                break;
            }
            case row::BSR:
                break; // the generator reads the call again
            case row::BSRF:
            case row::JSR:
                pending.emplace_back(a, *insn);
                break;
            case row::BRAF:
            case row::JMP:
                // A branch with a recognised table spreads to all its targets; otherwise it waits
                // in pending. Either way nothing falls through.
                if (const auto it = result.jumpTables.find(a); it != result.jumpTables.end()) {
                    for (uint32_t t : it->second.targets) {
                        f.labels.insert(t);
                        stack.push_back(t);
                    }
                } else {
                    pending.emplace_back(a, *insn);
                }
                stop = true;
                break;
            default: // RTS, RTE
                stop = true;
                break;
            }
            if (stop) {
                break;
            }
            a = next;
        }
    }
}

// The label a BRAF or JMP reaches inside its own function, as a BRA would: its constant
// is code that phase 1 traced and no other function's entry.
std::optional<uint32_t> Analyzer::farTarget(const Function& f, uint32_t address,
                                            const Insn& insn) const {
    // BRAF adds the constant to its address plus 4, JMP uses it directly: with R1 = 0x200, a BRAF
    // at 0x10F0 reaches 0x12F4. Tracking stops at f's labels.
    if (insn.op != row::BRAF && insn.op != row::JMP) {
        return std::nullopt;
    }
    const auto v = trackConstant(address, insn.n, &f.labels);
    if (!v) {
        return std::nullopt;
    }
    const uint32_t x = image->resolve(insn.op == row::BRAF ? *v + address + 4 : *v);
    if (x == 0 || !isCode(x) || (x != f.entry && discovered.count(x) != 0)) {
        return std::nullopt;
    }
    return x;
}

void Analyzer::buildFunction(uint32_t entry, Origin origin) {
    Function f;
    f.entry = entry;
    f.origin = origin;
    std::vector<uint32_t> stack{entry};
    std::vector<std::pair<uint32_t, Insn>> pending;
    walkFunction(f, stack, pending);
    // A far branch's target joins the function; its code may hold further far branches.
    for (size_t done = 0; done < pending.size();) {
        const auto [a, insn] = pending[done++];
        // Pending is indexed and its element copied because walkFunction appends to it; a new
        // label is required, so each far target is walked once and the loop ends.
        if (const auto x = farTarget(f, a, insn); x && f.labels.insert(*x).second) {
            stack.push_back(*x);
            walkFunction(f, stack, pending);
        }
    }
    for (const auto& [a, insn] : pending) {
        // With the label set now complete, each pending branch is checked again; a far target the
        // walk covered becomes a far branch, the rest are resolved as calls or jumps.
        if (const auto x = farTarget(f, a, insn); x && f.insns.count(*x) != 0) {
            f.farBranches[a] = *x;
            continue;
        }
        const auto v = trackConstant(a, insn.n, &f.labels);
        uint32_t x = 0;
        if (v) {
            const bool relative = insn.op == row::BRAF || insn.op == row::BSRF;
            x = image->resolve(relative ? *v + a + 4 : *v);
        }
        // Only a registered entry counts as resolved; a JMP so resolved is also a tail call, and
        // everything else goes to dispatch.
        if (x != 0 && discovered.count(x) != 0) {
            f.resolved[a] = x;
            if (insn.op == row::JMP) {
                f.tailCalls.insert(a);
            }
        } else {
            f.dispatch.insert(a);
        }
    }
    result.functions.emplace(entry, std::move(f));
}

// Counts every phase 1 halfword that no function's instructions or delay slots cover, stepping
// through phase1 and covered side by side.
void Analyzer::checkOrphans() {
    std::set<uint32_t> covered;
    for (const auto& [entry, f] : result.functions) {
        covered.insert(f.insns.begin(), f.insns.end());
        covered.insert(f.delaySlots.begin(), f.delaySlots.end());
    }
    const auto orphaned = [&](uint32_t a) { return phase1.count(a) != 0 && covered.count(a) == 0; };
    uint64_t count = 0;
    auto c = covered.begin();
    for (uint32_t h : phase1) {
        while (c != covered.end() && *c < h) {
            ++c;
        }
        if (c != covered.end() && *c == h) {
            continue;
        }
        // Every orphan is counted, only the first kOrphanWarnings described: 25 orphans give 20
        // warnings and stats.orphans 25.
        if (count++ >= kOrphanWarnings) {
            continue;
        }
        uint32_t s = h;
        // Walks back to the first halfword of the contiguous orphaned run, so the warning names
        // that start and, when known, the branch that first reached it.
        while (s >= 2 && orphaned(s - 2)) {
            s -= 2;
        }
        std::string text =
            "codigo orfao (fase 1 sem funcao) em " + hex8(h) + ", trecho desde " + hex8(s);
        if (const auto it = reachedFrom.find(s); it != reachedFrom.end()) {
            text += ", alcancado a partir de " + hex8(it->second);
        }
        warn(std::move(text));
    }
    result.stats.orphans = count;
}

} // namespace vk::recomp
