/*
 * Tests the console front end: argument parsing into ConsoleOptions, whose request is a
 * builder::Request, the usage text, the VBlank count syntax, the choice of mode, the progress
 * printer and the log filter. Parsing returns a ParseOutcome, and on a bad VBlank count it can
 * hand back the word it rejected. ProgressPrinter keeps the last step and percent it printed, so
 * each line() call depends on the calls before it.
 */
#include "cli/console_options.h"

#include "foundation/text.h"

#include <gtest/gtest.h>

#include <utility>

namespace vk::cli {
namespace {

using builder::Step;

ParseOutcome parse(std::vector<std::wstring> words, ConsoleOptions& options) {
    // Builds the word vector from a braced list and skips the optional rejected-word argument.
    return parse_console_args(words, options);
}

// The usage text line by line, blanks included, as the user reads it.
TEST(ConsoleOptionsTest, UsageTextIsTheThirteenLines) {
    // 16 blanks is the width of "uso: vk-builder ", so continuation lines sit under the first
    // option.
    const std::string pad(16, ' ');
    const std::string lines[] = {
        "uso: vk-builder --disc <disco 1.cdi> --disc2 <disco 2.cdi> --out <pasta> [--kit <pasta>] "
        "[--sdl3 <pasta>]",
        pad + "[--vcvars <vcvars64.bat> | --vswhere <vswhere.exe>] [--clean] [--name <subpasta>]",
        pad + "[--ffmpeg <ffmpeg.exe>]  decodificador dos filmes 4X (padrao: ffmpeg no PATH)",
        pad + "[--projeto <pasta>]      exporta o projeto C++ editavel",
        pad + "[--portatil | --documentos]  local dos saves (instalacao.toml)",
        "  vk-builder --de-projeto <pasta> --out <pasta> [--disc <cdi> --disc2 <cdi>]   compila o "
        "projeto (mods)",
        pad + "[--verify-vblanks N] [--tipo Release|Debug]",
        "  vk-builder --disc <cdi> --disc2 <cdi> --out <recursos> --projeto <pasta> "
        "--somente-exportar",
        pad + "(valida, prepara os dados em <recursos>, gera o C++ e exporta; sem compilador)",
        "  vk-builder --filmes <pasta data> [--ffmpeg <ffmpeg.exe>]",
        "  vk-builder --audio-mod <entrada.wav> <saida.ADP>   (WAV PCM -> stream ADPCM do jogo, "
        "para",
        pad + "mods\\assets\\STREAMS: dublagem e trilhas; mono ou estereo, a taxa do WAV)",
        pad + "(so converte os filmes 4X de uma pasta data\\ ja preparada em data\\video)",
    };
    std::string expected;
    for (const std::string& line : lines) {
        // Every line, including the last, ends with a newline.
        expected += line + "\n";
    }
    EXPECT_EQ(std::string(kUsageText), expected);
}

TEST(ConsoleOptionsTest, ReadsEveryOption) {
    ConsoleOptions o;
    // "--out" takes "--kit" as its value, so "--kit" is not read as an option; "  30xyz" reads as
    // 30, and --disc appears twice.
    ASSERT_EQ(parse({L"--disc",
                     L"a.cdi",
                     L"--disc2",
                     L"b.cdi",
                     L"--out",
                     L"--kit",
                     L"--portatil",
                     L"--clean",
                     L"--name",
                     L"Jogo",
                     L"--version-label",
                     L"v2",
                     L"--tipo",
                     L"Debug",
                     L"--verify-vblanks",
                     L"  30xyz",
                     L"--projeto",
                     L"p",
                     L"--somente-exportar",
                     L"--disc",
                     L"c.cdi"},
                    o),
              ParseOutcome::Ok);
    const builder::Request& r = o.request;
    EXPECT_EQ(r.disc1, "c.cdi"); // a later occurrence wins
    EXPECT_EQ(r.disc2, "b.cdi");
    EXPECT_EQ(r.out, "--kit"); // a value option takes the next word whatever it is
    // --portatil sets the optional to true rather than leaving it unset.
    EXPECT_EQ(r.portableSaves, std::optional<bool>(true));
    EXPECT_TRUE(r.clean);
    EXPECT_EQ(r.name, L"Jogo");
    EXPECT_EQ(r.versionLabel, "v2");
    EXPECT_EQ(r.buildType, "Debug");
    EXPECT_EQ(r.verifyVblanks, 30u);
    EXPECT_EQ(r.projectDir, "p");
    EXPECT_TRUE(r.exportOnly);
    // exportOnly still chooses Build mode.
    EXPECT_EQ(choose_mode(o), Mode::Build);
}

TEST(ConsoleOptionsTest, UnusableCommandLines) {
    // In order: help, a word that is not an option, a value option with no value, an option name
    // in the wrong case, --audio-mod with one file instead of two, and a VBlank option with no
    // value.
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

// Read as an unsigned decimal: blanks and a plus sign before it, anything after it
// ignored. A minus sign is refused rather than wrapped to 4294967295 - n, and 0 (no
// VBlank limit: a boot test that can only end in its time-out) in every spelling.
TEST(ConsoleOptionsTest, VblankCountIsAnUnsignedDecimal) {
    // Leading blanks and one plus sign are allowed, trailing text is dropped, and the full 32-bit
    // maximum is accepted.
    const std::pair<const wchar_t*, uint32_t> good[] = {
        {L"+5", 5}, {L" \t+7xyz", 7}, {L"1", 1}, {L"4294967295", 4294967295u}, {L"+0030", 30},
    };
    for (const auto& [text, value] : good) {
        ConsoleOptions o;
        ASSERT_EQ(parse({L"--verify-vblanks", text}, o), ParseOutcome::Ok)
            << vk::to_utf8(std::wstring(text));
        EXPECT_EQ(o.request.verifyVblanks, value) << vk::to_utf8(std::wstring(text));
    }
    // "0x10" reads as 0 followed by ignored text and is refused as zero; "4294967296" is one more
    // than the largest value and is refused rather than wrapped.
    for (const wchar_t* bad :
         {L"-1", L"-0", L"+", L"++5", L"+-5", L"+ 5", L"abc", L"", L"4294967296", L"+4294967296",
          L"0", L"+0", L" 000", L"0x10", L"0 "}) {
        ConsoleOptions o;
        std::wstring word;
        // The third argument receives the exact word that was refused.
        EXPECT_EQ(parse_console_args({L"--verify-vblanks", bad}, o, &word),
                  ParseOutcome::BadVblankCount)
            << vk::to_utf8(std::wstring(bad));
        EXPECT_EQ(word, bad);
    }
}

TEST(ConsoleOptionsTest, ModeChoice) {
    ConsoleOptions both;
    // With both --filmes and --audio-mod, AudioMod is chosen; audioOut is the second word after
    // --audio-mod.
    ASSERT_EQ(parse({L"--filmes", L"data", L"--audio-mod", L"in.wav", L"out.ADP"}, both),
              ParseOutcome::Ok);
    EXPECT_EQ(choose_mode(both), Mode::AudioMod);
    EXPECT_EQ(both.audioOut, "out.ADP");
    ConsoleOptions films;
    // --ffmpeg is stored in the request even in Films mode.
    ASSERT_EQ(parse({L"--filmes", L"data", L"--ffmpeg", L"/x/ffmpeg"}, films), ParseOutcome::Ok);
    EXPECT_EQ(choose_mode(films), Mode::Films);
    EXPECT_EQ(films.request.ffmpeg, "/x/ffmpeg");
}

TEST(ConsoleOptionsTest, ProgressPrintsOnPercentOrStepChange) {
    ProgressPrinter printer;
    // 0.121 is 12%; 0.124 is still 12% at the same step, so nothing is printed; 0.13 moves to 13%.
    EXPECT_EQ(printer.line(Step::Compile, 0.121), "[progresso] 12% compilando\n");
    EXPECT_EQ(printer.line(Step::Compile, 0.124), "");
    EXPECT_EQ(printer.line(Step::Compile, 0.13), "[progresso] 13% compilando\n");
    // A change of step prints even at the same percent.
    EXPECT_EQ(printer.line(Step::Package, 0.13), "[progresso] 13% montando o pacote\n");
    // The memory starts at step Done and -1%, so the first report always prints.
    ProgressPrinter fresh;
    EXPECT_EQ(fresh.line(Step::Done, 0.0), "[progresso] 0% concluido\n");
}

TEST(ConsoleOptionsTest, LogFilter) {
    // Lines beginning "==", "ERRO" or "OK:" are always shown.
    EXPECT_TRUE(log_line_shown("== compilando", false));
    EXPECT_TRUE(log_line_shown("ERRO (compilando): x", false));
    EXPECT_TRUE(log_line_shown("OK: /x/Varnok", false));
    // "> " command lines are hidden unless the second argument is true.
    EXPECT_FALSE(log_line_shown("> cmake --build x", false));
    // The match is at the very start of the line, so an indented "==" is hidden.
    EXPECT_FALSE(log_line_shown(" == indented", false));
    EXPECT_TRUE(log_line_shown("> cmake --build x", true));
}

} // namespace
} // namespace vk::cli
