/*
 * Checks load_recomp_config by writing TOML text into a temporary directory and comparing the
 * returned RecompConfig, or the message of the thrown runtime_error, with fixed expectations. The
 * ConfigTest fixture gives each test its own TempDir. Its load helper writes the text to
 * varnok.toml there and parses it. Its failure helper turns a runtime_error into its message, so a
 * table of cases can be checked in a loop. The tests cover defaults, how each key's values are
 * coerced or rejected, which key an error names, which bad shapes are silently ignored, open and
 * syntax failures, and random malformed input.
 */
#include "recomp/config.h"

#include "foundation/text.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <random>
#include <stdexcept>
#include <string>

namespace vk::recomp {
namespace {

// The smallest accepted file. Both load.base and load.entry are required, as ValueErrorsNameTheKey
// shows. Most tests append sections to this text, which is why it ends with a newline.
const std::string kLoad = "[load]\nbase = 0x8C010000\nentry = 0x8C010100\n";

class ConfigTest : public ::testing::Test {
  protected:
    // Each call overwrites the same varnok.toml, so one test may load several texts in turn.
    RecompConfig load(const std::string& text) {
        test::write_file(dir / "varnok.toml", text);
        return load_recomp_config(dir / "varnok.toml");
    }
    // The message of the load's failure, or "" when it loaded.
    std::string failure(const std::string& text) {
        // Only runtime_error is caught here. Any other exception escapes and fails the test
        // instead of being reported as a message.
        try {
            load(text);
        } catch (const std::runtime_error& e) {
            return e.what();
        }
        return "";
    }
    test::TempDir dir;
};

TEST_F(ConfigTest, MinimalFileTakesTheDefaults) {
    // Every key outside [load] is left out, so each field shows its default: three flags true,
    // prologueScan false, 400 functions per file and executable "1ST_READ.BIN".
    const RecompConfig c = load(kLoad);
    EXPECT_EQ(c.base, 0x8C010000u);
    EXPECT_EQ(c.analysis.entry, 0x8C010100u);
    EXPECT_EQ(c.executable, "1ST_READ.BIN");
    EXPECT_TRUE(c.sha256.empty());
    EXPECT_TRUE(c.analysis.functions.empty());
    EXPECT_TRUE(c.analysis.jumpTables.empty());
    EXPECT_TRUE(c.analysis.dataRanges.empty());
    EXPECT_TRUE(c.analysis.pointerCandidates);
    EXPECT_TRUE(c.analysis.dataPointers);
    EXPECT_FALSE(c.analysis.prologueScan);
    EXPECT_TRUE(c.relocated.empty());
    EXPECT_TRUE(c.inlinePoolConstants);
    EXPECT_EQ(c.funcsPerFile, 400);
    EXPECT_TRUE(c.setjmp.empty() && c.longjmp.empty() && c.nativeSlots.empty() &&
                c.nativeWaits.empty() && c.sdkGameIds.empty() && c.nonHwConstants.empty());
}

TEST_F(ConfigTest, FullFile) {
    // Besides setting every section, this text has duplicate function and longjmp addresses, an
    // integer 0 used as a boolean, and a non-string entry inside jogo.
    const RecompConfig c = load(kLoad + R"(
[input]
executable = "GAME.BIN"
sha256 = ["0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef"]
[analysis]
pointer_candidates = false
data_pointers = 0
prologue_scan = true
[codegen]
inline_pool_constants = false
funcs_per_file = 25
[threads]
setjmp = [0x8C020000]
longjmp = [0x8C030000, 0x8C030000]
[native]
slots = [0x8C040000, 2]
esperas = [0x8C050000]
[sdkid]
jogo = ["VARNOK", 5, "OUTRO"]
[hwscan]
constantes_nao_hw = [0xA05F0000]
[[functions]]
address = 0x8C001000
[[functions]]
address = 0x8C001000
[[jump_tables]]
insn = 0x8C002000
table = 0x8C002004
count = 4
[[relocated]]
dest = 0x8C100000
source = 0x8C018000
size = 0x100
[[data_ranges]]
start = 0x8C003001
end = 0x8C003010
)");
    EXPECT_EQ(c.executable, "GAME.BIN");
    ASSERT_EQ(c.sha256.size(), 1u);
    EXPECT_FALSE(c.analysis.pointerCandidates);
    EXPECT_FALSE(c.analysis.dataPointers);
    EXPECT_TRUE(c.analysis.prologueScan);
    EXPECT_FALSE(c.inlinePoolConstants);
    EXPECT_EQ(c.funcsPerFile, 25);
    // Known functions in reading order: functions, relocated dests, setjmp, longjmp.
    const std::vector<uint32_t> functions = {0x8C001000, 0x8C001000, 0x8C100000,
                                             0x8C020000, 0x8C030000, 0x8C030000};
    // functions is a vector filled in reading order, so both duplicate [[functions]] addresses and
    // both longjmp entries appear twice here, even though the longjmp set below keeps one.
    EXPECT_EQ(c.analysis.functions, functions);
    ASSERT_EQ(c.analysis.jumpTables.size(), 1u);
    EXPECT_EQ(c.analysis.jumpTables[0].insn, 0x8C002000u);
    EXPECT_EQ(c.analysis.jumpTables[0].table, 0x8C002004u);
    EXPECT_EQ(c.analysis.jumpTables[0].count, 4u);
    ASSERT_EQ(c.relocated.size(), 1u);
    EXPECT_EQ(c.relocated[0].dest, 0x8C100000u);
    EXPECT_EQ(c.relocated[0].source, 0x8C018000u);
    EXPECT_EQ(c.relocated[0].size, 0x100u);
    ASSERT_EQ(c.analysis.dataRanges.size(), 1u);
    EXPECT_EQ(c.analysis.dataRanges[0].start, 0x8C003001u);
    EXPECT_EQ(c.analysis.dataRanges[0].end, 0x8C003010u);
    EXPECT_EQ(c.setjmp, std::set<uint32_t>{0x8C020000});
    EXPECT_EQ(c.longjmp, std::set<uint32_t>{0x8C030000});
    // Set order, not file order: 2 sorts before 0x8C040000.
    EXPECT_EQ(c.nativeSlots, (std::set<uint32_t>{2, 0x8C040000}));
    EXPECT_EQ(c.nativeWaits, std::set<uint32_t>{0x8C050000});
    // The integer 5 in jogo is dropped silently, whereas a non-integer in [threads] is an error.
    EXPECT_EQ(c.sdkGameIds, (std::vector<std::string>{"VARNOK", "OUTRO"}));
    EXPECT_EQ(c.nonHwConstants, std::set<uint32_t>{0xA05F0000});
}

// load.base accepts integers 0 to 4294967295, floats with an integral value in that range, and
// booleans as 0 or 1. It rejects negatives, values past 32 bits, fractions, inf, nan, strings,
// arrays, tables and dates.
TEST_F(ConfigTest, UnsignedValues) {
    struct Case {
        const char* value;
        int64_t expected; // -1: "config: valor invalido em load.base"
    };
    const Case cases[] = {
        {"0", 0},           {"4294967295", 4294967295},
        {"2.0", 2},         {"true", 1},
        {"false", 0},       {"-1", -1},
        {"4294967296", -1}, {"1.5", -1},
        {"-2.0", -1},       {"4294967296.0", -1},
        {"1e30", -1},       {"inf", -1},
        {"nan", -1},        {"\"5\"", -1},
        {"[1]", -1},        {"{ a = 1 }", -1},
        {"1979-05-27", -1},
    };
    for (const Case& c : cases) {
        // entry = 0 is valid, so any failure can only come from base.
        const std::string text = std::string("[load]\nbase = ") + c.value + "\nentry = 0\n";
        if (c.expected < 0) {
            EXPECT_EQ(failure(text), "config: valor invalido em load.base") << c.value;
        } else {
            EXPECT_EQ(load(text).base, uint32_t(c.expected)) << c.value;
        }
    }
}

// Integers act as booleans (1 true, 0 and -0 false). Floats and strings are ignored, so "yes"
// leaves prologue_scan at its default false and "no" leaves pointer_candidates at its default
// true.
TEST_F(ConfigTest, BooleanOptions) {
    EXPECT_TRUE(load(kLoad + "[analysis]\nprologue_scan = 1\n").analysis.prologueScan);
    EXPECT_FALSE(load(kLoad + "[analysis]\nprologue_scan = \"yes\"\n").analysis.prologueScan);
    // Neither a float nor a string is a boolean: the defaults stay.
    EXPECT_FALSE(load(kLoad + "[analysis]\nprologue_scan = 1.0\n").analysis.prologueScan);
    EXPECT_TRUE(
        load(kLoad + "[analysis]\npointer_candidates = \"no\"\n").analysis.pointerCandidates);
    EXPECT_FALSE(
        load(kLoad + "[analysis]\npointer_candidates = false\n").analysis.pointerCandidates);
    EXPECT_FALSE(load(kLoad + "[analysis]\ndata_pointers = 0\n").analysis.dataPointers);
    EXPECT_FALSE(load(kLoad + "[codegen]\ninline_pool_constants = -0\n").inlinePoolConstants);
}

// funcs_per_file is signed and wraps to 32 bits: 4294967295 gives -1 and 4294967297 gives 1. An
// integral float wraps the same way, so 1e20 mod 2^32 is 1661992960 and -1e20 gives its negation.
// Fractions, inf, strings and arrays keep the default 400.
TEST_F(ConfigTest, FunctionsPerFile) {
    struct Case {
        const char* value;
        int32_t expected;
    };
    const Case cases[] = {
        {"1", 1},
        {"0", 0},
        {"4294967295", -1},
        {"4294967297", 1},
        {"-5", -5},
        {"3.0", 3},
        {"true", 1},
        {"2.5", 400},
        {"\"10\"", 400},
        {"inf", 400},
        {"[1]", 400},
        {"1e20", 1661992960},
        {"-1e20", -1661992960},
    };
    for (const Case& c : cases) {
        // kLoad comes first so that only the [codegen] value varies between cases.
        EXPECT_EQ(load(kLoad + "[codegen]\nfuncs_per_file = " + c.value + "\n").funcsPerFile,
                  c.expected)
            << c.value;
    }
}

// Each case isolates one bad or missing value and expects the exact message, so the table also
// pins down the order in which keys are checked.
TEST_F(ConfigTest, ValueErrorsNameTheKey) {
    struct Case {
        std::string text;
        const char* message;
    };
    // Taken together, these cases show that inside a table the first key named is the first one
    // checked: insn before table before count, and end before start in data_ranges. A non-table
    // element in functions or jump_tables is reported as that first key. An odd dest or an odd
    // size both give the same alignment message. [threads] errors do not say which of setjmp or
    // longjmp failed.
    const Case cases[] = {
        {"[load]\nbase = 0\n", "config: valor invalido em load.entry"},
        {"[load]\nentry = 0\n", "config: valor invalido em load.base"},
        {"load = 5\n", "config: valor invalido em load.base"},
        {"", "config: valor invalido em load.base"},
        {kLoad + "[[functions]]\naddress = -4\n", "config: valor invalido em functions.address"},
        {"functions = [7]\n" + kLoad, "config: valor invalido em functions.address"},
        {kLoad + "[[jump_tables]]\ninsn = 0\ncount = 1\n",
         "config: valor invalido em jump_tables.table"},
        {"jump_tables = [5]\n" + kLoad, "config: valor invalido em jump_tables.insn"},
        {kLoad + "[[jump_tables]]\ninsn = 0\ntable = 2\n",
         "config: valor invalido em jump_tables.count"},
        {kLoad + "[[relocated]]\ndest = 0\nsize = 2\n",
         "config: valor invalido em relocated.source"},
        {kLoad + "[[relocated]]\ndest = 0\nsource = 2\nsize = 3\n",
         "config: relocated desalinhado"},
        {kLoad + "[[relocated]]\ndest = 1\nsource = 2\nsize = 4\n",
         "config: relocated desalinhado"},
        {kLoad + "[[data_ranges]]\n", "config: valor invalido em data_ranges.end"},
        {kLoad + "[[data_ranges]]\nend = 4\n", "config: valor invalido em data_ranges.start"},
        {kLoad + "[threads]\nlongjmp = [\"x\"]\n", "config: valor invalido em threads"},
        {kLoad + "[threads]\nsetjmp = [1.5]\n", "config: valor invalido em threads"},
        {kLoad + "[native]\nslots = [-1]\n", "config: valor invalido em native.slots"},
        {kLoad + "[native]\nesperas = [\"a\"]\n", "config: valor invalido em native.esperas"},
        {kLoad + "[hwscan]\nconstantes_nao_hw = [{}]\n",
         "config: valor invalido em hwscan.constantes_nao_hw"},
        {kLoad + "[input]\nsha256 = [\"" + std::string(63, 'a') + "\"]\n",
         "config: input.sha256 deve ter 64 digitos hexadecimais"},
        {kLoad + "[input]\nsha256 = [\"" + std::string(65, 'a') + "\"]\n",
         "config: input.sha256 deve ter 64 digitos hexadecimais"},
        {kLoad + "[input]\nsha256 = [5]\n",
         "config: input.sha256 deve ter 64 digitos hexadecimais"},
        // The first failure in reading order wins: load before everything else.
        {"[input]\nsha256 = [5]\n[load]\nbase = 0\n", "config: valor invalido em load.entry"},
    };
    // The text is streamed on mismatch so a failing case can be identified.
    for (const Case& c : cases)
        EXPECT_EQ(failure(c.text), c.message) << c.text;
}

// A valid [[relocated]] entry also adds its dest to analysis.functions, even with no [[functions]]
// section.
TEST_F(ConfigTest, ValidRelocatedRegionIsAKnownFunction) {
    const RecompConfig c = load(kLoad + "[[relocated]]\ndest = 0x8C200000\nsource = 0x8C010010\n"
                                        "size = 0x20\n");
    ASSERT_EQ(c.relocated.size(), 1u);
    EXPECT_EQ(c.analysis.functions, std::vector<uint32_t>{0x8C200000});
}

// The contrast with ValueErrorsNameTheKey matters: functions = 5 is ignored, while functions = [7]
// raises an error. A key with the wrong overall type is skipped, but a bad element inside the
// expected array is not. An unknown key in [codegen] is also ignored.
TEST_F(ConfigTest, IgnoredShapes) {
    // Wrong shapes of optional keys keep their defaults without a message.
    const RecompConfig c = load("functions = 5\nrelocated = \"x\"\n" + kLoad +
                                "[input]\nexecutable = 3\n"
                                "sha256 = \"abc\"\n[sdkid]\njogo = \"x\"\n[native]\n"
                                "slots = 7\n[codegen]\nunknown = 1\n");
    EXPECT_EQ(c.executable, "1ST_READ.BIN");
    EXPECT_TRUE(c.sha256.empty());
    EXPECT_TRUE(c.analysis.functions.empty());
    EXPECT_TRUE(c.relocated.empty());
    EXPECT_TRUE(c.sdkGameIds.empty());
    EXPECT_TRUE(c.nativeSlots.empty());
}

TEST_F(ConfigTest, UnopenableFile) {
    // A missing file, and a folder (which opens on some systems but cannot be read).
    for (const std::filesystem::path& path : {dir / "nada.toml", dir.path()}) {
        try {
            load_recomp_config(path);
            ADD_FAILURE() << "no exception";
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()), "config: nao foi possivel abrir " + to_utf8(path));
        }
    }
}

// Parser failures use the prefix "config <path>: " followed by the parser's own text. This differs
// from the "config: " prefix that value errors use, so only the prefix is compared and the
// remainder must be non-empty.
TEST_F(ConfigTest, SyntaxErrorCarriesTheParserDescription) {
    const std::string message = failure("[load\nbase = 1\n");
    const std::string prefix = "config " + to_utf8(dir / "varnok.toml") + ": ";
    ASSERT_EQ(message.compare(0, prefix.size(), prefix), 0) << message;
    EXPECT_GT(message.size(), prefix.size());
    // A repeated [load] table is rejected by the parser itself, before any value is checked.
    const std::string duplicate = failure(kLoad + "[load]\nbase = 2\n");
    EXPECT_EQ(duplicate.compare(0, prefix.size(), prefix), 0) << duplicate;
}

TEST_F(ConfigTest, MalformedBytesNeverCrash) {
    // A fixed seed makes the 300 rounds repeat exactly from run to run.
    std::mt19937 random(1234);
    const std::string pieces[] = {"[",  "]",   "=",   "\"",       "load", "base", "0x",
                                  "\n", "[[",  "]]",  "{",        "}",    ",",    "1.5e",
                                  "#",  "\\u", "'''", "\xff\xfe", "\0",   "inf",  "entry"};
    for (int round = 0; round < 300; ++round) {
        // Odd rounds start from a valid kLoad, so the garbage also lands after well-formed
        // sections. Even rounds start from nothing.
        std::string text = round % 2 ? kLoad : "";
        const int count = int(random() % 20);
        for (int k = 0; k < count; ++k)
            text += pieces[random() % std::size(pieces)];
        // A runtime_error is an accepted result. The test fails only on a crash or on an exception
        // of any other type.
        try {
            load(text);
        } catch (const std::runtime_error&) {
        }
    }
    // Reaching this point after every round is the whole pass condition.
    SUCCEED();
}

} // namespace
} // namespace vk::recomp
