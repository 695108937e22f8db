// The analysis on real SH-4 programs (tests/recomp/data, rebuilt by its `rebuild`
// script): the ELF symbol table, kept as NAME.nm, is the truth for function entries;
// the configuration that sh4cfg derived from the ELF describes gcc's switch tables.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "recomp/analysis.h"
#include "recomp/analysis_report.h"
#include "recomp/config.h"
#include "recomp/image.h"
#include "tests/support/temp_dir.h"

namespace vk::recomp {
namespace {

const std::filesystem::path kData = VK_RECOMP_DATA;

struct Fixture {
    RecompConfig config;
    Image image;
    std::map<std::string, uint32_t> functions; // text symbols that are function entries
    std::map<std::string, uint32_t> marks;     // at_ labels: instructions named for tests
};

Fixture load(const std::string& name, const std::string& config = "") {
    Fixture f;
    f.config = load_recomp_config(kData / ((config.empty() ? name : config) + ".toml"));
    f.image.base = f.config.base;
    const std::string bin = test::read_file(kData / (name + ".bin"));
    f.image.bytes.assign(bin.begin(), bin.end());
    std::istringstream nm(test::read_file(kData / (name + ".nm")));
    std::string line;
    while (std::getline(nm, line)) {
        std::istringstream fields(line);
        std::string address, type, symbol;
        if (!(fields >> address >> type >> symbol) || (type != "T" && type != "t")) {
            continue;
        }
        const uint32_t a = static_cast<uint32_t>(std::stoul(address, nullptr, 16));
        (symbol.rfind("at_", 0) == 0 ? f.marks : f.functions)[symbol] = a;
    }
    return f;
}

// The function symbol whose code holds the address (the nearest one at or below it).
std::string owner(const Fixture& f, uint32_t address) {
    std::string best;
    uint32_t at = 0;
    for (const auto& [name, entry] : f.functions) {
        if (entry <= address && entry >= at) {
            at = entry;
            best = name;
        }
    }
    return best;
}

bool is_code(const AnalysisResult& r, uint32_t a) {
    for (const auto& [entry, fn] : r.functions) {
        if (fn.insns.count(a) != 0 || fn.delaySlots.count(a) != 0) {
            return true;
        }
    }
    return false;
}

// No literal, jump-table entry or configured data word is ever traced as code.
void expect_no_data_as_code(const Image& image, const AnalysisResult& r) {
    for (const auto& [entry, fn] : r.functions) {
        std::set<uint32_t> all = fn.insns;
        all.insert(fn.delaySlots.begin(), fn.delaySlots.end());
        for (uint32_t a : all) {
            const Insn insn = decode(image.read16(a));
            if (insn.op == row::MOVW_PC || insn.op == row::MOVL_PC) {
                const uint32_t t = insn.target(a);
                EXPECT_FALSE(is_code(r, t)) << "literal at " << std::hex << t << " of " << a;
                if (insn.op == row::MOVL_PC) {
                    EXPECT_FALSE(is_code(r, t + 2)) << "literal at " << std::hex << t + 2;
                }
            }
        }
    }
    for (const auto& [insn, table] : r.jumpTables) {
        if (table.entrySize == 4 && table.table == insn + 4) {
            continue; // stubs are code
        }
        for (uint32_t k = 0; k < table.entrySize * table.targets.size(); k += 2) {
            EXPECT_FALSE(is_code(r, table.table + k))
                << "table word at " << std::hex << table.table + k;
        }
    }
}

TEST(AnalysisFixture, CallsProgramFindsEveryReachableFunctionAtItsEntry) {
    const Fixture f = load("calls");
    const AnalysisResult r = analyze(f.image, f.config.analysis);
    for (const auto& [name, entry] : f.functions) {
        // `forgotten` is reached by nothing. `neg` is only reached through a table of
        // pointers, and its code is `rts` with the work in the slot: a start test that
        // accepted that would take every RTS of a literal-pool tail for a function.
        const bool expected = name != "forgotten" && name != "neg";
        EXPECT_EQ(r.functions.count(entry), expected ? 1u : 0u) << name;
    }
    // Every entry found is a symbol or a configured one: nothing starts mid-function.
    std::set<uint32_t> known(f.config.analysis.functions.begin(),
                             f.config.analysis.functions.end());
    for (const auto& [name, entry] : f.functions) {
        known.insert(entry);
    }
    for (const auto& [entry, fn] : r.functions) {
        EXPECT_EQ(known.count(entry), 1u)
            << "entry " << std::hex << entry << " inside " << owner(f, entry);
    }
    EXPECT_EQ(r.functions.at(f.functions.at("_start")).origin, Origin::entry);
    EXPECT_EQ(r.functions.at(f.functions.at("cb_mix")).origin, Origin::pointer);
    EXPECT_EQ(r.functions.at(f.functions.at("lonely")).origin, Origin::data_pointer);
    EXPECT_EQ(r.functions.at(f.functions.at("tail")).tailCalls.size(), 1u);
    EXPECT_EQ(r.stats.orphans, 0u);

    // Off by default, the prologue scan leaves the unreached function as a candidate.
    const uint32_t forgotten = f.functions.at("forgotten");
    EXPECT_EQ(r.functions.count(forgotten), 0u);
    EXPECT_NE(std::find(r.prologueCandidates.begin(), r.prologueCandidates.end(), forgotten),
              r.prologueCandidates.end());
    AnalysisOptions scan = f.config.analysis;
    scan.prologueScan = true;
    const AnalysisResult s = analyze(f.image, scan);
    ASSERT_EQ(s.functions.count(forgotten), 1u);
    EXPECT_EQ(s.functions.at(forgotten).origin, Origin::prologue);
    EXPECT_TRUE(s.prologueCandidates.empty());
}

// With every function whose address the program stores configured, the tiny leaf is
// found too: all that the entry reaches.
TEST(AnalysisFixture, CallsProgramWithPointedFunctionsConfiguredMissesNothing) {
    const Fixture f = load("calls", "calls.pointed");
    const AnalysisResult r = analyze(f.image, f.config.analysis);
    for (const auto& [name, entry] : f.functions) {
        EXPECT_EQ(r.functions.count(entry), name != "forgotten" ? 1u : 0u) << name;
    }
    EXPECT_EQ(r.functions.at(f.functions.at("neg")).origin, Origin::config);
    EXPECT_EQ(r.stats.orphans, 0u);
    expect_no_data_as_code(f.image, r);
}

TEST(AnalysisFixture, CallsProgramReadsGccSwitchTablesFromTheirConfiguredEntries) {
    const Fixture f = load("calls");
    const AnalysisResult r = analyze(f.image, f.config.analysis);
    // Table lengths as the C source has them: cases 0..7, 3..11, -2..2 and 10..15.
    const std::map<std::string, uint32_t> expected = {
        {"small_switch", 8}, {"big_switch", 9}, {"second_switch", 5}, {"tiny_switch", 6}};
    std::set<std::string> seen;
    for (const JumpTableHint& hint : f.config.analysis.jumpTables) {
        const std::string fn = owner(f, hint.insn);
        ASSERT_EQ(expected.count(fn), 1u) << fn;
        seen.insert(fn);
        EXPECT_EQ(hint.count, expected.at(fn)) << fn;
        ASSERT_EQ(r.jumpTables.count(hint.insn), 1u) << fn;
        const JumpTable& t = r.jumpTables.at(hint.insn);
        EXPECT_EQ(t.table, hint.table);
        EXPECT_EQ(t.entrySize, 2u);
        EXPECT_TRUE(t.bounded);
        ASSERT_EQ(t.targets.size(), hint.count) << fn;
        const Function& func = r.functions.at(f.functions.at(fn));
        for (uint32_t target : t.targets) {
            EXPECT_EQ(owner(f, target), fn) << std::hex << target;
            EXPECT_EQ(func.insns.count(target), 1u) << std::hex << target;
            EXPECT_EQ(func.labels.count(target), 1u) << std::hex << target;
        }
        EXPECT_EQ(func.dispatch.count(hint.insn), 0u);
    }
    EXPECT_EQ(seen.count("big_switch"), 1u);
    // Byte tables, and tables right after the BRAF's slot (which a configured entry
    // would describe as stubs), cannot be configured: their cases are configured
    // functions that the BRAF reaches through run-time dispatch.
    for (const auto& [fn, count] : expected) {
        if (seen.count(fn) != 0) {
            continue;
        }
        SCOPED_TRACE(fn);
        size_t cases = 0;
        for (uint32_t e : f.config.analysis.functions) {
            if (owner(f, e) == fn) {
                ++cases;
                ASSERT_EQ(r.functions.count(e), 1u);
                EXPECT_EQ(r.functions.at(e).origin, Origin::config);
            }
        }
        EXPECT_GE(cases, 2u);
        EXPECT_LE(cases, count);
        EXPECT_EQ(r.functions.at(f.functions.at(fn)).dispatch.size(), 1u);
    }
    expect_no_data_as_code(f.image, r);
    for (const DataRange& range : f.config.analysis.dataRanges) {
        for (uint32_t a = range.start; a < range.end; a += 2) {
            EXPECT_FALSE(is_code(r, a));
        }
    }
}

TEST(AnalysisFixture, TablesInTheRecognisedShapesNeedNoConfiguration) {
    const Fixture f = load("tables");
    ASSERT_TRUE(f.config.analysis.jumpTables.empty());
    const AnalysisResult r = analyze(f.image, f.config.analysis);
    struct Case {
        const char* mark;
        const char* function;
        uint32_t entrySize;
        bool bounded;
        size_t count;
    };
    const Case cases[] = {
        {"at_braf_table", "braf_table", 2, true, 5},
        {"at_jmp_table", "jmp_table", 4, true, 4},
        {"at_jmp_pool", "jmp_pool", 4, true, 3},
        {"at_unbounded", "unbounded", 2, false, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.function);
        const uint32_t insn = f.marks.at(c.mark);
        ASSERT_EQ(r.jumpTables.count(insn), 1u);
        const JumpTable& t = r.jumpTables.at(insn);
        EXPECT_EQ(t.entrySize, c.entrySize);
        EXPECT_EQ(t.bounded, c.bounded);
        ASSERT_EQ(t.targets.size(), c.count);
        const Function& fn = r.functions.at(f.functions.at(c.function));
        for (uint32_t target : t.targets) {
            EXPECT_EQ(owner(f, target), c.function);
            EXPECT_EQ(fn.insns.count(target), 1u);
        }
    }
    // jmp_table's fourth entry repeats the second case.
    const JumpTable& jt = r.jumpTables.at(f.marks.at("at_jmp_table"));
    EXPECT_EQ(jt.targets[3], jt.targets[1]);
    for (const char* name :
         {"_start", "braf_table", "jmp_table", "jmp_pool", "unbounded", "stubs", "pooled", "apply",
          "each", "main", "out_i32", "sh4test_exit", "sh4test_write", "sh4test_end"}) {
        EXPECT_EQ(r.functions.count(f.functions.at(name)), 1u) << name;
    }
    EXPECT_EQ(r.functions.at(f.functions.at("pooled")).origin, Origin::pointer);

    // Without its entry the stub BRAF goes to run-time dispatch; with it, the stubs
    // are cases of the function.
    const uint32_t stubs = f.marks.at("at_stubs");
    EXPECT_EQ(r.jumpTables.count(stubs), 0u);
    EXPECT_EQ(r.functions.at(f.functions.at("stubs")).dispatch.count(stubs), 1u);
    AnalysisOptions configured = f.config.analysis;
    configured.jumpTables.push_back({stubs, stubs + 4, 3});
    const AnalysisResult c = analyze(f.image, configured);
    ASSERT_EQ(c.jumpTables.count(stubs), 1u);
    EXPECT_EQ(c.jumpTables.at(stubs).targets,
              (std::vector<uint32_t>{stubs + 4, stubs + 8, stubs + 12}));
    EXPECT_EQ(c.functions.at(f.functions.at("stubs")).dispatch.count(stubs), 0u);
    expect_no_data_as_code(f.image, r);
    expect_no_data_as_code(f.image, c);
}

// The reports of the fixture programs are kept byte for byte: the Windows build must
// produce exactly what the host build produced (CR LF and all). Set
// VK_RECOMP_WRITE_REPORTS=1 to rewrite them after a deliberate change.
TEST(AnalysisFixture, ReportsAreTheSameBytesOnEveryTarget) {
    const char* files[] = {"report.txt", "functions.tsv", "coverage.bin", "prologue_candidates.tsv",
                           "jump_tables.tsv"};
    const bool rewrite = std::getenv("VK_RECOMP_WRITE_REPORTS") != nullptr;
    for (const char* name : {"calls", "tables"}) {
        SCOPED_TRACE(name);
        const Fixture f = load(name);
        const AnalysisResult r = analyze(f.image, f.config.analysis);
        test::TempDir dir;
        write_analysis_reports(f.image, r, dir.path());
        const std::filesystem::path expected = kData / (std::string(name) + ".reports");
        for (const char* file : files) {
            const std::string bytes = test::read_file(dir / file);
            if (rewrite) {
                test::write_file(expected / file, bytes);
            }
            EXPECT_EQ(bytes, test::read_file(expected / file)) << file;
        }
    }
}

} // namespace
} // namespace vk::recomp
