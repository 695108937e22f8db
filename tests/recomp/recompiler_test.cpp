/*
 * Runs the whole recompiler on small programs written into a temporary folder and checks its
 * result counts, its log, its files and its errors. RecompilerTest writes a config that begins
 * with a fixed load section, followed by the case's own text, plus a program file. It then calls
 * recompile directly or through failure(), which turns an exception into its message. Further
 * tests cover discovery at awkward addresses and cancellation through a flag that the log sets
 * itself. A parameterised fixture runs each fixture program twice and checks the runs are
 * identical, then compiles every generated .cpp against the kit headers.
 */
#include "recomp/recompiler.h"

#include "foundation/sha256.h"
#include "foundation/text.h"
#include "tests/support/platform.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace vk::recomp {
namespace {

namespace fs = std::filesystem;

// mov #1,r0; rts; nop at 0x8C010000, then 8 bytes of data.
const std::string kProgram = std::string("\x01\xE0\x0B\x00\x09\x00", 6) + "DATADATA";

// Lowercase hex SHA-256 of the bytes. The log prints the digest in this form, and the configs list
// it this way.
std::string digest(const std::string& bytes) {
    Sha256 hasher;
    hasher.update(bytes.data(), bytes.size());
    return hasher.hexDigest();
}

// Uppercases only the letters a to f, which is enough for a hex digest. DigestNotAccepted uses it
// to show that digests in the config are compared case-sensitively.
std::string to_upper(std::string text) {
    for (char& ch : text) {
        if (ch >= 'a' && ch <= 'f') {
            ch = char(ch - 'a' + 'A');
        }
    }
    return text;
}

class RecompilerTest : public ::testing::Test {
  protected:
    // Every request reuses the same two file names in dir, so each call overwrites the previous
    // config and program. The case's config text is appended after a load section that fixes base
    // and entry at 0x8C010000.
    RecompRequest request(const std::string& config, const std::string& program = kProgram) {
        test::write_file(dir / "varnok.toml",
                         "[load]\nbase = 0x8C010000\nentry = 0x8C010000\n" + config);
        test::write_file(dir / "1ST_READ.BIN", program);
        RecompRequest r;
        r.config = dir / "varnok.toml";
        r.executable = dir / "1ST_READ.BIN";
        // The extra cache level lets a test put a plain file where this folder has to be created.
        r.generatedDir = dir / "cache" / "generated";
        r.analysisDir = dir / "analysis";
        return r;
    }
    // The failure's message, or "" when the call succeeded.
    std::string failure(const RecompRequest& r) {
        // The log is discarded; only the exception message, or its absence, is returned.
        std::ostringstream log;
        try {
            recompile(r, log);
        } catch (const std::exception& e) {
            return e.what();
        }
        return "";
    }
    test::TempDir dir;
};

// The summary line for kProgram: one function with three instructions, mov, rts and the nop in its
// delay slot. The log prints it whether or not sources are generated.
const std::string kSummary = "funcoes: 1 | instrucoes: 3 unicas, 3 emitidas | tabelas de salto: 0 "
                             "| despacho: 0 | fins mortos: 0 | orfas: 0 | avisos: 0\n";

TEST_F(RecompilerTest, WholeRun) {
    // The executable's digest is the second of two entries in the list, so it need not come first
    // to be accepted.
    const RecompRequest r = request("[input]\nsha256 = [\"" + std::string(64, '0') + "\", \"" +
                                    digest(kProgram) + "\"]\n");
    std::ostringstream log;
    const RecompResult result = recompile(r, log);
    EXPECT_EQ(result.functions, 1u);
    EXPECT_EQ(result.files, 2u);
    EXPECT_EQ(result.warnings, 0u);
    const std::string functions = test::read_file(r.generatedDir / "funcs_000.cpp");
    EXPECT_EQ(result.lines, uint64_t(std::count(functions.begin(), functions.end(), '\n')));
    EXPECT_NE(functions.find("void f_8C010000(vk::Sh4Context* c) {\n"), std::string::npos);
    // The log has exactly three lines, in order: the accepted digest, the summary, and the
    // generation line. The generation line gives the file, function and line counts and the folder
    // in UTF-8.
    EXPECT_EQ(log.str(), "executavel: SHA-256 " + digest(kProgram) + " (versao aceita)\n" +
                             kSummary + "gerado: 2 arquivos, 1 funcoes, " +
                             std::to_string(result.lines) + " linhas em " +
                             to_utf8(r.generatedDir) + "\n");
    EXPECT_TRUE(fs::exists(r.analysisDir / "report.txt"));
    EXPECT_TRUE(fs::exists(r.generatedDir / "generated.cmake"));
}

TEST_F(RecompilerTest, NonAsciiFolders) {
    RecompRequest r = request("");
    // Folder names arrive as UTF-8 bytes through path_from_utf8. The log must end with those same
    // bytes, whatever the platform's native path encoding.
    r.generatedDir = dir / path_from_utf8("gera\xc3\xa7\xc3\xa3o");
    r.analysisDir = dir / path_from_utf8("an\xc3\xa1lise");
    std::ostringstream log;
    const RecompResult result = recompile(r, log);
    EXPECT_TRUE(fs::exists(r.generatedDir / "generated.cmake"));
    EXPECT_TRUE(fs::exists(r.analysisDir / "report.txt"));
    const std::string tail = "gera\xc3\xa7\xc3\xa3o\n";
    ASSERT_GE(log.str().size(), tail.size());
    EXPECT_EQ(log.str().substr(log.str().size() - tail.size()), tail) << log.str();
    EXPECT_EQ(result.files, 2u);
}

TEST_F(RecompilerTest, AnalysisOnly) {
    RecompRequest r = request("");
    r.analysisOnly = true;
    std::ostringstream log;
    // analysisOnly stops after the analysis: no files, no lines and no generated folder. The
    // analysis folder still gets its tables, and the log holds only the summary.
    const RecompResult result = recompile(r, log);
    EXPECT_EQ(result.functions, 1u);
    EXPECT_EQ(result.files, 0u);
    EXPECT_EQ(result.lines, 0u);
    EXPECT_EQ(log.str(), kSummary); // no digest line without digests, no "gerado:"
    EXPECT_TRUE(fs::exists(r.analysisDir / "functions.tsv"));
    EXPECT_FALSE(fs::exists(r.generatedDir));
}

TEST_F(RecompilerTest, DigestNotAccepted) {
    const std::string upper = to_upper(digest(kProgram));
    // The config lists the right digest in uppercase, and it is rejected. The message quotes the
    // lowercase digest, and the analysis folder is never created, so the check comes before any
    // analysis output.
    EXPECT_EQ(failure(request("[input]\nsha256 = [\"" + upper + "\"]\n")),
              "executavel com SHA-256 " + digest(kProgram) +
                  " nao e uma versao aceita pelo config");
    EXPECT_FALSE(fs::exists(dir / "analysis"));
}

TEST_F(RecompilerTest, RelocatedRegions) {
    struct Case {
        const char* source;
        const char* size;
        bool accepted;
    };
    // kProgram is 14 bytes long, from 0x8C010000 to 0x8C01000E. 0x8C010006 + 8 ends exactly there,
    // while + 10 overshoots by 2. An empty region is accepted at the base, but 0x8C010010 lies 2
    // bytes past the end. 0x8C010002 + 0xFFFFFFFE has a 32-bit end of 0x8C010000, below its own
    // start, and must still be rejected.
    const Case cases[] = {
        {"0x8C010000", "14", true},          // the whole file
        {"0x8C010006", "8", true},           // ends exactly at the end of the file
        {"0x8C010006", "10", false},         // one halfword past it
        {"0x8C00FFFE", "2", false},          // starts before the file
        {"0x8C010000", "0", true},           // empty
        {"0x8C010002", "0xFFFFFFFE", false}, // wraps in 32 bits
        {"0x8C010010", "0", false},          // starts past the end
    };
    for (const Case& c : cases) {
        const RecompRequest r = request(std::string("[[relocated]]\ndest = 0x8C100000\nsource = ") +
                                        c.source + "\nsize = " + c.size + "\n");
        EXPECT_EQ(failure(r), c.accepted ? "" : "relocated: origem fora do executavel")
            << c.source << " " << c.size;
    }
}

TEST_F(RecompilerTest, InputsThatCannotBeRead) {
    RecompRequest r = request("");
    r.executable = dir / "nada.bin";
    // A missing file and a folder where a file should be give the same open failure, for the
    // executable and for the config alike.
    EXPECT_EQ(failure(r),
              "nao foi possivel abrir " + to_utf8(dir / "nada.bin") + " (rode vk-extract antes)");
    r.executable = dir / "analysis-folder";
    fs::create_directories(r.executable);
    EXPECT_EQ(failure(r),
              "nao foi possivel abrir " + to_utf8(r.executable) + " (rode vk-extract antes)");
    r = request("");
    r.config = dir / "falta.toml";
    EXPECT_EQ(failure(r), "config: nao foi possivel abrir " + to_utf8(dir / "falta.toml"));
    r.config = dir.path();
    EXPECT_EQ(failure(r), "config: nao foi possivel abrir " + to_utf8(dir.path()));
    r = request("[codegen]\n");
    // The config is overwritten after request(), so load has a base and no entry, and the missing
    // key is reported by its dotted name.
    test::write_file(r.config, "[load]\nbase = 1\n");
    EXPECT_EQ(failure(r), "config: valor invalido em load.entry");
}

TEST_F(RecompilerTest, GeneratedFolderThatCannotBeWritten) {
    RecompRequest r = request("");
    // dir/cache is a plain file, so dir/cache/generated cannot be created and the run fails.
    // report.txt still exists, so the analysis outputs precede the generation step.
    test::write_file(dir / "cache", "a file where the folder should be");
    const std::string message = failure(r);
    EXPECT_FALSE(message.empty());
    EXPECT_TRUE(fs::exists(r.analysisDir / "report.txt")); // written before generation
}

// Little-endian bytes of SH-4 instruction words.
std::string program_of(const std::vector<uint16_t>& words) {
    std::string bytes;
    for (uint16_t w : words) {
        bytes += char(w & 0xFF);
        bytes += char(w >> 8);
    }
    return bytes;
}

constexpr uint16_t kNop = 0x0009, kRts = 0x000B;
// A function nothing calls, found only by its prologue: sts.l pr,@-r15; mov #1,r0;
// lds.l @r15+,pr; rts; nop.
const std::vector<uint16_t> kHidden = {0x4F22, 0xE001, 0x4F26, kRts, kNop};

// Joins the parts in order into one word list; program_of then turns that list into bytes.
std::vector<uint16_t> joined(std::vector<std::vector<uint16_t>> parts) {
    std::vector<uint16_t> all;
    for (const auto& part : parts) {
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

// Candidates without a canonical address (from 0xE0000000 up, or past the 512 MiB
// region boundary that the image crosses) are found again in every discovery pass;
// the run still ends and writes its sources.
TEST_F(RecompilerTest, DiscoveryEndsWhereCandidatesCannotBeRegistered) {
    struct Case {
        const char* name;
        std::string config;
        std::vector<uint16_t> words;
        uint64_t functions;
    };
    // In the region crossing case, 2 + 5 + 0x3F9 = 0x400 words (0x800 bytes) come before the
    // second {rts, nop}, so it starts exactly at 0xA0000000. In the relocated case, the words
    // 0x0108 and 0x8000 form the little-endian longword 0x80000108. kHidden begins 24 bytes into
    // the file, 8 bytes into the region copied to 0xE0000100. Its copy is therefore at 0xE0000108,
    // which differs from the pointer only in the top three bits.
    const Case cases[] = {
        {"top region", "[load]\nbase = 0xE0000000\nentry = 0xE0000000\n",
         joined({{kRts, kNop}, kHidden}), 0},
        {"region crossing", "[load]\nbase = 0x9FFFF800\nentry = 0x9FFFF800\n",
         joined({{kRts, kNop},
                 kHidden,
                 std::vector<uint16_t>(0x400 - 7, kNop),
                 {kRts, kNop},
                 kHidden}),
         2},
        // A pointer in data reaches the code copied to the top region through its alias.
        {"relocated into the top region",
         "[load]\nbase = 0x8C010000\nentry = 0x8C010000\n"
         "[[relocated]]\ndest = 0xE0000100\nsource = 0x8C010010\nsize = 18\n",
         joined({{kRts, kNop, 0x0108, 0x8000},
                 std::vector<uint16_t>(4, kNop),
                 {kNop, kNop, kRts, kNop},
                 kHidden}),
         2},
    };
    for (const Case& c : cases) {
        // Each case rewrites the same config and program but writes into its own folders.
        // prologue_scan is what lets kHidden be found with no caller.
        test::write_file(dir / "varnok.toml", c.config + "[analysis]\nprologue_scan = true\n");
        test::write_file(dir / "1ST_READ.BIN", program_of(c.words));
        RecompRequest r;
        r.config = dir / "varnok.toml";
        r.executable = dir / "1ST_READ.BIN";
        r.generatedDir = dir / c.name / "generated";
        r.analysisDir = dir / c.name / "analysis";
        std::ostringstream log;
        const RecompResult result = recompile(r, log);
        EXPECT_EQ(result.functions, c.functions) << c.name << "\n" << log.str();
        EXPECT_EQ(result.files, c.functions == 0 ? 1u : 2u) << c.name;
        for (const char* file : {"funcs.h", "dispatch.cpp", "generated.cmake"}) {
            EXPECT_TRUE(fs::exists(r.generatedDir / file)) << c.name << ": " << file;
        }
    }
}

// A log that sets the cancel flag as soon as a chosen text has been written to it: the
// run is cancelled at a known point of its course.
class CancellingLog : public std::stringbuf {
  public:
    CancellingLog(std::atomic<bool>& cancel, std::string trigger)
        : cancel_(cancel), trigger_(std::move(trigger)) {}

  protected:
    // Searches the whole text written so far, not just this chunk, so a trigger split across two
    // writes is still caught. Characters that bypass xsputn are seen at the next multi-character
    // write.
    std::streamsize xsputn(const char* text, std::streamsize count) override {
        const std::streamsize written = std::stringbuf::xsputn(text, count);
        if (str().find(trigger_) != std::string::npos) {
            cancel_ = true;
        }
        return written;
    }

  private:
    // This is a reference: the flag must outlive the buffer, as it does in the test, where the
    // flag is declared first.
    std::atomic<bool>& cancel_;
    std::string trigger_;
};

TEST_F(RecompilerTest, CancelledMidwayEndsWithoutItsOutputs) {
    struct Case {
        const char* trigger;
        const char* folder;
        bool reports; // the analysis ended before the flag was seen
    };
    // After the digest check the analysis is under way; after the summary line the
    // generation is.
    for (const Case c :
         {Case{"executavel: SHA-256 ", "analysis", false}, Case{"funcoes: ", "generation", true}}) {
        RecompRequest r = request("[input]\nsha256 = [\"" + digest(kProgram) + "\"]\n");
        r.generatedDir = dir / c.folder / "generated";
        r.analysisDir = dir / c.folder / "analysis";
        std::atomic<bool> cancel{false};
        CancellingLog buffer(cancel, c.trigger);
        std::ostream log(&buffer);
        // recompile takes the flag as its third argument and throws RecompCancelled once it sees
        // the flag set. With the digest trigger the analysis is cut short before report.txt
        // exists. With the summary trigger the report is there. In neither case may
        // generated.cmake or the generation line appear.
        EXPECT_THROW(recompile(r, log, &cancel), RecompCancelled) << c.trigger;
        EXPECT_EQ(fs::exists(r.analysisDir / "report.txt"), c.reports) << c.trigger;
        EXPECT_FALSE(fs::exists(r.generatedDir / "generated.cmake")) << c.trigger;
        EXPECT_EQ(buffer.str().find("gerado: "), std::string::npos) << c.trigger;
    }
    // The same run without the flag set completes.
    std::atomic<bool> cancel{false};
    std::ostringstream log;
    EXPECT_EQ(recompile(request(""), log, &cancel).files, 2u);
}

// The SH-4 test programs of the analysis: recompiled twice, the set must not change
// and the second run must rewrite nothing; every generated file must compile against
// the kit interface.
class RecompilerFixtureTest : public ::testing::TestWithParam<const char*> {
  protected:
    // Recompiles the fixture into the test's folder; false when the fixture is missing.
    bool recompileFixture(RecompResult& result, std::string& log) {
        const fs::path data = VK_RECOMP_DATA;
        const std::string name = GetParam();
        if (!fs::exists(data / (name + ".bin")) || !fs::exists(data / (name + ".toml"))) {
            return false;
        }
        // The request is kept in the member so the test can read generatedDir afterwards. A second
        // call recompiles into the same folders.
        request.config = data / (name + ".toml");
        request.executable = data / (name + ".bin");
        request.generatedDir = dir / "generated";
        request.analysisDir = dir / "analysis";
        std::ostringstream out;
        result = recompile(request, out);
        log = out.str();
        return true;
    }
    test::TempDir dir;
    RecompRequest request;
};

TEST_P(RecompilerFixtureTest, Deterministic) {
    RecompResult first;
    std::string log;
    if (!recompileFixture(first, log)) {
        GTEST_SKIP() << "the analysis fixture " << GetParam() << " is not there";
    }
    EXPECT_GT(first.functions, 1u);
    EXPECT_GE(first.files, 2u);

    std::map<std::string, std::string> contents;
    std::map<std::string, fs::file_time_type> times;
    // Each generated file is moved 30 days back, then its time is read back as stored, since a
    // file system may keep coarser times than the value set. A second run that rewrote an
    // unchanged file would give it a fresh time and fail the last check.
    const auto old = fs::file_time_type::clock::now() - std::chrono::hours(24 * 30);
    for (const auto& entry : fs::directory_iterator(request.generatedDir)) {
        const std::string file = entry.path().filename().string();
        contents[file] = test::read_file(entry.path());
        fs::last_write_time(entry.path(), old);
        times[file] = fs::last_write_time(entry.path()); // as the file system keeps it
    }
    RecompResult second;
    std::string again;
    ASSERT_TRUE(recompileFixture(second, again));
    EXPECT_EQ(second.functions, first.functions);
    EXPECT_EQ(second.files, first.files);
    EXPECT_EQ(second.lines, first.lines);
    // Both the log and every file's bytes must match the first run exactly.
    EXPECT_EQ(again, log);
    for (const auto& entry : fs::directory_iterator(request.generatedDir)) {
        const std::string file = entry.path().filename().string();
        EXPECT_EQ(test::read_file(entry.path()), contents[file]) << file;
        EXPECT_EQ(fs::last_write_time(entry.path()), times[file]) << file;
    }
}

TEST_P(RecompilerFixtureTest, CompilesAgainstTheKitInterface) {
    if (test::kWindows || std::string(VK_HOST_CXX).empty()) {
        GTEST_SKIP() << "no host C++ compiler to check the generated code with";
    }
    RecompResult result;
    std::string log;
    if (!recompileFixture(result, log)) {
        GTEST_SKIP() << "the analysis fixture " << GetParam() << " is not there";
    }
    // Against the interface alone, and against the stand-in kit's runtime headers
    // when the tree has them.
    std::vector<std::string> includes = {"-I'" + std::string(VK_KIT_STUB) + "' -I'" +
                                         std::string(VK_SOURCE_ROOT) + "'"};
    // The runtime headers are optional; without them only the stub kit's include set is tried.
    if (fs::exists(fs::path(VK_KIT_RUNTIME) / "cpu" / "sh4_gen.h")) {
        includes.push_back("-I'" + std::string(VK_KIT_RUNTIME) + "'");
    }
    for (const auto& entry : fs::directory_iterator(request.generatedDir)) {
        const fs::path file = entry.path();
        if (file.extension() != ".cpp") {
            continue;
        }
        // Each .cpp is compiled four times, with two include sets and VK_MODS 0 and 1, treating
        // warnings as errors. The compiler's messages go to cc.txt, which is shown on failure.
        for (const std::string& include : includes) {
            for (const char* mods : {"0", "1"}) {
                const std::string command =
                    std::string(VK_HOST_CXX) + " -std=c++20 -fsyntax-only -Wall -Wextra -Werror" +
                    " -DVK_MODS=" + mods + " " + include + " '" + file.string() + "' 2>'" +
                    (dir / "cc.txt").string() + "'";
                EXPECT_EQ(std::system(command.c_str()), 0)
                    << file.filename() << " VK_MODS=" << mods << " " << include << "\n"
                    << test::read_file(dir / "cc.txt");
            }
        }
    }
}

// The same two fixtures are used by the cross-target test, whose host copies recomp_golden
// produces.
INSTANTIATE_TEST_SUITE_P(Programs, RecompilerFixtureTest, ::testing::Values("calls", "tables"));

} // namespace
} // namespace vk::recomp
