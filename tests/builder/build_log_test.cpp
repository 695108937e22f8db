/*
 * Tests for the build job's reporting pieces, each run against the same objects the job builds:
 * BuildLog writes CR LF lines to an optional file and feeds the step's tail and the log callback,
 * ChildLog bounds what a child process puts in the log, tail_excerpt picks failure lines,
 * ProgressMapper turns a step's local fraction into overall progress, StepTracker enters steps and
 * honours cancel, parse_ninja_progress reads Ninja counts, and run_command runs the
 * vk_process_child helper and real tools. Reporting holds one job's shared state, with callbacks
 * that record every report and log line so each test compares what came out.
 */
#include "builder/build_log.h"

#include "builder/toolchain.h"
#include "foundation/file_util.h"
#include "foundation/text.h"
#include "tests/support/platform.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <thread>

namespace vk::builder {
namespace {

// One call of the progress callback as recorded: the step, the overall fraction and the text
// shown.
struct Report {
    Step step;
    double fraction;
    std::string text;
};

// One job's reporting objects, wired as the job wires them.
struct Reporting {
    // The step, the tail and the callbacks below are shared: the log, the mapper and the tracker
    // are each given some of them.
    Request request;
    std::vector<Report> reports;
    std::vector<std::string> logged;
    // The callbacks point at this flag; once it is true, StepTracker::enter and run_command throw
    // Cancelled.
    std::atomic<bool> cancel{false};
    Callbacks callbacks;
    std::mutex mutex;
    // Stays closed unless a test opens it; the log still feeds the tail and the callback.
    std::ofstream file;
    // Entering a step clears this tail, leaving only that step's entry line, and it holds at most
    // kTailLines lines.
    std::deque<std::string> tail;
    // ProgressMapper reads this step; some tests set it directly instead of entering a step
    // through the tracker.
    Step step = Step::Validate;
    // Members are built in declaration order, so these three must stay after every member they are
    // given.
    BuildLog log{mutex, file, tail, callbacks};
    ProgressMapper progress{step, request, callbacks};
    StepTracker tracker{callbacks, step, tail, log, progress};

    // Every progress report and log line is recorded, so tests compare whole sequences.
    Reporting() {
        callbacks.progress = [this](Step s, double f, const std::string& t) {
            reports.push_back({s, f, t});
        };
        callbacks.log = [this](const std::string& line) { logged.push_back(line); };
        callbacks.cancel = &cancel;
    }
};

// Finds a helper program next to the test executable, adds ".exe" on Windows and quotes it as one
// command-line argument.
std::wstring child_program(const std::string& name) {
    const auto exe = exe_dir() / (name + (test::kWindows ? ".exe" : ""));
    return quote_arg(wide_from_path(exe));
}

// Binary mode and getline on LF leave the CR of builder.log's CR LF lines at the end of each line.
std::vector<std::string> read_lines(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

// --- the log ------------------------------------------------------------------------

TEST(BuildLog, WritesCrLfLinesAndFeedsTailAndCallback) {
    test::TempDir dir;
    Reporting r;
    r.file.open(dir / "builder.log");
    r.log.line("primeira");
    // An empty line is still written as a bare CR LF and kept in the tail and the callback.
    r.log.line("");
    // UTF-8 bytes pass through unchanged.
    r.log.line("terceira \xc3\xa7");
    EXPECT_EQ(test::read_file(dir / "builder.log"), "primeira\r\n\r\nterceira \xc3\xa7\r\n");
    EXPECT_EQ(r.tail, (std::deque<std::string>{"primeira", "", "terceira \xc3\xa7"}));
    EXPECT_EQ(r.logged, (std::vector<std::string>{"primeira", "", "terceira \xc3\xa7"}));
}

TEST(BuildLog, ClosedFileStillFeedsTailAndCallback) {
    Reporting r;
    r.log.line("sem arquivo");
    EXPECT_EQ(r.tail.size(), 1u);
    EXPECT_EQ(r.logged, std::vector<std::string>{"sem arquivo"});
}

TEST(BuildLog, TailKeepsTheLast400LinesOfTheStep) {
    Reporting r;
    // Entering the step logs its "== " line, which also goes into the tail.
    r.tracker.enter(Step::Compile);
    for (int i = 1; i <= 401; ++i) {
        r.log.line("linha " + std::to_string(i));
    }
    // 402 lines in all: the "== " entry line went first.
    ASSERT_EQ(r.tail.size(), kTailLines);
    // 402 lines with room for 400: the entry line and "linha 1" are dropped.
    EXPECT_EQ(r.tail.front(), "linha 2");
    EXPECT_EQ(r.tail.back(), "linha 401");
    // A new step clears the tail, so only its own entry line is left.
    r.tracker.enter(Step::Package);
    EXPECT_EQ(r.tail, std::deque<std::string>{"== montando o pacote"});
}

TEST(BuildLog, LinesFromTwoThreadsNeverInterleave) {
    test::TempDir dir;
    Reporting r;
    r.file.open(dir / "builder.log");
    // Two writers of 2000 lines each; every line is read back whole and in its writer's order.
    constexpr int kLines = 2000;
    const auto writer = [&r](char who) {
        for (int i = 0; i < kLines; ++i) {
            r.log.line(std::string(40, who) + " " + std::to_string(i));
        }
    };
    std::thread a(writer, 'a');
    std::thread b(writer, 'b');
    a.join();
    b.join();
    const auto lines = read_lines(dir / "builder.log");
    ASSERT_EQ(lines.size(), 2u * kLines);
    int next[2] = {0, 0};
    for (const auto& line : lines) {
        // 40 letters, a space, at least one digit and the CR that read_lines keeps make 43 bytes.
        ASSERT_GE(line.size(), 43u) << line;
        const char who = line[0];
        ASSERT_TRUE(who == 'a' || who == 'b') << line;
        // Counter for this line's writer: its lines must appear in order, though the two writers
        // may alternate.
        int& n = next[who - 'a'];
        EXPECT_EQ(line, std::string(40, who) + " " + std::to_string(n) + "\r");
        ++n;
    }
    EXPECT_EQ(next[0], kLines);
    EXPECT_EQ(next[1], kLines);
}

// A child's lines as the log keeps them: every line up to a bound; past it the cut line,
// then at the end the count left out and the last part. Lines are "<n>" padded to `width`
// bytes with dots.
TEST(ChildLog, KeepsEveryLineUpToTheBoundThenTheLastOnes) {
    struct Case {
        const char* name;
        std::size_t lines, width;
        std::size_t first, last; // lines written as they come, and at the end
    };
    // Lines of 64 KiB make the byte bounds bind before the line bounds; kWideFirst is how many
    // such lines fit in kChildLogFirstBytes.
    constexpr std::size_t kWide = 64 * 1024;
    constexpr std::size_t kWideFirst = kChildLogFirstBytes / kWide;
    constexpr std::size_t kWideLast = kChildLogLastBytes / kWide;
    const Case cases[] = {
        {"short", 3, 10, 3, 0},
        {"at the line bound", kChildLogFirstLines, 10, kChildLogFirstLines, 0},
        {"one past the line bound", kChildLogFirstLines + 1, 10, kChildLogFirstLines, 1},
        {"runaway", kChildLogFirstLines + 1000, 10, kChildLogFirstLines, kChildLogLastLines},
        // Lines of 64 KiB: the byte bounds come first.
        {"long lines", kWideFirst + kWideLast + 10, kWide, kWideFirst, kWideLast},
    };
    for (const Case& c : cases) {
        // The number padded with dots to the width, for example n = 7 at width 10 gives "7" and
        // nine dots.
        const auto text = [&c](std::size_t n) {
            std::string t = std::to_string(n);
            return t + std::string(c.width - t.size(), '.');
        };
        Reporting r;
        ChildLog child(r.log);
        for (std::size_t n = 0; n < c.lines; ++n) {
            child.line(text(n));
            // Checked right after the first c.first lines, before any later line is written.
            if (n + 1 == c.first) {
                // Everything up to the bound is in the log before the child goes on.
                EXPECT_EQ(r.logged.size(), c.first) << c.name;
            }
        }
        // Only cases with more lines than the bound get the cut line and the left-out count.
        const bool cut = c.first < c.lines;
        // The cut line comes as soon as the bound is passed, not at the end.
        EXPECT_EQ(r.logged.size(), c.first + (cut ? 1 : 0)) << c.name;
        // finish writes the left-out count and the held last lines; without it they never reach
        // the log.
        child.finish();
        std::vector<std::string> expected;
        for (std::size_t n = 0; n < c.first; ++n) {
            expected.push_back(text(n));
        }
        if (cut) {
            expected.push_back(kChildLogCutLine);
            // Count left out is lines minus first minus last: "one past the line bound" has
            // kChildLogFirstLines + 1 lines, keeps kChildLogFirstLines first and 1 last, so 0 are
            // left out.
            expected.push_back(child_log_left_out_line(c.lines - c.first - c.last));
        }
        for (std::size_t n = c.lines - c.last; n < c.lines; ++n) {
            expected.push_back(text(n));
        }
        EXPECT_EQ(r.logged, expected) << c.name;
        // The tail has every line, in order, for the failure excerpt.
        const std::size_t inTail = std::min(c.lines, kTailLines);
        ASSERT_EQ(r.tail.size(), inTail) << c.name;
        EXPECT_EQ(r.tail.front(), text(c.lines - inTail)) << c.name;
        EXPECT_EQ(r.tail.back(), text(c.lines - 1)) << c.name;
    }
}

// --- the excerpt ------------------------------------------------------------------------

TEST(TailExcerpt, TakesTheFirstTwelveErrorLinesElseTheLastTwelve) {
    // Thirteen pairs of "x" and an error line, alternating "Error" and "ERRO"; only the first
    // twelve error lines come back, without the "x" lines.
    std::deque<std::string> errors;
    for (int i = 1; i <= 13; ++i) {
        errors.push_back("x");
        errors.push_back(i % 2 ? "Error " + std::to_string(i) : "ERRO " + std::to_string(i));
    }
    std::string firstTwelve;
    for (int i = 1; i <= 12; ++i) {
        firstTwelve += (i % 2 ? "Error " : "ERRO ") + std::to_string(i) + "\n";
    }
    EXPECT_EQ(tail_excerpt(errors), firstTwelve);

    // No error lines here, so the excerpt is the last twelve, l9 to l20.
    std::deque<std::string> plain;
    for (int i = 1; i <= 20; ++i) {
        plain.push_back("l" + std::to_string(i));
    }
    std::string lastTwelve;
    for (int i = 9; i <= 20; ++i) {
        lastTwelve += "l" + std::to_string(i) + "\n";
    }
    EXPECT_EQ(tail_excerpt(plain), lastTwelve);
    // Fewer than twelve plain lines come back whole, and an empty tail gives an empty excerpt.
    EXPECT_EQ(tail_excerpt({"a", "b"}), "a\nb\n");
    EXPECT_EQ(tail_excerpt({}), "");
    // "a terror story" is taken as an error line, so matching looks at text inside a line, not
    // whole words.
    EXPECT_EQ(tail_excerpt({"ok", "a terror story", "ok"}), "a terror story\n");
}

TEST(TailExcerpt, PicksTheCompilerErrorFromRealNinjaOutput) {
    // Captured from a failing CMake + Ninja build with GCC.
    const std::deque<std::string> tail = {
        "[1/3] Building CXX object CMakeFiles/parts.dir/f3.cpp.o",
        "FAILED: CMakeFiles/parts.dir/f3.cpp.o ",
        "/usr/bin/c++    -MD -MT CMakeFiles/parts.dir/f3.cpp.o -c /tmp/ninjaproj/f3.cpp",
        "/tmp/ninjaproj/f3.cpp: In function \xe2\x80\x98int f3()\xe2\x80\x99:",
        "/tmp/ninjaproj/f3.cpp:1:19: error: \xe2\x80\x98undefined_name\xe2\x80\x99 was not "
        "declared in this scope",
        "    1 | int f3() { return undefined_name; }",
        "ninja: build stopped: subcommand failed.",
    };
    // Only the compiler's "error:" line is taken; the "FAILED:" line and Ninja's "subcommand
    // failed" line are not.
    EXPECT_EQ(tail_excerpt(tail), tail[4] + "\n");
}

// --- progress ----------------------------------------------------------------------

TEST(ProgressMapper, MapsLocalProgressByStepAndJobKind) {
    // x is the step's local fraction, expected its place in the whole job, for a full job or one
    // with exportOnly set.
    struct Case {
        Step step;
        bool exportOnly;
        double x;
        double expected;
    };
    // Compile runs from 0.34 (end of Configure) to 0.88, so x = 0.3 gives 0.34 + 0.3 * 0.54 =
    // 0.502. Extract at 1.2 gives 0.23, its value at 1.0, so x is capped. A step outside the job
    // kind's list, or Step(42), gives 0 in a full job and 1 in an export-only one.
    const Case cases[] = {
        {Step::Validate, false, 0.5, 0.01},  {Step::Toolchain, false, 1.0, 0.05},
        {Step::Extract, false, 0.0, 0.05},   {Step::Recompile, false, 0.5, 0.25},
        {Step::Configure, false, 1.0, 0.34}, {Step::Compile, false, 0.3, 0.502},
        {Step::Package, false, 0.5, 0.89},   {Step::Verify, false, 0.4, 0.924},
        {Step::Export, false, 0.5, 0.97},    {Step::Install, false, 0.5, 0.99},
        {Step::Done, false, 1.0, 1.0},       {Step(42), false, 0.7, 0.0},
        {Step::Validate, true, 1.0, 0.02},   {Step::Extract, true, 0.5, 0.36},
        {Step::Recompile, true, 0.5, 0.8},   {Step::Export, true, 0.5, 0.95},
        {Step::Compile, true, 0.3, 1.0},     {Step::Toolchain, true, 0.0, 1.0},
        {Step(42), true, 0.0, 1.0},          {Step::Extract, false, 1.2, 0.23},
    };
    for (const auto& c : cases) {
        EXPECT_NEAR(ProgressMapper::overall(c.step, c.exportOnly, c.x), c.expected, 1e-12)
            << static_cast<int>(c.step) << (c.exportOnly ? " export-only" : " full");
    }
}

TEST(StepTracker, EntersStepsAndStopsOnCancel) {
    Reporting r;
    // Entering Validate logs "== conferindo as entradas" and reports once.
    r.tracker.enter(Step::Validate);
    r.log.line("algo");
    r.tracker.enter(Step::Toolchain);
    EXPECT_EQ(r.step, Step::Toolchain);
    EXPECT_EQ(r.logged, (std::vector<std::string>{"== conferindo as entradas", "algo",
                                                  "== localizando o compilador"}));
    ASSERT_EQ(r.reports.size(), 2u);
    EXPECT_EQ(r.reports[1].step, Step::Toolchain);
    // Entry reports x = 0 of Toolchain, which is 0.02, where Validate ends.
    EXPECT_DOUBLE_EQ(r.reports[1].fraction, 0.02);
    EXPECT_EQ(r.reports[1].text, "localizando o compilador");

    // With cancel set, enter throws before changing the step, logging or clearing the tail.
    r.cancel = true;
    EXPECT_THROW(r.tracker.enter(Step::Extract), Cancelled);
    EXPECT_EQ(r.step, Step::Toolchain);
    EXPECT_EQ(r.logged.size(), 3u);
    EXPECT_EQ(r.tail.size(), 1u);
}

// --- Ninja progress --------------------------------------------------------------------

TEST(NinjaProgress, ReportsOnlyWellFormedCounts) {
    Reporting r;
    r.step = Step::Compile;
    // Only a line starting with "[n/m]" with digits and m above zero reports; "[0/0]", "[x/y]",
    // "[]", "[" and a bracket later in the line are ignored.
    for (const char* line : {"[3/10] Building CXX object x.o", "[0/0] nothing", "[x/y] words", "[]",
                             "[", "no bracket [1/2]", "[5/5] Linking"}) {
        parse_ninja_progress(r.progress, line);
    }
    ASSERT_EQ(r.reports.size(), 2u);
    // 3/10 is Compile at 0.3, so 0.502; 5/5 is Compile at 1.0, so 0.88.
    EXPECT_NEAR(r.reports[0].fraction, 0.502, 1e-12);
    EXPECT_EQ(r.reports[0].text, "compilando 3/10");
    EXPECT_NEAR(r.reports[1].fraction, 0.88, 1e-12);
    EXPECT_EQ(r.reports[1].text, "compilando 5/5");
}

TEST(NinjaProgress, FollowsARealBuildOfTheStandInKit) {
    // The output of `cmake --build` (Ninja) of the stand-in kit's runtime, captured as is.
    std::ifstream in(exe_dir() / "data" / "ninja_kit_build.txt", std::ios::binary);
    ASSERT_TRUE(in) << "test data missing";
    Reporting r;
    r.step = Step::Compile;
    std::size_t lines = 0;
    for (std::string line; std::getline(in, line); ++lines) {
        parse_ninja_progress(r.progress, line);
    }
    ASSERT_GT(lines, 0u);
    // Each line of the captured build carries a count, so each one reports, numbered 1 to the line
    // count and strictly rising.
    ASSERT_EQ(r.reports.size(), lines);
    for (std::size_t i = 0; i < r.reports.size(); ++i) {
        EXPECT_EQ(r.reports[i].text,
                  "compilando " + std::to_string(i + 1) + "/" + std::to_string(lines));
        if (i > 0) {
            EXPECT_GT(r.reports[i].fraction, r.reports[i - 1].fraction);
        }
    }
    EXPECT_NEAR(r.reports.back().fraction, 0.88, 1e-12);
}

// --- running the job's children --------------------------------------------------------

TEST(RunCommand, LogsTheCommandAndEveryLineAndReturnsTheExitCode) {
    Reporting r;
    std::vector<std::string> seen;
    // The helper prints the lines "a" and "b" and exits with 5.
    const std::wstring command = child_program("vk_process_child") + L" hex 610a620a exit 5";
    const int code = run_command(
        r.log, command, {}, {}, [&](const std::string& l) { seen.push_back(l); }, 0);
    EXPECT_EQ(code, 5);
    // The command line is logged first, with "> ", then each child line; the line function gets
    // only the child lines.
    EXPECT_EQ(r.logged, (std::vector<std::string>{"> " + to_utf8(command), "a", "b"}));
    EXPECT_EQ(seen, (std::vector<std::string>{"a", "b"}));
}

TEST(RunCommand, MissingProgramIsKind14AfterTheCommandLine) {
    Reporting r;
    const std::wstring command = L"vk-no-such-program --flag";
    try {
        // A program that cannot start throws StepError of kind Other, after its command line is
        // already in the log.
        run_command(r.log, command, {}, {}, nullptr, 0);
        FAIL() << "no exception";
    } catch (const StepError& e) {
        EXPECT_EQ(e.kind, ErrorKind::Other);
        EXPECT_STREQ(e.what(), "nao foi possivel iniciar: vk-no-such-program --flag");
    }
    EXPECT_EQ(r.logged, std::vector<std::string>{"> vk-no-such-program --flag"});
}

TEST(RunCommand, TimeOutIsKind14AndCancelIsCancelled) {
    Reporting r;
    const std::wstring slow = child_program("vk_process_child") + L" sleep 20000";
    try {
        // A 300 ms time-out ends a 20 second sleep with StepError of kind Other naming the
        // command.
        run_command(r.log, slow, {}, {}, nullptr, 300);
        FAIL() << "no exception";
    } catch (const StepError& e) {
        EXPECT_EQ(e.kind, ErrorKind::Other);
        EXPECT_EQ(e.what(), "tempo esgotado: " + to_utf8(slow));
    }
    // Cancel is set before the call, so run_command throws Cancelled.
    r.cancel = true;
    EXPECT_THROW(run_command(r.log, slow, {}, {}, nullptr, 0), Cancelled);
}

// builder.log as lines, without their CR LF ends.
std::vector<std::string> read_log(const std::filesystem::path& path) {
    // Drops the CR that read_lines keeps, so lines compare with the callback's lines.
    std::vector<std::string> lines;
    for (auto& line : read_lines(path)) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        lines.push_back(line);
    }
    return lines;
}

// A chatty child (a compile's thousands of warnings) reaches the log whole, in order and
// as it prints: the child waits for its last line to be seen before it ends, so lines
// held until its end would run it into the time-out.
TEST(RunCommand, LogsEveryLineOfAChattyChildAsItComes) {
    test::TempDir dir;
    Reporting r;
    r.file.open(dir / "builder.log");
    constexpr std::size_t kPrinted = 5000;
    const auto seenAll = dir / "seen-all";
    const std::wstring command = child_program("vk_process_child") + L" lines " +
                                 std::to_wstring(kPrinted) + L" waitfile " +
                                 quote_arg(wide_from_path(seenAll));
    std::size_t onDiskAtLast = 0;
    // On the last line, record how many lines builder.log holds, then create the file the child
    // waits for before it exits.
    r.callbacks.log = [&](const std::string& line) {
        r.logged.push_back(line);
        if (line == "line " + std::to_string(kPrinted - 1)) {
            onDiskAtLast = read_log(dir / "builder.log").size();
            test::write_file(seenAll, "");
        }
    };
    // Lines held back until the child ends would leave it waiting for seen-all until this 60
    // second time-out.
    EXPECT_EQ(run_command(r.log, command, {}, {}, nullptr, 60000), 0);
    r.file.close();
    std::vector<std::string> expected{"> " + to_utf8(command)};
    for (std::size_t n = 0; n < kPrinted; ++n) {
        expected.push_back("line " + std::to_string(n));
    }
    EXPECT_EQ(r.logged, expected);
    EXPECT_EQ(read_log(dir / "builder.log"), expected);
    // builder.log was current when the callback got the last line.
    EXPECT_EQ(onDiskAtLast, expected.size());
}

// A child that prints without end: the cut line is in builder.log while it still runs
// (the test then cancels it), the log keeps the first lines, the count left out and the
// last lines, and the step's own function and the tail get every line.
TEST(RunCommand, CutsARunawayChildAndSaysSoAtOnce) {
    test::TempDir dir;
    Reporting r;
    r.file.open(dir / "builder.log");
    const std::wstring command = child_program("vk_process_child") + L" spam";
    bool cutOnDisk = false;
    // On the cut line, check it is already the last line on disk, then cancel the endless child.
    r.callbacks.log = [&](const std::string& line) {
        r.logged.push_back(line);
        if (line == kChildLogCutLine) {
            const auto lines = read_log(dir / "builder.log");
            cutOnDisk = !lines.empty() && lines.back() == kChildLogCutLine;
            r.cancel = true;
        }
    };
    std::size_t seen = 0;
    bool inOrder = true;
    // The line function must get every line in order even though the log cuts them.
    EXPECT_THROW(run_command(
                     r.log, command, {}, {},
                     [&](const std::string& l) {
                         inOrder = inOrder && l == "line " + std::to_string(seen);
                         ++seen;
                     },
                     60000),
                 Cancelled);
    r.file.close();
    EXPECT_TRUE(cutOnDisk);
    EXPECT_TRUE(inOrder);
    ASSERT_GT(seen, kChildLogFirstLines);

    // Last lines kept: those past the bound, at most kChildLogLastLines.
    const std::size_t last = std::min(seen - kChildLogFirstLines, kChildLogLastLines);
    std::vector<std::string> expected{"> " + to_utf8(command)};
    for (std::size_t n = 0; n < kChildLogFirstLines; ++n) {
        expected.push_back("line " + std::to_string(n));
    }
    expected.push_back(kChildLogCutLine);
    expected.push_back("(... " + std::to_string(seen - kChildLogFirstLines - last) +
                       " linhas da saida omitidas no log ...)");
    for (std::size_t n = seen - last; n < seen; ++n) {
        expected.push_back("line " + std::to_string(n));
    }
    EXPECT_EQ(r.logged, expected);
    EXPECT_EQ(read_log(dir / "builder.log"), expected);
    // An endless child leaves builder.log under 20 MiB.
    EXPECT_LT(std::filesystem::file_size(dir / "builder.log"), 20u * 1024 * 1024);

    // The tail is full and ends with the newest line, for the failure excerpt.
    ASSERT_EQ(r.tail.size(), kTailLines);
    EXPECT_EQ(r.tail.back(), "line " + std::to_string(seen - 1));
}

// A step's function that throws (a cancelled progress report) still leaves the held
// last lines in the log.
TEST(RunCommand, WritesTheHeldLinesWhenTheLineFunctionThrows) {
    Reporting r;
    // The helper prints kChildLogFirstLines + 1000 lines; the line function throws on line
    // kChildLogFirstLines + 800.
    const std::wstring command = child_program("vk_process_child") + L" lines " +
                                 std::to_wstring(kChildLogFirstLines + 1000);
    std::size_t seen = 0;
    EXPECT_THROW(run_command(
                     r.log, command, {}, {},
                     [&](const std::string&) {
                         if (++seen == kChildLogFirstLines + 800) {
                             throw Cancelled{};
                         }
                     },
                     0),
                 Cancelled);
    // Command line, the first lines, the cut line, the count left out and the held last lines, all
    // written though the line function threw.
    ASSERT_EQ(r.logged.size(), 1 + kChildLogFirstLines + 2 + kChildLogLastLines);
    // Index 0 is the command line, so child line n sits at index n + 1.
    EXPECT_EQ(r.logged[kChildLogFirstLines], "line " + std::to_string(kChildLogFirstLines - 1));
    EXPECT_EQ(r.logged[kChildLogFirstLines + 1], kChildLogCutLine);
    // 800 lines past the bound minus kChildLogLastLines held gives 500, so this expects
    // kChildLogLastLines to be 300.
    EXPECT_EQ(r.logged[kChildLogFirstLines + 2], "(... 500 linhas da saida omitidas no log ...)");
    // The last logged line is the one the function threw on, zero-based kChildLogFirstLines + 799.
    EXPECT_EQ(r.logged.back(), "line " + std::to_string(kChildLogFirstLines + 799));
}

TEST(RunCommand, DrivesProgressFromARealNinjaBuild) {
    if (test::kWindows) {
        GTEST_SKIP() << "no CMake or Ninja for Windows programs here; the captured output of a "
                        "real build is read by FollowsARealBuildOfTheStandInKit";
    }
    // Finds the real CMake and Ninja and the environment they run in.
    const auto tools = find_toolchain({}, nullptr);
    test::TempDir dir;
    std::string sources;
    // Four sources and the static library they form make five Ninja steps, hence 1/5 to 5/5.
    for (int i = 1; i <= 4; ++i) {
        test::write_file(dir / "src" / ("f" + std::to_string(i) + ".cpp"),
                         "int f" + std::to_string(i) + "() { return " + std::to_string(i) +
                             "; }\n");
        sources += " f" + std::to_string(i) + ".cpp";
    }
    test::write_file(dir / "src" / "CMakeLists.txt",
                     "cmake_minimum_required(VERSION 3.20)\nproject(probe CXX)\n"
                     "add_library(parts STATIC" +
                         sources + ")\n");
    Reporting r;
    // Configure runs with no line function, so it adds no progress reports.
    r.step = Step::Configure;
    const auto q = [](const std::filesystem::path& p) { return quote_arg(wide_from_path(p)); };
    ASSERT_EQ(run_command(r.log,
                          q(tools.cmake) + L" -S " + q(dir / "src") + L" -B " + q(dir / "b") +
                              L" -G Ninja " +
                              q(L"-DCMAKE_MAKE_PROGRAM=" + wide_from_path(tools.ninja)),
                          {}, tools.env, nullptr, 0),
              0)
        << tail_excerpt(r.tail);
    r.step = Step::Compile;
    // Each compile line goes to the Ninja parser, which reports for the Compile step set above.
    const LineFunction ninja = [&r](const std::string& line) {
        parse_ninja_progress(r.progress, line);
    };
    ASSERT_EQ(
        run_command(r.log, q(tools.cmake) + L" --build " + q(dir / "b"), {}, tools.env, ninja, 0),
        0)
        << tail_excerpt(r.tail);
    std::vector<std::string> texts;
    for (const auto& rep : r.reports) {
        texts.push_back(rep.text);
    }
    EXPECT_EQ(texts, (std::vector<std::string>{"compilando 1/5", "compilando 2/5", "compilando 3/5",
                                               "compilando 4/5", "compilando 5/5"}));
}

} // namespace
} // namespace vk::builder
