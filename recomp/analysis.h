// The analysis of the boot executable: which SH-4 code exists, how it splits into
// functions, and where indirect control flow goes.
//
// Phase 1 (analysis_discovery.cpp) traces everything reachable from the entry point and
// the configured functions, then searches in repeated passes for entries that nothing
// visibly calls: values in literal pools, pointers in data, runs of code pointers and,
// when asked, stack-frame prologues. A candidate is accepted only after plausibility
// tests and a trial trace, so literal pools and tables are not mistaken for code.
// Phase 2 (analysis_building.cpp) builds each found function's record with the jump
// tables phase 1 recognised, resolves register branches through constant tracking and
// reports code that phase 1 reached but no function covers.
//
// Everything is ordered by address and every step runs in a fixed order, so one image
// and one configuration always give the same functions, warnings and reports. Odd
// input never makes the analysis fail: it ends in dead ends, warnings, unresolved
// branches or missing functions.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "recomp/config.h"
#include "recomp/image.h"
#include "recomp/opcode.h"

namespace vk::recomp {

// How a function entry was first registered. The enumerator names are the texts of
// the reports.
enum class Origin : uint8_t {
    entry = 0,         // the configured entry point
    call = 1,          // a call or computed jump met while tracing
    pointer = 2,       // a 32-bit literal-pool value
    config = 3,        // the configuration's function list
    data_pointer = 4,  // a 32-bit word in data
    pointer_table = 5, // a run of code pointers
    prologue = 6,      // the prologue scan
};

// "entry", "call", ... "prologue".
const char* origin_name(Origin origin);

// One found function. Phase 2 fills everything but `entry` and `origin`.
struct Function {
    uint32_t entry = 0; // canonical
    Origin origin = Origin::call;
    std::set<uint32_t> insns;      // instruction addresses, delay slots excluded
    std::set<uint32_t> delaySlots; // slots of the function's delayed branches
    std::set<uint32_t> labels;     // addresses inside it that branches jump to
    // BRAF, BSRF, JMP or JSR address -> entry of the known function it reaches.
    std::map<uint32_t, uint32_t> resolved;
    // BRAF or JMP address -> the label of this function its constant reaches: the
    // compiler's branch to a label too far for BRA.
    std::map<uint32_t, uint32_t> farBranches;
    std::set<uint32_t> tailCalls; // BRA and JMP leaving for another function's entry
    std::set<uint32_t> deadEnds;  // where tracing met data, an invalid word or a bad slot
    std::set<uint32_t> dispatch;  // register branches and calls left to run time
};

// One recognised jump table behind a BRAF or JMP.
struct JumpTable {
    uint32_t insn = 0;             // the BRAF or JMP
    uint32_t table = 0;            // first entry
    uint32_t entrySize = 0;        // 2: BRAF offsets; 4: JMP addresses or BRA/NOP stubs
    bool bounded = false;          // the number of cases was known
    std::vector<uint32_t> targets; // in table order, duplicates kept
};

struct AnalysisStats {
    uint64_t functions = 0;
    // Functions by origin; the entry function counts in none of them.
    uint64_t call = 0;
    uint64_t pointer = 0;
    uint64_t dataPointer = 0;
    uint64_t config = 0;
    uint64_t pointerTable = 0;
    uint64_t prologue = 0;
    uint64_t emitted = 0; // insns + delay slots over all functions, shared ones repeated
    uint64_t unique = 0;  // size of `reached`
    uint64_t tables = 0;
    uint64_t heuristicTables = 0; // tables without a known bound
    uint64_t resolved = 0;        // register branches and calls: to functions and far branches
    uint64_t viaDispatch = 0;
    uint64_t deadEnds = 0;
    uint64_t dataWordCount = 0;
    uint64_t orphans = 0; // reached addresses no function covers
};

// Halfword addresses known to be data. The configured data ranges are kept as ranges
// (a range may span megabytes; one entry per halfword would cost gigabytes), the
// literals and table entries the analysis meets one by one as single words.
class DataWords {
  public:
    // Every even address in [first, end) is data; `first` must be even.
    void addRange(uint32_t first, uint64_t end);
    // One halfword; false when it was data already.
    bool insert(uint32_t address);
    // 1 when the halfword is data, else 0.
    size_t count(uint32_t address) const;
    // The number of data halfwords.
    uint64_t size() const;
    // first -> end (exclusive), ascending, neither overlapping nor touching.
    const std::map<uint32_t, uint64_t>& ranges() const { return ranges_; }
    // The single words, none of them inside a range.
    const std::set<uint32_t>& words() const { return words_; }

  private:
    bool inRange(uint32_t address) const;

    std::map<uint32_t, uint64_t> ranges_;
    std::set<uint32_t> words_;
};

struct AnalysisResult {
    std::map<uint32_t, Function> functions;   // by entry
    std::map<uint32_t, JumpTable> jumpTables; // by BRAF/JMP address
    // Halfwords known to be data: configured ranges, literal pools, table entries.
    DataWords dataWords;
    std::set<uint32_t> reached;        // traced as code in phase 1, delay slots included
    std::vector<std::string> warnings; // at most kMaxWarnings, in order of arising
    // Addresses that look like prologues but were not registered.
    std::vector<uint32_t> prologueCandidates;
    AnalysisStats stats;
};

inline constexpr size_t kMaxWarnings = 2000;

// Runs the whole analysis. With a cancel flag that becomes set it throws
// RecompCancelled (recomp/cancel.h) between passes or between functions.
AnalysisResult analyze(const Image& image, const AnalysisOptions& options,
                       const std::atomic<bool>* cancel = nullptr);

// A push through R15 (the stack pointer) or a negative ADD_IMM to it.
bool is_frame_setup(const Insn& insn);

// The analysis state of one `analyze` call.
class Analyzer {
  public:
    Analyzer(const Image& image, const AnalysisOptions& options,
             const std::atomic<bool>* cancel = nullptr);

    AnalysisResult run();

    // Phase 1 (function discovery).
    void traceReachable();
    // True only when the address became a new entry: a pass that counts anything else
    // as found would never end.
    bool addFunction(uint32_t address, Origin origin, uint32_t source);
    std::optional<Insn> decodeAt(uint32_t address) const;
    bool followsUnconditionalJump(uint32_t x) const;
    bool hasPrologue(uint32_t a) const;
    bool looksLikeFunctionStart(uint32_t a) const;
    bool isLinearRun(uint32_t a, uint32_t minimum, bool allowedPrivileged) const;
    bool validateBody(uint32_t a);
    uint64_t scanPointerTables();

    // Jump tables, constant tracking and function building.
    std::optional<JumpTable> recogniseJumpTable(uint32_t address, const Insn& insn);
    std::optional<JumpTable> readJumpTable(uint32_t insn, uint32_t table, uint32_t entrySize,
                                           uint32_t count, bool near);
    std::optional<JumpTable> readStubTable(uint32_t insn, uint32_t count);
    std::optional<JumpTable> findJmpTable(uint32_t address, const Insn& insn);
    uint32_t findTableBound(uint32_t x) const;
    std::optional<uint32_t> trackConstant(uint32_t address, unsigned reg,
                                          const std::set<uint32_t>* labels) const;
    void buildFunction(uint32_t entry, Origin origin);
    void checkOrphans();
    void warn(std::string text);

    const Image* image;
    const AnalysisOptions* options;
    AnalysisResult result;
    std::map<uint32_t, Origin> discovered;    // every registered entry, canonical
    std::vector<uint32_t> worklist;           // registered, not yet traced; taken from the back
    std::set<uint32_t> phase1;                // traced as code
    std::set<uint32_t> poolCandidates;        // values of reached MOVL_PC literals
    std::set<uint32_t> outside;               // call targets outside the image, warned once
    std::map<uint32_t, uint32_t> reachedFrom; // branch target -> first branch reaching it
    const std::atomic<bool>* cancel;          // may be null

  private:
    // The sets that the candidate tests consult at every address mirror themselves in
    // bitmaps over the main image, so that a pass over a megabyte of code stays cheap.
    void markCode(uint32_t address);
    void markData(uint32_t address);
    bool isCode(uint32_t address) const;
    bool isData(uint32_t address) const;
    bool bitmapIndex(uint32_t address, size_t& index) const;

    uint32_t read32(uint32_t address) const;
    bool plausible(uint32_t address) const;
    bool plausibleRow(const Insn& insn) const;
    void markPoolLoad(uint32_t address, const Insn& insn);
    void markDataRanges();
    void markDataRange(uint64_t first, uint64_t end);
    void discoveryPass(uint64_t& count);
    bool acceptDataCandidate(uint32_t x);
    void collectPrologueCandidates();
    void fillStats();
    void walkFunction(Function& f, std::vector<uint32_t>& stack,
                      std::vector<std::pair<uint32_t, Insn>>& pending) const;
    std::optional<uint32_t> farTarget(const Function& f, uint32_t address, const Insn& insn) const;
    std::optional<uint32_t> trackFrom(uint32_t q, unsigned reg, unsigned budget,
                                      const std::set<uint32_t>* labels,
                                      std::map<uint64_t, std::optional<uint32_t>>& memo) const;

    std::vector<bool> codeBits_;
    std::vector<bool> dataBits_;
    std::unordered_set<uint32_t> visited_; // validateBody's trial trace, reused
};

} // namespace vk::recomp
