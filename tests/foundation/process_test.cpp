#include "foundation/process.h"

#include "foundation/file_util.h"
#include "foundation/text.h"
#include "tests/foundation/process_os.h"
#include "tests/support/platform.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <thread>
#include <vector>

namespace vk {
namespace {

using Lines = std::vector<std::string>;

std::wstring child_exe() {
    const auto exe = exe_dir() / (test::kWindows ? "vk_process_child.exe" : "vk_process_child");
    return quote_arg(wide_from_path(exe));
}

struct ChildRun {
    ProcessResult result;
    Lines lines;
};

ChildRun run_child(const std::string& script, bool utf16 = false, uint32_t timeoutMs = 0,
                   const std::atomic<bool>* cancel = nullptr, const EnvironmentMap& env = {},
                   const std::wstring& workDir = {}) {
    ChildRun run;
    const LineFunction onLine = [&](const std::string& line) { run.lines.push_back(line); };
    run.result = run_process(child_exe() + L" " + from_utf8(script), workDir, env, onLine, cancel,
                             utf16, timeoutMs);
    return run;
}

// What a run gave, for a failure message.
std::string describe(const ChildRun& run) {
    std::string text = "started " + std::to_string(run.result.started) + ", exit code " +
                       std::to_string(run.result.exitCode) + ", " +
                       std::to_string(run.lines.size()) + " lines";
    for (const auto& line : run.lines) {
        text += " [" + line + "]";
    }
    return text;
}

// A run whose child did not start, or ended with a failure before its first line.
bool ended_before_it_ran(const ChildRun& run) {
    return !run.result.started || (run.result.exitCode != 0 && run.lines.empty());
}

std::string hex(const std::string& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (const unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

// --- line splitting -------------------------------------------------------------

Lines split(const std::vector<std::string>& chunks, bool utf16) {
    Lines lines;
    const LineFunction onLine = [&](const std::string& line) { lines.push_back(line); };
    OutputLineSplitter splitter;
    splitter.onLine = &onLine;
    splitter.utf16 = utf16;
    for (const auto& c : chunks) {
        splitter.append(c.data(), c.size());
    }
    if (!splitter.pending.empty()) {
        splitter.emitLine(splitter.pending);
    }
    return lines;
}

std::string repeat(const std::string& text, std::size_t times) {
    std::string out;
    for (std::size_t i = 0; i < times; ++i) {
        out += text;
    }
    return out;
}

struct SplitCase {
    const char* name;
    std::vector<std::string> chunks;
    bool utf16;
    Lines expected;
};

TEST(OutputLineSplitter, SplitsLinesAcrossChunks) {
    using namespace std::string_literals;
    const SplitCase cases[] = {
        {"crlf", {"a\r\nb\n"}, false, {"a", "b"}},
        {"lone cr kept but one", {"a\r\r\n"}, false, {"a\r"}},
        {"empty lines", {"\n\n"}, false, {"", ""}},
        {"unterminated last", {"x\nlast"}, false, {"x", "last"}},
        {"line across chunks", {"ab", "c\r", "\nd"}, false, {"abc", "d"}},
        {"valid utf-8 kept", {"a\xc3\xa7\xc3\xa3o\n"}, false, {"a\xc3\xa7\xc3\xa3o"}},
        {"utf16 unit split across reads", {"a"s, "\0b"s, "\0\r\0\n\0"s}, true, {"ab"}},
        {"utf16 odd trailing byte dropped", {"a\0\n\0b"s}, true, {"a"}},
        {"utf16 non-ascii", {"\xe7\0\xe3\0\n\0"s}, true, {"\xc3\xa7\xc3\xa3"}},
        // U+1F600 as a surrogate pair whose halves arrive in different reads.
        {"utf16 surrogate pair split", {"\x3d\xd8"s, "\x00\xde\n\0"s}, true, {"\xf0\x9f\x98\x80"}},
        {"utf16 unpaired surrogate", {"\x00\xdc\n\0"s}, true, {"\xef\xbf\xbd"}},
        // A child that writes without a line feed is delivered in bounded pieces, each
        // UTF-8 character whole.
        {"over-long line in pieces",
         {std::string(kMaxLineBytes, 'x'), "yz\n"},
         false,
         {std::string(kMaxLineBytes, 'x'), "yz"}},
        {"over-long unterminated line",
         {std::string(2 * kMaxLineBytes + 5, 'x')},
         false,
         {std::string(kMaxLineBytes, 'x'), std::string(kMaxLineBytes, 'x'), "xxxxx"}},
        {"line of exactly the bound",
         {std::string(kMaxLineBytes, 'x') + "\n"},
         false,
         {std::string(kMaxLineBytes, 'x')}},
        {"cut before a character",
         {std::string(kMaxLineBytes - 1, 'x') + "\xc3\xa7!\n"},
         false,
         {std::string(kMaxLineBytes - 1, 'x'), "\xc3\xa7!"}},
        {"cut before a 4-byte character",
         {std::string(kMaxLineBytes - 3, 'x') + "\xf0\x9f\x98\x80", "!\n"},
         false,
         {std::string(kMaxLineBytes - 3, 'x'), "\xf0\x9f\x98\x80!"}},
        {"utf16 over-long line",
         {repeat("x\0"s, kMaxLineBytes + 1)},
         true,
         {std::string(kMaxLineBytes, 'x'), "x"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(split(c.chunks, c.utf16), c.expected) << c.name;
    }
}

TEST(OutputLineSplitter, DecodesConsoleBytesLineByLine) {
    const Lines lines = split({"ok \xc3\xa9\ncaf\xe9\n"}, false);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "ok \xc3\xa9");
    EXPECT_NE(lines[1], "caf\xe9");
    EXPECT_TRUE(is_valid_utf8(lines[1]));
    EXPECT_EQ(lines[1].substr(0, 3), "caf");
    if (!test::kWindows) {
        EXPECT_EQ(lines[1], "caf\xc3\xa9"); // Latin-1 on the host port
    }
}

TEST(OutputLineSplitter, EmptyCallbackConsumesSilently) {
    const LineFunction none;
    OutputLineSplitter splitter;
    splitter.onLine = &none;
    splitter.append("a\nb\n", 4);
    splitter.emitLine("c");
    EXPECT_TRUE(splitter.pending.empty());
}

// --- quoting and splitting ------------------------------------------------------

TEST(QuoteArg, QuotesOnlyWhatNeedsIt) {
    const std::pair<std::wstring, std::wstring> cases[] = {
        {L"plain", L"plain"},
        {L"", L"\"\""},
        {L"two words", L"\"two words\""},
        {L"C:\\dir with space\\", L"\"C:\\dir with space\\\\\""},
        {L"a\\\"b", L"\"a\\\\\\\"b\""},
        {L"C:\\no\\quotes", L"C:\\no\\quotes"},
        {L"x\\y z", L"\"x\\y z\""},
        {L"tab\there", L"\"tab\there\""},
        {L"vt\vhere", L"\"vt\vhere\""},
    };
    for (const auto& [in, out] : cases) {
        EXPECT_EQ(quote_arg(in), out) << to_utf8(in);
    }
}

const std::vector<std::wstring>& nasty_arguments() {
    static const std::vector<std::wstring> args = {
        L"plain",
        L"",
        L"two words",
        L"trailing\\",
        L"with space\\",
        L"with space\\\\",
        L"\"",
        L"\"\"",
        L"a\"b",
        L"a\\\"b",
        L"a\\\\\"b",
        L"\\\\server\\share\\",
        L"tab\tand\nnewline",
        L"vt\vx",
        L" lead and trail ",
        L"\\\"",
        L"C:\\Program Files (x86)\\x.exe",
        L"--opt=\"quoted value\"",
        L"%PATH%",
        L"a&b|c<d>e^f",
    };
    return args;
}

TEST(QuoteArg, RoundTripsThroughThePlatformSplitter) {
    std::wstring all = L"prog.exe";
    for (const auto& arg : nasty_arguments()) {
        const auto words = split_command_line(L"prog.exe " + quote_arg(arg));
        ASSERT_EQ(words.size(), 2u) << to_utf8(arg);
        EXPECT_EQ(words[1], arg) << to_utf8(arg);
        all += L" " + quote_arg(arg);
    }
    std::vector<std::wstring> expected{L"prog.exe"};
    expected.insert(expected.end(), nasty_arguments().begin(), nasty_arguments().end());
    EXPECT_EQ(split_command_line(all), expected);
}

TEST(QuoteArg, RoundTripsIntoAChildsArguments) {
    std::wstring line = child_exe() + L" args";
    Lines expected;
    for (const auto& arg : nasty_arguments()) {
        line += L" " + quote_arg(arg);
        expected.push_back(hex(to_utf8(arg)));
    }
    Lines lines;
    const LineFunction onLine = [&](const std::string& l) { lines.push_back(l); };
    const auto r = run_process(line, {}, {}, onLine, nullptr, false, 0);
    ASSERT_TRUE(r.started);
    EXPECT_EQ(lines, expected);
}

// --- environment ----------------------------------------------------------------

TEST(Environment, BlockIsSortedWithoutCaseAndDoublyEnded) {
    const auto block = make_environment_block({{L"b", L"1"}, {L"A", L"2"}, {L"a2", L"3"}});
    const std::wstring text(block.begin(), block.end());
    EXPECT_EQ(text, std::wstring(L"A=2\0a2=3\0b=1\0\0", 14));
    EXPECT_EQ(make_environment_block({}), (std::vector<wchar_t>{L'\0', L'\0'}));
}

TEST(Environment, GetEnvLimitsValuesTo259Characters) {
    test::set_env("VK_PROCESS_TEST_VALUE", std::string(259, 'v'));
    EXPECT_EQ(get_env(L"VK_PROCESS_TEST_VALUE"), std::wstring(259, L'v'));
    test::set_env("VK_PROCESS_TEST_VALUE", std::string(260, 'v'));
    EXPECT_EQ(get_env(L"VK_PROCESS_TEST_VALUE"), L"");
    test::set_env("VK_PROCESS_TEST_VALUE", "");
    EXPECT_EQ(get_env(L"VK_PROCESS_TEST_VALUE"), L"");
}

TEST(Environment, ReadEnvironmentSeesOwnVariables) {
    test::set_env("VK_PROCESS_TEST_READ", "x=y");
    const auto env = read_environment();
    const auto it = env.find(L"VK_PROCESS_TEST_READ");
    ASSERT_NE(it, env.end());
    EXPECT_EQ(it->second, L"x=y");
    test::set_env("VK_PROCESS_TEST_READ", "");
}

TEST(Environment, CompareIgnoresCase) {
    EXPECT_EQ(compare_ordinal_ignore_case(L"Path", L"PATH"), 0);
    EXPECT_LT(compare_ordinal_ignore_case(L"a2", L"B"), 0);
    EXPECT_GT(compare_ordinal_ignore_case(L"b", L"A"), 0);
    EXPECT_LT(compare_ordinal_ignore_case(L"A", L"A2"), 0);
}

// --- running children ---------------------------------------------------------------

struct RunCase {
    const char* script;
    bool utf16;
    Lines expected;
};

TEST(RunProcess, DeliversTheChildsLines) {
    const RunCase cases[] = {
        {"hex 610d0a620a", false, {"a", "b"}},
        {"hex 610d0d0a", false, {"a\r"}},
        {"hex 0a0a", false, {"", ""}},
        {"hex 780a hex 6c617374", false, {"x", "last"}},
        {"hex 61 sleep 30 hex 0a62 sleep 30 hex 0a", false, {"a", "b"}},
        {"hex 61 sleep 30 hex 00 sleep 30 hex 0a00", true, {"a"}},
        {"hex 61000a0062", true, {"a"}},
        {"utf16 61c3a7c3a36f20f09f98800a", true, {"a\xc3\xa7\xc3\xa3o \xf0\x9f\x98\x80"}},
        {"hex 6f6b20c3a90a hex 636166e90a",
         false,
         {"ok \xc3\xa9", console_bytes_to_utf8("caf\xe9")}},
        {"", false, {}},
    };
    for (const auto& c : cases) {
        const ChildRun run = run_child(c.script, c.utf16);
        EXPECT_TRUE(run.result.started) << c.script;
        EXPECT_EQ(run.result.exitCode, 0) << c.script;
        EXPECT_EQ(run.lines, c.expected) << c.script;
    }
}

TEST(RunProcess, ReportsTheExitCode) {
    const ChildRun run = run_child("hex 6f0a exit 7");
    EXPECT_EQ(run.result.exitCode, 7);
    EXPECT_TRUE(run.result.started);
    EXPECT_FALSE(run.result.cancelled);
    EXPECT_FALSE(run.result.timedOut);
    EXPECT_EQ(run.lines, Lines{"o"});
}

TEST(RunProcess, MissingProgramDoesNotStart) {
    bool called = false;
    const LineFunction onLine = [&](const std::string&) { called = true; };
    const auto r = run_process(L"vk-no-such-program-here --x", {}, {}, onLine, nullptr, false, 0);
    EXPECT_EQ(r.exitCode, -1);
    EXPECT_FALSE(r.started);
    EXPECT_FALSE(r.cancelled);
    EXPECT_FALSE(r.timedOut);
    EXPECT_FALSE(called);
}

TEST(RunProcess, TimesOutASilentChild) {
    const ChildRun run = run_child("sleep 20000", false, 300);
    EXPECT_TRUE(run.result.started);
    EXPECT_TRUE(run.result.timedOut);
    EXPECT_FALSE(run.result.cancelled);
    EXPECT_EQ(run.result.exitCode, 1);
}

TEST(RunProcess, ZeroTimeOutNeverFires) {
    const ChildRun run = run_child("sleep 400 hex 6f6b0a", false, 0);
    EXPECT_FALSE(run.result.timedOut);
    EXPECT_EQ(run.lines, Lines{"ok"});
}

// Cancelled from another thread while the child is silent, and while it prints
// without pause (which must not shield it from cancellation or its time-out).
TEST(RunProcess, CancelsFromAnotherThread) {
    for (const char* script : {"hex 6f6b0a sleep 20000", "spam"}) {
        std::atomic<bool> cancel{false};
        std::atomic<bool> started{false};
        std::size_t lines = 0;
        const LineFunction onLine = [&](const std::string&) {
            ++lines;
            started = true;
        };
        // Cancel only once the child is running and has printed, then after a pause.
        std::thread canceller([&] {
            while (!started) {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            cancel = true;
        });
        // A runner that missed the flag would wait for the silent child's own end, which
        // reports no cancellation, or read the printing one until the test's bound.
        const ProcessResult r =
            run_process(child_exe() + L" " + from_utf8(script), {}, {}, onLine, &cancel, false, 0);
        started = true;
        canceller.join();
        EXPECT_TRUE(r.started) << script;
        EXPECT_TRUE(r.cancelled) << script;
        EXPECT_FALSE(r.timedOut) << script;
        EXPECT_EQ(r.exitCode, 1) << script;
        EXPECT_GT(lines, 0u) << script;
    }
}

TEST(RunProcess, TimesOutAChildThatNeverStopsPrinting) {
    std::size_t lines = 0;
    const LineFunction onLine = [&](const std::string&) { ++lines; };
    // On a busy machine a Windows child may need longer than a time-out just to start
    // under Wine; the time-out doubles until the child got to print before it fired.
    for (uint32_t timeoutMs = 1500;; timeoutMs *= 2) {
        lines = 0;
        const auto r =
            run_process(child_exe() + L" spam", {}, {}, onLine, nullptr, false, timeoutMs);
        EXPECT_TRUE(r.timedOut) << timeoutMs;
        EXPECT_EQ(r.exitCode, 1) << timeoutMs;
        if (lines > 0 || timeoutMs >= 24000) {
            break;
        }
    }
    EXPECT_GT(lines, 0u);
}

TEST(RunProcess, CancelAfterTheChildEndedIsNotACancellation) {
    std::atomic<bool> cancel{false};
    const LineFunction onLine = [&](const std::string&) { cancel = true; };
    const auto r =
        run_process(child_exe() + L" hex 6f6b0a exit 3", {}, {}, onLine, &cancel, false, 0);
    // The flag was set while the output was read; whether the child had ended by then
    // decides the report, but a cancelled run must report exit code 1.
    if (r.cancelled) {
        EXPECT_EQ(r.exitCode, 1);
    } else {
        EXPECT_EQ(r.exitCode, 3);
    }
    std::atomic<bool> late{false};
    const auto done = run_process(child_exe() + L" exit 4", {}, {}, {}, &late, false, 0);
    late = true;
    EXPECT_FALSE(done.cancelled);
    EXPECT_EQ(done.exitCode, 4);
}

TEST(RunProcess, EndsABackgroundGrandchildHoldingThePipe) {
    // A runner that waited for the pipe's end would also read the grandchild's "late".
    const ChildRun run = run_child("background 20000");
    ASSERT_EQ(run.lines.size(), 1u);
    ASSERT_EQ(run.lines[0].rfind("grandchild ", 0), 0u);
    const std::string pid = run.lines[0].substr(11);
    ASSERT_NE(pid, "0");
    // An ended process may take a moment to be gone; one that outlived the run for good
    // keeps this loop going until the test's own bound fails it by name.
    while (run_child("alive " + pid).result.exitCode != 1) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // Ended and reaped: nothing of the run is left below us, not even a zombie.
    EXPECT_EQ(test::descendants(test::current_pid()), std::vector<uint32_t>{});
}

// A cancelled or timed-out run ends everything its child started: a grandchild in the
// child's own process group, one in a group of its own (as Ninja starts its commands,
// which a signal to the child's group misses), and one whose parent ignores the polite
// request to end. Nothing of the run is left afterwards, ended processes included.
TEST(RunProcess, CancelAndTimeOutEndTheWholeTree) {
    struct Case {
        const char* script;
        bool cancel;
    };
    const Case cases[] = {
        {"background 60000 sleep 60000", true},
        {"detached 60000 sleep 60000", true},
        {"detached 60000 sleep 60000", false},
        {"ignoreterm detached 60000 sleep 60000", true},
        {"ignoreterm detached 60000 sleep 60000", false},
    };
    for (const Case& c : cases) {
        const std::string what = std::string(c.script) + (c.cancel ? ", cancelled" : ", timed out");
        std::string grandchild;
        bool seenRunning = false;
        std::atomic<bool> cancel{false};
        const LineFunction onLine = [&](const std::string& line) {
            if (line.rfind("grandchild ", 0) == 0) {
                grandchild = line.substr(11);
                // The tree as the check below sees it, while it runs.
                const auto below = test::descendants(test::current_pid());
                seenRunning =
                    std::find(below.begin(), below.end(),
                              static_cast<uint32_t>(std::stoul(grandchild))) != below.end();
                cancel = c.cancel;
            }
        };
        ProcessResult r;
        // The time-out doubles until the child got to start its grandchild before it
        // fired (a Windows child can start slowly under Wine).
        for (uint32_t timeoutMs = 2000; grandchild.empty() && timeoutMs <= 32000; timeoutMs *= 2) {
            r = run_process(child_exe() + L" " + from_utf8(c.script), {}, {}, onLine,
                            c.cancel ? &cancel : nullptr, false, c.cancel ? 0 : timeoutMs);
        }
        ASSERT_FALSE(grandchild.empty()) << what;
        ASSERT_NE(grandchild, "0") << what;
        EXPECT_TRUE(seenRunning) << what;
        EXPECT_TRUE(r.started) << what;
        EXPECT_EQ(r.cancelled, c.cancel) << what;
        EXPECT_EQ(r.timedOut, !c.cancel) << what;
        EXPECT_EQ(r.exitCode, 1) << what;
        EXPECT_FALSE(test::process_alive(static_cast<uint32_t>(std::stoul(grandchild))))
            << what << ": grandchild " << grandchild << " outlived the run";
        EXPECT_EQ(test::descendants(test::current_pid()), std::vector<uint32_t>{}) << what;
    }
}

TEST(RunProcess, GivesTheChildExactlyTheEnvironment) {
    const EnvironmentMap env = {{L"VK_ONE", L"1"}, {L"VK_TWO", L"zwei \xe7"}};
    ChildRun run = run_child("envdump", false, 0, nullptr, env);
    ASSERT_TRUE(run.result.started);
    // Wine gives every process it starts the system folder variables when they are
    // missing, and variables of its own.
    if (test::kWindows) {
        std::erase_if(run.lines, [](const std::string& l) {
            return l.rfind("SystemDrive=", 0) == 0 || l.rfind("SystemRoot=", 0) == 0 ||
                   l.rfind("WINE", 0) == 0;
        });
    }
    EXPECT_EQ(run.lines, (Lines{"VK_ONE=1", "VK_TWO=zwei \xc3\xa7"}));
}

TEST(RunProcess, InheritsTheEnvironmentWhenNoneIsGiven) {
    test::set_env("VK_PROCESS_TEST_INHERIT", "inherited");
    const ChildRun run = run_child("env VK_PROCESS_TEST_INHERIT");
    test::set_env("VK_PROCESS_TEST_INHERIT", "");
    EXPECT_EQ(run.lines, Lines{"VK_PROCESS_TEST_INHERIT=inherited"});
}

TEST(RunProcess, StartsInTheWorkingFolder) {
    test::TempDir dir;
    const ChildRun run = run_child("cwd", false, 0, nullptr, {}, wide_from_path(dir.path()));
    ASSERT_EQ(run.lines.size(), 1u);
    EXPECT_TRUE(std::filesystem::equivalent(path_from_utf8(run.lines[0]), dir.path()))
        << run.lines[0];
}

TEST(RunProcess, MissingWorkingFolderDoesNotStart) {
    test::TempDir dir;
    const ChildRun run = run_child("cwd", false, 0, nullptr, {}, wide_from_path(dir / "absent"));
    EXPECT_EQ(run.result.exitCode, -1);
    EXPECT_FALSE(run.result.started);
    EXPECT_TRUE(run.lines.empty());
}

TEST(RunProcess, RunsOnSeveralThreadsAtOnce) {
    std::vector<std::thread> threads;
    std::vector<ChildRun> runs(4);
    for (std::size_t i = 0; i < runs.size(); ++i) {
        threads.emplace_back([&runs, i] {
            runs[i] = run_child("hex 3" + std::to_string(i) + "0a sleep 200 hex 3" +
                                std::to_string(i) + "0a");
        });
    }
    for (auto& t : threads) {
        t.join();
    }
    for (std::size_t i = 0; i < runs.size(); ++i) {
        EXPECT_EQ(runs[i].lines, Lines(2, std::to_string(i)));
    }
}

TEST(RunProcess, ManyShortChildrenLeakNoHandles) {
    // A few runs first, so that lazily created system objects are already counted.
    for (int i = 0; i < 5; ++i) {
        run_child("exit 0");
    }
    const std::size_t before = test::open_handle_count();
    // Four threads at once: concurrent runs must not leak either. A Windows child takes
    // a good part of a second to start under Wine, where a thousand runs cost minutes:
    // there the test runs a hundred unless VK_TEST_CHILD_RUNS asks for more.
    constexpr int kThreads = 4;
    const std::string asked = to_utf8(get_env(L"VK_TEST_CHILD_RUNS"));
    const int runs = !asked.empty() ? std::stoi(asked) : test::kWindows ? 100 : 1000;
    const int kRunsEach = (runs + kThreads - 1) / kThreads;
    // Under Wine a program now and then fails to start on a loaded machine: it ends with
    // a status before it ran a line of its own (cmake/wine-emulator meets the same with
    // whole test programs). Such a child never reached its output, so its run says
    // nothing of the runner: it is started once more and counted. A child that ran to its
    // end and whose output did not arrive whole is always a failure.
    std::mutex mutex;
    std::vector<std::string> wrong;
    std::vector<std::string> notStarted;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < kRunsEach; ++i) {
                ChildRun run = run_child("hex 780a");
                if (test::kWindows && ended_before_it_ran(run)) {
                    {
                        const std::lock_guard lock(mutex);
                        notStarted.push_back(describe(run));
                    }
                    run = run_child("hex 780a");
                }
                if (run.lines != Lines{"x"} || run.result.exitCode != 0) {
                    const std::lock_guard lock(mutex);
                    wrong.push_back(describe(run));
                }
            }
        });
    }
    for (auto& t : threads) {
        t.join();
    }
    EXPECT_TRUE(wrong.empty()) << wrong.size() << " runs went wrong, the first: "
                               << (wrong.empty() ? "" : wrong[0]);
    for (const auto& run : notStarted) {
        std::printf("a child ended before it ran (%s); started once more\n", run.c_str());
    }
    EXPECT_LE(notStarted.size(), 3u) << "of " << kRunsEach * kThreads << " children";
    const std::size_t after = test::open_handle_count();
    EXPECT_LE(after, before + 2) << "before " << before << ", after " << after;
}

TEST(RunProcess, DecodesCmdUtf16Output) {
    if (!test::kWindows) {
        GTEST_SKIP() << "cmd.exe exists only on Windows";
    }
    Lines lines;
    const LineFunction onLine = [&](const std::string& l) { lines.push_back(l); };
    const auto r = run_process(L"cmd.exe /d /u /s /c \"echo a\u00e7\u00e3o&& echo two\"", {}, {},
                               onLine, nullptr, true, 30000);
    ASSERT_TRUE(r.started);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(lines, (Lines{"a\xc3\xa7\xc3\xa3o", "two"}));
}

} // namespace
} // namespace vk
