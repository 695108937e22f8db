// Phase 1 of the analysis: tracing from the known entries and the discovery passes
// that find entries nothing visibly calls. See analysis.h.
#include "recomp/analysis.h"

#include <algorithm>
#include <utility>

#include "recomp/cancel.h"
#include "recomp/primitives.h"

namespace vk::recomp {
namespace {

// BRA, BRAF, JMP, RTS, RTE: delayed, neither conditional nor a call.
bool is_unconditional_jump(const Insn& insn) {
    const uint16_t f = insn.info().flags;
    return has(f, kFlagDelayed) && !has(f, kFlagConditional) && !has(f, kFlagCall);
}

// The end of a straight run: any branch that does not fall through by condition, so
// calls end it too.
bool ends_straight_run(const Insn& insn) {
    const uint16_t f = insn.info().flags;
    return has(f, kFlagBranch) && !has(f, kFlagConditional);
}

// Privileged rows that ordinary game code uses around its interrupt handling.
bool is_allowed_privileged(uint16_t op) {
    switch (op) {
    case row::LDC_SR:
    case row::LDC_SSR:
    case row::LDC_SPC:
    case row::LDCL_SSR:
    case row::LDCL_SPC:
    case row::STC_SR:
    case row::STC_SSR:
    case row::STC_SPC:
    case row::STCL_SSR:
    case row::STCL_SPC:
        return true;
    default:
        return false;
    }
}

bool is_privileged(const Insn& insn) {
    return has(insn.info().flags, kFlagPrivileged);
}

} // namespace

const char* origin_name(Origin origin) {
    switch (origin) {
    case Origin::entry:
        return "entry";
    case Origin::call:
        return "call";
    case Origin::pointer:
        return "pointer";
    case Origin::config:
        return "config";
    case Origin::data_pointer:
        return "data_pointer";
    case Origin::pointer_table:
        return "pointer_table";
    case Origin::prologue:
        return "prologue";
    }
    return "call";
}

bool is_frame_setup(const Insn& insn) {
    switch (insn.op) {
    case row::MOVL_PREDEC:
    case row::STSL_MACH:
    case row::STSL_MACL:
    case row::STSL_PR:
    case row::FMOVS_PREDEC:
        return insn.n == 15;
    case row::ADD_IMM:
        return insn.n == 15 && insn.imm < 0;
    default:
        return false;
    }
}

// Keeps ranges_ as disjoint half-open runs, each keyed by its start and mapping to its end. An
// empty or inverted input is ignored.
void DataWords::addRange(uint32_t first, uint64_t end) {
    if (first >= end) {
        return;
    }
    uint64_t from = first;
    // Runs that overlap or touch the new one merge into it.
    auto it = ranges_.upper_bound(first);
    // upper_bound finds the first run that starts after first. The run before it merges if its end
    // reaches first. For example, with {0x100→0x110}, adding [0x110,0x120) leaves the single run
    // {0x100→0x120}.
    if (it != ranges_.begin() && std::prev(it)->second >= from) {
        --it;
        from = it->first;
        end = std::max(end, it->second);
        it = ranges_.erase(it);
    }
    // Each later run that starts at or before the new end is swallowed, and end grows if that run
    // reaches further.
    while (it != ranges_.end() && it->first <= end) {
        end = std::max(end, it->second);
        it = ranges_.erase(it);
    }
    ranges_.emplace(static_cast<uint32_t>(from), end);
    // Single words the range now holds would be counted twice.
    for (auto w = words_.lower_bound(static_cast<uint32_t>(from)); w != words_.end() && *w < end;) {
        // Odd single words stay, because inRange never covers an odd address, so the range does
        // not count them.
        w = (*w & 1) == 0 ? words_.erase(w) : std::next(w);
    }
}

// Only even addresses are covered, since ranges hold halfwords. The run with the greatest start at
// or below address covers it when address is below that run's end.
bool DataWords::inRange(uint32_t address) const {
    if ((address & 1) != 0) {
        return false;
    }
    auto it = ranges_.upper_bound(address);
    return it != ranges_.begin() && address < std::prev(it)->second;
}

// Returns true only for a new word outside every range. This lets markData set a bitmap bit just
// once per word.
bool DataWords::insert(uint32_t address) {
    return !inRange(address) && words_.insert(address).second;
}

size_t DataWords::count(uint32_t address) const {
    return inRange(address) || words_.count(address) != 0 ? 1 : 0;
}

// Counts halfwords. A run [first,end) with an even first holds (end-first+1)/2 even addresses; for
// example, [0x100,0x105) holds 0x100, 0x102 and 0x104, giving (5+1)/2 = 3. The single words are
// disjoint from the ranges, because addRange removes the even ones it covers and insert refuses
// covered ones.
uint64_t DataWords::size() const {
    uint64_t n = words_.size();
    for (const auto& [first, end] : ranges_) {
        n += (end - first + 1) / 2;
    }
    return n;
}

// Builds a one-use Analyzer. run moves the result out, so the analyzer is not reused.
AnalysisResult analyze(const Image& image, const AnalysisOptions& options,
                       const std::atomic<bool>* cancel) {
    Analyzer analyzer(image, options, cancel);
    return analyzer.run();
}

// Both bitmaps hold one bit per halfword of the main image. Addresses outside it, such as
// relocated regions, fall back to the sets in isCode and isData.
Analyzer::Analyzer(const Image& img, const AnalysisOptions& opts, const std::atomic<bool>* flag)
    : image(&img), options(&opts), cancel(flag), codeBits_(img.bytes.size() / 2),
      dataBits_(img.bytes.size() / 2) {}

// Maps an even address inside the main image to its halfword index. An address below base, an odd
// offset or an offset past the end returns false.
bool Analyzer::bitmapIndex(uint32_t address, size_t& index) const {
    if (address < image->base) {
        return false;
    }
    const uint64_t offset = uint64_t(address) - image->base;
    if ((offset & 1) != 0 || offset / 2 >= codeBits_.size()) {
        return false;
    }
    index = static_cast<size_t>(offset / 2);
    return true;
}

// phase1 holds every traced address. The bitmap only mirrors it for fast lookup, and is set the
// first time an address is seen.
void Analyzer::markCode(uint32_t address) {
    if (phase1.insert(address).second) {
        size_t i = 0;
        if (bitmapIndex(address, i)) {
            codeBits_[i] = true;
        }
    }
}

// insert refuses words already inside a range, and markDataRange has already set the bits for
// those.
void Analyzer::markData(uint32_t address) {
    if (result.dataWords.insert(address)) {
        size_t i = 0;
        if (bitmapIndex(address, i)) {
            dataBits_[i] = true;
        }
    }
}

bool Analyzer::isCode(uint32_t address) const {
    size_t i = 0;
    return bitmapIndex(address, i) ? bool(codeBits_[i]) : phase1.count(address) != 0;
}

bool Analyzer::isData(uint32_t address) const {
    size_t i = 0;
    return bitmapIndex(address, i) ? bool(dataBits_[i]) : result.dataWords.count(address) != 0;
}

// Yields an instruction only for an even address with two bytes in the image whose word decodes to
// a valid row. Every scan relies on this to stop at the image ends and at undecodable words.
std::optional<Insn> Analyzer::decodeAt(uint32_t address) const {
    if ((address & 1) != 0 || !image->contains(address, 2)) {
        return std::nullopt;
    }
    const Insn insn = decode(image->read16(address));
    if (!insn.valid()) {
        return std::nullopt;
    }
    return insn;
}

// The halfword at address is the low half. For example, 0x1234 followed by 0x0C00 gives
// 0x0C001234.
uint32_t Analyzer::read32(uint32_t address) const {
    return uint32_t(image->read16(address)) | (uint32_t(image->read16(address + 2)) << 16);
}

bool Analyzer::plausibleRow(const Insn& insn) const {
    return !is_privileged(insn) || is_allowed_privileged(insn.op);
}

// An address is plausible when it decodes, is not known data, and is not a privileged row outside
// the allowed list.
bool Analyzer::plausible(uint32_t address) const {
    const auto insn = decodeAt(address);
    return insn && !isData(address) && plausibleRow(*insn);
}

// A configured range is clipped to the image and its relocated regions: no address
// outside them is ever decoded, so nothing there needs to be known as data.
void Analyzer::markDataRanges() {
    // Each range is clipped once against the main image and once against each relocated region.
    // Its start is first rounded down to even; for example, 0x1003 becomes 0x1002.
    for (const DataRange& range : options->dataRanges) {
        const uint64_t first = range.start & ~1u;
        markDataRange(std::max<uint64_t>(first, image->base),
                      std::min<uint64_t>(range.end, uint64_t(image->base) + image->bytes.size()));
        for (const Relocated& r : image->relocated) {
            markDataRange(std::max<uint64_t>(first, r.dest),
                          std::min<uint64_t>(range.end, uint64_t(r.dest) + r.size));
        }
    }
}

// The halfwords of a configured range start at even addresses.
void Analyzer::markDataRange(uint64_t first, uint64_t end) {
    // Clipping to an odd region start can leave first odd, so it is rounded up; for example,
    // 0x1001 becomes 0x1002.
    first += first & 1;
    if (first >= end) {
        return;
    }
    result.dataWords.addRange(static_cast<uint32_t>(first), end);
    // The bits are set directly rather than through markData, because addRange already holds these
    // words and DataWords::insert would refuse them.
    for (uint64_t a = first; a < end; a += 2) {
        size_t i = 0;
        if (!bitmapIndex(static_cast<uint32_t>(a), i)) {
            break; // the bitmap covers the main image only
        }
        dataBits_[i] = true;
    }
}

// The order matters. Configured data is marked before any tracing, so no configured data word is
// decoded as code. Next the entries are traced, then discovery passes run until one adds nothing.
// After that the prologue candidates are only listed, and finally each discovered entry is built.
AnalysisResult Analyzer::run() {
    markDataRanges();
    addFunction(options->entry, Origin::entry, 0);
    for (uint32_t address : options->functions) {
        addFunction(address, Origin::config, 0);
    }
    traceReachable();

    // Tracing after each pass can mark new data and pool values, which changes what the next pass
    // accepts.
    for (;;) {
        throw_if_cancelled(cancel);
        uint64_t count = 0;
        discoveryPass(count);
        if (count == 0) {
            break;
        }
        traceReachable();
    }

    // This runs after discovery, so the candidates exclude everything traced or discovered.
    collectPrologueCandidates();
    for (const auto& [entry, origin] : discovered) {
        throw_if_cancelled(cancel);
        buildFunction(entry, origin);
    }
    // reached is filled before fillStats, which reads its size as the unique count.
    result.reached = phase1;
    checkOrphans();
    fillStats();
    return std::move(result);
}

// Marks the literal of a PC-relative load as data and remembers 32-bit pool values,
// which may be addresses of functions nothing calls directly.
void Analyzer::markPoolLoad(uint32_t address, const Insn& insn) {
    if (insn.op == row::MOVW_PC) {
        const uint32_t t = insn.target(address);
        if (image->contains(t, 2)) {
            markData(t);
        }
    } else if (insn.op == row::MOVL_PC) {
        const uint32_t t = insn.target(address);
        if (image->contains(t, 4)) {
            markData(t);
            markData(t + 2);
            // Literals in relocated regions are still marked as data, but never become pool
            // candidates.
            if (image->inMain(t, 4)) {
                poolCandidates.insert(read32(t));
            }
        }
    }
}

// Drains worklist, the entries queued by addFunction. Each entry is walked as straight runs.
// Conditional targets, BRA targets and jump-table targets go on the local stack and are walked in
// the same drain. Calls queue new entries through addFunction.
void Analyzer::traceReachable() {
    std::vector<uint32_t> stack;
    const auto reach = [&](uint32_t target, uint32_t from) {
        reachedFrom.emplace(target, from);
        stack.push_back(target);
    };
    while (!worklist.empty()) {
        throw_if_cancelled(cancel);
        stack.assign(1, worklist.back());
        worklist.pop_back();
        while (!stack.empty()) {
            uint32_t a = stack.back();
            stack.pop_back();
            for (;;) {
                // Stopping on known code traces each instruction once and ends a run that branches
                // into earlier code. Stopping on data keeps pool literals from being decoded.
                if (isCode(a) || isData(a)) {
                    break;
                }
                const auto insn = decodeAt(a);
                if (!insn) {
                    break;
                }
                markCode(a);
                markPoolLoad(a, *insn);
                const uint16_t flags = insn->info().flags;
                if (!has(flags, kFlagBranch)) {
                    a += 2;
                    continue;
                }
                // The delay slot belongs to the branch, so it is marked as code here. If the slot
                // is undecodable, cannot sit in a delay slot, or is a PC-relative load, the run
                // ends without following the branch's targets.
                if (has(flags, kFlagDelayed)) {
                    const uint32_t s = a + 2;
                    const auto slot = decodeAt(s);
                    if (!slot || has(slot->info().flags, kFlagNoDelaySlot)) {
                        break;
                    }
                    if (has(slot->info().flags, kFlagPcLoad)) {
                        warn("instrucao PC-relativa em delay slot em " + hex8(s) +
                             " (nao suportado)");
                        break;
                    }
                    markCode(s);
                    markPoolLoad(s, *slot);
                }
                // The fall-through of a delayed branch is past its slot. For example, BT at 0x1000
                // resumes at 0x1002, while BTS at 0x1000 resumes at 0x1004.
                const uint32_t next = a + (has(flags, kFlagDelayed) ? 4 : 2);
                bool stop = false;
                switch (insn->op) {
                case row::BF:
                case row::BFS:
                case row::BT:
                case row::BTS:
                    reach(insn->target(a), a);
                    break;
                case row::BRA:
                    reach(insn->target(a), a);
                    stop = true;
                    break;
                // The call returns, so the walk continues after the slot.
                case row::BSR:
                    addFunction(insn->target(a), Origin::call, a);
                    break;
                case row::BSRF:
                case row::JSR:
                    // When trackConstant yields register n's value, BSRF adds the address plus 4
                    // to it. For example, r1 = 0x200 at 0x1000 calls 0x1204. An untracked value
                    // leaves the call unresolved.
                    if (const auto v = trackConstant(a, insn->n, nullptr)) {
                        addFunction(insn->op == row::BSRF ? *v + a + 4 : *v, Origin::call, a);
                    }
                    break;
                case row::BRAF:
                case row::JMP:
                    // The table's targets are reached as code of the same function, and the table
                    // is recorded under the jump's address.
                    if (auto table = recogniseJumpTable(a, *insn)) {
                        for (uint32_t target : table->targets) {
                            reach(target, a);
                        }
                        result.jumpTables.emplace(a, std::move(*table));
                    } else if (const auto v = trackConstant(a, insn->n, nullptr)) {
                        const uint32_t x = insn->op == row::BRAF ? *v + a + 4 : *v;
                        const uint32_t e = image->resolve(x);
                        // A BRAF's displacement reaches code of the same function (gcc's
                        // far branch), unless that code is known as an entry already. A
                        // JMP's absolute address is gcc's tail call as often as its
                        // branch past 32 KiB: it stays an entry.
                        if (insn->op == row::BRAF && e != 0 && (e & 1) == 0 &&
                            discovered.count(e) == 0) {
                            reach(e, a);
                        } else {
                            addFunction(x, Origin::call, a);
                        }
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
}

// A resolve result of 0 is treated as outside the image. Each such address warns once, and never
// when its origin is pointer. Odd targets are rejected. The first origin recorded for an entry is
// kept. Returns true only when a new entry was queued, which is what the discovery passes count.
bool Analyzer::addFunction(uint32_t address, Origin origin, uint32_t source) {
    const uint32_t e = image->resolve(address);
    if (e == 0) {
        if (outside.insert(address).second && origin != Origin::pointer) {
            std::string text = "chamada para fora da imagem: " + hex8(address);
            if (source != 0) {
                text += " a partir de " + hex8(source);
            }
            warn(std::move(text));
        }
        return false;
    }
    if ((e & 1) != 0) {
        warn("alvo de chamada impar ignorado: " + hex8(e));
        return false;
    }
    if (!discovered.emplace(e, origin).second) {
        return false;
    }
    worklist.push_back(e);
    return true;
}

// Tries three sources and adds each registered entry to count. The first is the pool values. The
// second is every fourth word from base read as a data pointer, plus the pointer tables. The third
// is a halfword prologue scan of the main image, which runs only when the first two added nothing.
void Analyzer::discoveryPass(uint64_t& count) {
    if (options->pointerCandidates) {
        const std::set<uint32_t> values = poolCandidates;
        for (uint32_t v : values) {
            // Values from 0xE0000000 up are never candidates, both here and in the data-pointer
            // scan.
            if (v >= 0xE0000000u) {
                continue;
            }
            const uint32_t x = image->resolve(v);
            if (x == 0 || discovered.count(x) != 0) {
                continue;
            }
            if (looksLikeFunctionStart(x) && validateBody(x) &&
                addFunction(x, Origin::pointer, 0)) {
                ++count;
            }
        }
    }
    if (options->dataPointers) {
        // j is 64-bit, so the loop can stop at 0xFFFFFFFC without the address wrapping to 0.
        for (uint64_t j = image->base; j <= 0xFFFFFFFCu && image->contains(uint32_t(j), 4);
             j += 4) {
            const uint32_t at = static_cast<uint32_t>(j);
            // Traced code is skipped unless it is also marked data, so pool literals inside code
            // are still read.
            if (isCode(at) && !isData(at)) {
                continue;
            }
            const uint32_t v = read32(at);
            if (v >= 0xE0000000u) {
                continue;
            }
            const uint32_t x = image->resolve(v);
            if (x == 0 || discovered.count(x) != 0 || !followsUnconditionalJump(x)) {
                continue;
            }
            if (acceptDataCandidate(x) && addFunction(x, Origin::data_pointer, 0)) {
                ++count;
            }
        }
        count += scanPointerTables();
    }
    if (count != 0 || !options->prologueScan) {
        return;
    }
    for (uint64_t j = image->base; j <= 0xFFFFFFFEu && image->inMain(uint32_t(j), 2); j += 2) {
        const uint32_t at = static_cast<uint32_t>(j);
        if (isCode(at) || isData(at) || discovered.count(at) != 0) {
            continue;
        }
        if (followsUnconditionalJump(at) && hasPrologue(at) && validateBody(at) &&
            addFunction(at, Origin::prologue, 0)) {
            ++count;
        }
    }
}

// The tests a pointer found in data must pass beyond `followsUnconditionalJump`.
bool Analyzer::acceptDataCandidate(uint32_t x) {
    return (looksLikeFunctionStart(x) || isLinearRun(x, 2, true)) && validateBody(x);
}

// Accepts x when the words before it close a function. That holds if x-2 is data or undecodable,
// or if x-2 is a NOP with an unconditional jump at x-6 or data at x-4. It also holds if x-4 is an
// unconditional jump whose slot is x-2. For example, JMP at 0x1000, slot at 0x1002 and NOP at
// 0x1004 accept 0x1006.
bool Analyzer::followsUnconditionalJump(uint32_t x) const {
    if (x < 4 || !image->contains(x - 4, 4)) {
        return false;
    }
    if (isData(x - 2) || !decodeAt(x - 2)) {
        return true;
    }
    if (image->read16(x - 2) == 0x0009 && x >= 6) {
        // The jump, its slot, then one NOP that aligns the next function.
        const auto before = decodeAt(x - 6);
        if ((before && is_unconditional_jump(*before)) || isData(x - 4)) {
            return true;
        }
    }
    const auto jump = decodeAt(x - 4);
    return jump && is_unconditional_jump(*jump);
}

// Looks at no more than four instructions from a. Returns true at the first frame setup. Returns
// false if a branch, a privileged row, data or an undecodable word comes before one.
bool Analyzer::hasPrologue(uint32_t a) const {
    if ((a & 1) != 0) {
        return false;
    }
    for (uint32_t k = 0; k < 4; ++k) {
        const uint32_t at = a + 2 * k;
        const auto insn = decodeAt(at);
        if (!insn || isData(at)) {
            return false;
        }
        if (is_frame_setup(*insn)) {
            return true;
        }
        if (has(insn->info().flags, kFlagBranch) || is_privileged(*insn)) {
            return false;
        }
    }
    return false;
}

// Only addresses within the span of traced code qualify. The first loop notes whether a frame
// setup appears within four instructions, before any branch.
bool Analyzer::looksLikeFunctionStart(uint32_t a) const {
    if (phase1.empty() || a < *phase1.begin() || a > *phase1.rbegin() || isData(a) ||
        !decodeAt(a)) {
        return false;
    }
    bool frame = false;
    for (uint32_t k = 0; k < 4; ++k) {
        const auto insn = decodeAt(a + 2 * k);
        if (!insn || has(insn->info().flags, kFlagBranch)) {
            break;
        }
        if (is_frame_setup(*insn)) {
            frame = true;
            break;
        }
    }
    // Walks up to 1024 halfwords to the first branch that does not fall through by condition;
    // calls count as such a branch. That branch needs a valid, non-data slot. With a frame,
    // reaching it is enough.
    for (uint32_t j = 0; j < 1024; ++j) {
        const uint32_t at = a + 2 * j;
        const auto insn = decodeAt(at);
        if (!insn || isData(at)) {
            return false;
        }
        // Without a frame, even the allowed privileged rows reject the candidate.
        if (is_privileged(*insn) && !(frame && is_allowed_privileged(insn->op))) {
            return false;
        }
        if (!ends_straight_run(*insn)) {
            continue;
        }
        const auto slot = decodeAt(at + 2);
        if (!slot || has(slot->info().flags, kFlagNoDelaySlot) || isData(at + 2)) {
            return false;
        }
        if (frame) {
            return true;
        }
        // Within the first four instructions, a BRA counts when its target is traced code or
        // starts a run of at least eight instructions before its end.
        if (j < 4 && insn->op == row::BRA) {
            const uint32_t t = insn->target(at);
            return isCode(t) || isLinearRun(t, 8, false);
        }
        // An early JMP counts only when its tracked target resolves to traced code or to an entry
        // already discovered.
        if (j < 4 && insn->op == row::JMP) {
            const auto v = trackConstant(at, insn->n, nullptr);
            if (!v) {
                return false;
            }
            const uint32_t x = image->resolve(*v);
            return x != 0 && (isCode(x) || discovered.count(x) != 0);
        }
        // A short leaf function.
        return insn->op == row::RTS && j <= 23 && (j != 0 || slot->op == row::NOP);
    }
    return false;
}

// True when, from a, valid non-data instructions reach a branch that does not fall through by
// condition, at an index of at least minimum, with a valid slot. For example, minimum 2 needs two
// instructions before that branch. Runs longer than 1024 fail.
bool Analyzer::isLinearRun(uint32_t a, uint32_t minimum, bool allowedPrivileged) const {
    for (uint32_t count = 0; count < 1024; ++count) {
        const uint32_t at = a + 2 * count;
        const auto insn = decodeAt(at);
        if (!insn || isData(at)) {
            return false;
        }
        if (is_privileged(*insn) && !(allowedPrivileged && is_allowed_privileged(insn->op))) {
            return false;
        }
        if (!ends_straight_run(*insn)) {
            continue;
        }
        const auto slot = decodeAt(at + 2);
        return slot && !has(slot->info().flags, kFlagNoDelaySlot) && !isData(at + 2) &&
               count >= minimum;
    }
    return false;
}

// Follows the candidate's control flow as traceReachable does, but marks nothing. Every reached
// instruction and delay slot must be plausible, and so must each BSR target. visited_ is cleared
// on each call. More than 8192 distinct instructions counts as success.
bool Analyzer::validateBody(uint32_t a) {
    visited_.clear();
    std::vector<uint32_t> stack{a};
    while (!stack.empty()) {
        uint32_t i = stack.back();
        stack.pop_back();
        for (;;) {
            if (!visited_.insert(i).second) {
                break;
            }
            if (visited_.size() > 8192) {
                return true;
            }
            if (!plausible(i)) {
                return false;
            }
            // This cannot fail, since plausible(i) has just decoded the same address.
            const Insn insn = *decodeAt(i);
            const uint16_t flags = insn.info().flags;
            if (!has(flags, kFlagBranch)) {
                i += 2;
                continue;
            }
            if (has(flags, kFlagDelayed)) {
                const auto slot = decodeAt(i + 2);
                if (!slot || !plausible(i + 2) || has(slot->info().flags, kFlagNoDelaySlot)) {
                    return false;
                }
            }
            const uint32_t next = i + (has(flags, kFlagDelayed) ? 4 : 2);
            bool stop = false;
            switch (insn.op) {
            case row::BF:
            case row::BFS:
            case row::BT:
            case row::BTS:
                stack.push_back(insn.target(i));
                break;
            case row::BRA:
                stack.push_back(insn.target(i));
                stop = true;
                break;
            case row::BSR:
                if (!plausible(insn.target(i))) {
                    return false;
                }
                break;
            case row::BSRF:
            case row::JSR:
                break;
            // Indirect jumps and returns end a path; the targets of indirect calls are not
            // checked.
            default: // BRAF, JMP, RTS, RTE
                stop = true;
                break;
            }
            if (stop) {
                break;
            }
            i = next;
        }
    }
    return true;
}

// Finds runs of consecutive words, each resolving to an even in-image address outside traced code.
// A run of at least three, with at least two entries already known, is taken as a table. Its other
// values then face the same tests as data pointers. For example, [known, known, X] tries X, while
// [known, X, Y] is skipped.
uint64_t Analyzer::scanPointerTables() {
    uint64_t registered = 0;
    // A word that may be a code pointer: not traced code, and its canonical value an
    // even address with an instruction's room in the image.
    const auto pointerAt = [&](uint32_t j) -> std::optional<uint32_t> {
        if (isCode(j) && !isData(j)) {
            return std::nullopt;
        }
        const uint32_t v = image->resolve(read32(j));
        if (v == 0 || (v & 1) != 0 || !image->contains(v, 2)) {
            return std::nullopt;
        }
        return v;
    };
    uint64_t j = image->base;
    while (j <= 0xFFFFFFFCu && image->contains(uint32_t(j), 4)) {
        if (!pointerAt(uint32_t(j))) {
            j += 4;
            continue;
        }
        std::vector<uint32_t> run;
        size_t known = 0;
        while (j <= 0xFFFFFFFCu && image->contains(uint32_t(j), 4)) {
            const auto v = pointerAt(uint32_t(j));
            if (!v) {
                break;
            }
            run.push_back(*v);
            // A known entry listed twice counts twice, so a table that repeats one known entry
            // still qualifies.
            known += discovered.count(*v);
            j += 4;
        }
        if (run.size() < 3 || known < 2) {
            continue;
        }
        for (uint32_t v : run) {
            if (discovered.count(v) != 0 || isData(v) || !followsUnconditionalJump(v)) {
                continue;
            }
            if (acceptDataCandidate(v) && addFunction(v, Origin::pointer_table, 0)) {
                ++registered;
            }
        }
    }
    return registered;
}

// Uses the same halfword scan as the prologue pass, whatever options->prologueScan says. Matches
// are only listed in result.prologueCandidates and are never registered or traced.
void Analyzer::collectPrologueCandidates() {
    for (uint64_t j = image->base; j <= 0xFFFFFFFEu && image->inMain(uint32_t(j), 2); j += 2) {
        const uint32_t at = static_cast<uint32_t>(j);
        if (isCode(at) || isData(at) || discovered.count(at) != 0) {
            continue;
        }
        if (followsUnconditionalJump(at) && hasPrologue(at) && validateBody(at)) {
            result.prologueCandidates.push_back(at);
        }
    }
}

// Entry-origin functions count only toward functions, not toward any per-origin field. emitted
// adds each function's instructions and delay slots, so code shared by several functions counts
// once per function, unlike unique.
void Analyzer::fillStats() {
    AnalysisStats& s = result.stats;
    s.functions = result.functions.size();
    for (const auto& [entry, f] : result.functions) {
        switch (f.origin) {
        case Origin::entry:
            break;
        case Origin::call:
            ++s.call;
            break;
        case Origin::pointer:
            ++s.pointer;
            break;
        case Origin::config:
            ++s.config;
            break;
        case Origin::data_pointer:
            ++s.dataPointer;
            break;
        case Origin::pointer_table:
            ++s.pointerTable;
            break;
        case Origin::prologue:
            ++s.prologue;
            break;
        }
        s.emitted += f.insns.size() + f.delaySlots.size();
        s.resolved += f.resolved.size() + f.farBranches.size();
        s.viaDispatch += f.dispatch.size();
        s.deadEnds += f.deadEnds.size();
    }
    s.unique = result.reached.size();
    s.tables = result.jumpTables.size();
    for (const auto& [insn, table] : result.jumpTables) {
        // A table without a bound is counted as heuristic.
        if (!table.bounded) {
            ++s.heuristicTables;
        }
    }
    s.dataWordCount = result.dataWords.size();
}

} // namespace vk::recomp
