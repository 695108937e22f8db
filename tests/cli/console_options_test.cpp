#include "cli/console_options.h"

#include "foundation/text.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace vk::cli {
namespace {

using builder::Step;

ParseOutcome parse(std::vector<std::wstring> words, ConsoleOptions& options) {
    return parse_console_args(words, options);
}

TEST(ConsoleOptionsTest, UsageTextHasThirteenLines) {
    const std::string text = kUsageText;
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 13);
    EXPECT_EQ(text.rfind("uso: vk-builder --disc <disco 1.cdi>", 0), 0u);
    EXPECT_NE(text.find("\n  vk-builder --filmes <pasta data> [--ffmpeg <ffmpeg.exe>]\n"),
              std::string::npos);
    EXPECT_NE(text.find("\n                [--verify-vblanks N] [--tipo Release|Debug]\n"),
              std::string::npos);
}

TEST(ConsoleOptionsTest, ReadsEveryOption) {
    ConsoleOptions o;
    ASSERT_EQ(parse({L"--disc", L"a.cdi", L"--disc2", L"b.cdi", L"--out", L"--kit", L"--portatil",
                     L"--clean", L"--name", L"Jogo", L"--version-label", L"v2", L"--tipo",
                     L"Debug", L"--verify-vblanks", L"  30xyz", L"--projeto", L"p",
                     L"--somente-exportar", L"--disc", L"c.cdi"},
                    o),
              ParseOutcome::Ok);
    const builder::Request& r = o.request;
    EXPECT_EQ(r.disc1, "c.cdi"); // a later occurrence wins
    EXPECT_EQ(r.disc2, "b.cdi");
    EXPECT_EQ(r.out, "--kit"); // a value option takes the next word whatever it is
    EXPECT_EQ(r.portableSaves, std::optional<bool>(true));
    EXPECT_TRUE(r.clean);
    EXPECT_EQ(r.name, L"Jogo");
    EXPECT_EQ(r.versionLabel, "v2");
    EXPECT_EQ(r.buildType, "Debug");
    EXPECT_EQ(r.verifyVblanks, 30u);
    EXPECT_EQ(r.projectDir, "p");
    EXPECT_TRUE(r.exportOnly);
    EXPECT_EQ(choose_mode(o), Mode::Build);
}

TEST(ConsoleOptionsTest, UnusableCommandLines) {
    const std::vector<std::vector<std::wstring>> cases = {
        {L"--help"},
        {L"positional"},
        {L"--out"},
        {L"--disc", L"a", L"--Disc2", L"b"},
        {L"--audio-mod", L"in.wav"},
        {L"--verify-vblanks"},
    };
    for (const auto& words : cases) {
        ConsoleOptions o;
        EXPECT_EQ(parse(words, o), ParseOutcome::Usage) << vk::to_utf8(words[0]);
    }
}

TEST(ConsoleOptionsTest, VblankCountMustBeAPlainNumber) {
    for (const wchar_t* bad : {L"-1", L"+5", L"abc", L"", L"4294967296"}) {
        ConsoleOptions o;
        std::wstring word;
        EXPECT_EQ(parse_console_args({L"--verify-vblanks", bad}, o, &word),
                  ParseOutcome::BadVblankCount)
            << vk::to_utf8(std::wstring(bad));
        EXPECT_EQ(word, bad);
    }
    ConsoleOptions o;
    ASSERT_EQ(parse({L"--verify-vblanks", L"4294967295"}, o), ParseOutcome::Ok);
    EXPECT_EQ(o.request.verifyVblanks, 4294967295u);
}

TEST(ConsoleOptionsTest, ModeChoice) {
    ConsoleOptions both;
    ASSERT_EQ(parse({L"--filmes", L"data", L"--audio-mod", L"in.wav", L"out.ADP"}, both),
              ParseOutcome::Ok);
    EXPECT_EQ(choose_mode(both), Mode::AudioMod);
    EXPECT_EQ(both.audioOut, "out.ADP");
    ConsoleOptions films;
    ASSERT_EQ(parse({L"--filmes", L"data", L"--ffmpeg", L"/x/ffmpeg"}, films), ParseOutcome::Ok);
    EXPECT_EQ(choose_mode(films), Mode::Films);
    EXPECT_EQ(films.request.ffmpeg, "/x/ffmpeg");
}

TEST(ConsoleOptionsTest, ProgressPrintsOnPercentOrStepChange) {
    ProgressPrinter printer;
    EXPECT_EQ(printer.line(Step::Compile, 0.121), "[progresso] 12% compilando\n");
    EXPECT_EQ(printer.line(Step::Compile, 0.124), "");
    EXPECT_EQ(printer.line(Step::Compile, 0.13), "[progresso] 13% compilando\n");
    EXPECT_EQ(printer.line(Step::Package, 0.13), "[progresso] 13% montando o pacote\n");
    // The memory starts at step Done and -1%, so the first report always prints.
    ProgressPrinter fresh;
    EXPECT_EQ(fresh.line(Step::Done, 0.0), "[progresso] 0% concluido\n");
}

TEST(ConsoleOptionsTest, LogFilter) {
    EXPECT_TRUE(log_line_shown("== compilando", false));
    EXPECT_TRUE(log_line_shown("ERRO (compilando): x", false));
    EXPECT_TRUE(log_line_shown("OK: /x/Varnok", false));
    EXPECT_FALSE(log_line_shown("> cmake --build x", false));
    EXPECT_FALSE(log_line_shown(" == indented", false));
    EXPECT_TRUE(log_line_shown("> cmake --build x", true));
}

} // namespace
} // namespace vk::cli
