// The vk-builder program as a user meets it, on both targets: the usage texts and exit
// code 2 of every unusable command line, a build that fails with its "falhou em" and
// "log completo" lines, the log filter with and without VK_BUILDER_VERBOSE, and the
// audio-mod mode. The program runs as a child; its standard output and error arrive
// on one pipe, in order.
#include "audio/audio_mod.h"
#include "cli/console_options.h"
#include "foundation/process.h"
#include "foundation/text.h"
#include "tests/audio/wav_builder.h"
#include "tests/foundation/small_disk.h"
#include "tests/support/platform.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <vector>

namespace vk::cli {
namespace {

namespace fs = std::filesystem;
using vk::test::read_file;
using vk::test::TempDir;
using vk::test::write_file;

struct Outcome {
    int exitCode = -1;
    std::string output; // every line followed by "\n"
};

Outcome run_builder(const std::vector<std::string>& args, const EnvironmentMap& env = {},
                    const fs::path& workDir = fs::current_path()) {
    std::wstring command = vk::quote_arg(vk::from_utf8(VK_BUILDER_EXE));
    for (const std::string& arg : args) {
        command += L" " + vk::quote_arg(vk::from_utf8(arg));
    }
    Outcome run;
    const ProcessResult result = vk::run_process(
        command, vk::wide_from_path(workDir), env,
        [&](const std::string& line) { run.output += line + "\n"; }, nullptr, false, 120000);
    EXPECT_TRUE(result.started);
    run.exitCode = result.exitCode;
    return run;
}

const std::string kShortUsage =
    "uso: vk-builder --disc <disco 1.cdi> --disc2 <disco 2.cdi> --out <pasta> (veja --help)\n";

TEST(VkBuilderTest, UnusableCommandLinesPrintUsageAndExit2) {
    struct Case {
        std::vector<std::string> args;
        std::string output;
    };
    const Case cases[] = {
        {{}, kShortUsage},
        {{"--help"}, kUsageText},
        {{"--disc", "a.cdi", "--disc2", "b.cdi", "--out"}, kUsageText},
        {{"--Disc", "a.cdi"}, kUsageText},
        {{"solto"}, kUsageText},
        {{"--audio-mod", "entrada.wav"}, kUsageText},
        {{"--clean", "--tipo"}, kUsageText},
        {{"--disc", "a.cdi", "--out", "x"}, "informe os dois discos (--disc e --disc2)\n"},
        {{"--disc2", "b.cdi", "--out", "x"}, "informe os dois discos (--disc e --disc2)\n"},
        {{"--disc", "a.cdi", "--disc2", "b.cdi"}, kShortUsage},
        {{"--de-projeto", "p"}, kShortUsage},
        {{"--out", "x"}, kShortUsage},
        // A minus sign, 0 or a number beyond 32 bits ends the program before anything runs.
        {{"--verify-vblanks", "-1", "--disc", "a", "--disc2", "b", "--out", "x"},
         "--verify-vblanks: \"-1\" nao e um numero de 1 a 4294967295\n"},
        {{"--disc", "a", "--disc2", "b", "--out", "x", "--verify-vblanks", "0"},
         "--verify-vblanks: \"0\" nao e um numero de 1 a 4294967295\n"},
        {{"--verify-vblanks", "4294967296"},
         "--verify-vblanks: \"4294967296\" nao e um numero de 1 a 4294967295\n"},
    };
    for (const Case& c : cases) {
        std::string joined;
        for (const std::string& a : c.args) {
            joined += a + " ";
        }
        const Outcome run = run_builder(c.args);
        EXPECT_EQ(run.exitCode, 2) << joined;
        EXPECT_EQ(run.output, c.output) << joined;
    }
}

TEST(VkBuilderTest, FailedBuildPrintsTheStepTheMessageAndTheLog) {
    TempDir dir;
    const fs::path out = dir / "saida";
    const std::string missing = to_utf8(dir / "nada.cdi");
    write_file(dir / "d2.cdi", "x");
    const Outcome run =
        run_builder({"--disc", missing, "--disc2", to_utf8(dir / "d2.cdi"), "--out", to_utf8(out)});
    EXPECT_EQ(run.exitCode, 1);
    const std::string log = to_utf8(fs::absolute(out) / ".vk-build" / "builder.log");
    EXPECT_EQ(run.output, "== conferindo as entradas\n"
                          "[progresso] 0% conferindo as entradas\n"
                          "ERRO (conferindo as entradas): imagem nao encontrada: " +
                              missing +
                              "\n"
                              "falhou em \"conferindo as entradas\": imagem nao encontrada: " +
                              missing + "\nlog completo: " + log + "\n");
}

// Every entry below a folder with its contents: nothing written shows as no change.
std::map<std::string, std::string> picture(const fs::path& dir) {
    std::map<std::string, std::string> entries;
    for (const auto& entry : fs::recursive_directory_iterator(dir)) {
        entries[to_utf8(entry.path())] = entry.is_regular_file() ? read_file(entry.path()) : "/";
    }
    return entries;
}

// An installation as the output folder, a folder inside one, and an installation path
// taken by a file are refused in step 0, with exit code 1 and before anything is
// written.
TEST(VkBuilderTest, OutputFolderInAnInstallationIsRefusedUntouched) {
    TempDir dir;
    write_file(dir / "d1.cdi", "x");
    write_file(dir / "d2.cdi", "x");
    const fs::path installation = dir / "jogos" / "Varnok";
    write_file(installation / (vk::test::kWindows ? "Varnok.exe" : "Varnok"), "game");
    write_file(installation / ".vk-install", "133000000000000000\n");
    write_file(installation / "saves" / "slot1.sav", "mine");
    write_file(dir / "arquivo" / "Varnok", "not a folder");
    EnvironmentMap env = vk::read_environment();
    env[L"VK_BUILDER_CACHE"] = vk::wide_from_path(dir / "cache");
    const std::pair<fs::path, std::string> cases[] = {
        {installation, " e uma instalacao feita pelo Builder; escolha a pasta que a contem ("},
        {installation / "saves", " fica dentro da instalacao "},
        {dir / "arquivo", ""},
    };
    const auto before = picture(dir.path());
    for (const auto& [out, phrase] : cases) {
        const Outcome run = run_builder({"--disc", to_utf8(dir / "d1.cdi"), "--disc2",
                                         to_utf8(dir / "d2.cdi"), "--out", to_utf8(out)},
                                        env);
        EXPECT_EQ(run.exitCode, 1) << run.output;
        const std::string failed =
            phrase.empty() ? "falhou em \"conferindo as entradas\": a instalacao " +
                                 to_utf8(fs::absolute(out) / "Varnok") +
                                 " ja existe e nao e uma pasta; escolha outra pasta de saida\n"
                           : "falhou em \"conferindo as entradas\": a pasta de saida " +
                                 to_utf8(fs::absolute(out)) + phrase;
        EXPECT_NE(run.output.find(failed), std::string::npos) << run.output;
        EXPECT_EQ(picture(dir.path()), before) << to_utf8(out) << ": something was written";
    }
}

// A job that fails in the toolchain step (no compiler on an empty PATH) after its
// header lines: the filter hides them unless VK_BUILDER_VERBOSE is defined.
TEST(VkBuilderTest, LogFilterAndVerboseMode) {
    TempDir dir;
    write_file(dir / "d1.cdi", "x");
    write_file(dir / "d2.cdi", "x");
    EnvironmentMap env = vk::read_environment();
    env[L"VK_BUILDER_CACHE"] = vk::wide_from_path(dir / "cache");
    env[L"PATH"] = vk::wide_from_path(dir / "vazio");
    // The fake vswhere location: none, so the Windows search fails too.
    env[L"ProgramFiles(x86)"] = vk::wide_from_path(dir / "vazio");
    const std::vector<std::string> args = {"--disc",  to_utf8(dir / "d1.cdi"),
                                           "--disc2", to_utf8(dir / "d2.cdi"),
                                           "--out",   to_utf8(dir / "saida")};
    Outcome run = run_builder(args, env);
    EXPECT_EQ(run.exitCode, 1) << run.output;
    EXPECT_NE(run.output.find("== localizando o compilador\n"), std::string::npos);
    EXPECT_NE(run.output.find("\nERRO (localizando o compilador): "), std::string::npos);
    EXPECT_NE(run.output.find("\nfalhou em \"localizando o compilador\": "), std::string::npos);
    EXPECT_EQ(run.output.find("saida: "), std::string::npos) << run.output;

    env[L"VK_BUILDER_VERBOSE"] = L"";
    run = run_builder(args, env);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.output.find("\nsaida: " + to_utf8(fs::absolute(dir / "saida")) + "\n"),
              std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find("\ncache de compilacao: "), std::string::npos);
}

TEST(VkBuilderTest, AudioModConvertsAWav) {
    TempDir dir;
    std::vector<int16_t> samples;
    for (int i = 0; i < 2 * 11025; ++i) {
        samples.push_back(int16_t(8000 * std::sin(i * 0.05)));
    }
    write_file(dir / "voz.wav", native::audio::test::wav16(samples, 2, 22050));
    const fs::path adp = dir / "VOZ.ADP";
    write_file(adp, "an older file, replaced");

    // With --filmes too, the audio mode runs and the films are not touched.
    Outcome run = run_builder({"--filmes", to_utf8(dir / "sem-dados"), "--audio-mod",
                               to_utf8(dir / "voz.wav"), to_utf8(adp)});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    std::string error;
    const auto sound = native::audio::load_sound(dir / "voz.wav", &error);
    ASSERT_TRUE(sound) << error;
    const std::vector<uint8_t> expected = native::audio::encode_adp(*sound);
    EXPECT_EQ(read_file(adp), native::audio::test::string_of(expected));
    char line[512];
    std::snprintf(line, sizeof line,
                  "%s: 22050 Hz, 2 canal(is), 0.5 s -> %zu bytes (ADPCM da AICA)\n",
                  to_utf8(adp).c_str(), expected.size());
    EXPECT_EQ(run.output, line);

    run = run_builder({"--audio-mod", to_utf8(dir / "nada.wav"), to_utf8(dir / "X.ADP")});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.output.rfind("ERRO: ", 0), 0u) << run.output;
    EXPECT_FALSE(fs::exists(dir / "X.ADP"));

    run = run_builder({"--audio-mod", to_utf8(dir / "voz.wav"), to_utf8(dir / "nao" / "X.ADP")});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.output, "ERRO: nao foi possivel gravar " + to_utf8(dir / "nao" / "X.ADP") + "\n");
}

// Paths beyond ASCII on the command line, in the program's reading and writing and in
// its result line; an earlier output file is replaced.
TEST(VkBuilderTest, AudioModWithNonAsciiPaths) {
    TempDir dir;
    const fs::path folder = dir / vk::path_from_utf8("vozes \xc3\xa7\xc3\xa3o \xe4\xb8\xad");
    const fs::path wav = folder / vk::path_from_utf8("entr\xc3\xa9"
                                                     "e.wav");
    const fs::path adp = folder / vk::path_from_utf8("sa\xc3\xad"
                                                     "da.ADP");
    write_file(wav, native::audio::test::wav16(std::vector<int16_t>(8000, 1000), 1, 16000));
    write_file(adp, "an older file, replaced");
    const Outcome run = run_builder({"--audio-mod", to_utf8(wav), to_utf8(adp)});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(run.output, to_utf8(adp) + ": 16000 Hz, 1 canal(is), 0.5 s -> 4048 bytes (ADPCM da "
                                         "AICA)\n");
    EXPECT_EQ(fs::file_size(adp), 4048u);
    EXPECT_FALSE(fs::exists(folder / vk::path_from_utf8("sa\xc3\xad"
                                                        "da.ADP.tmp")));
}

// Sounds the stream file cannot hold are refused with their reason, and the earlier
// output stays as it was.
TEST(VkBuilderTest, AudioModRefusesWhatTheStreamFileCannotHold) {
    TempDir dir;
    const fs::path adp = dir / "SAIDA.ADP";
    write_file(adp, "the user's earlier file");
    struct Case {
        std::string wav;
        std::string reason;
    };
    const Case cases[] = {
        {native::audio::test::wav16(std::vector<int16_t>(60, 0), 6, 22050),
         " tem 6 canais; use mono ou estereo\n"},
        {native::audio::test::wav16(std::vector<int16_t>(20, 0), 1, 4294967295u),
         " tem 4294967295 Hz; taxa grande demais para o cabecalho do ADP\n"},
    };
    for (const Case& c : cases) {
        write_file(dir / "entrada.wav", c.wav);
        const Outcome run =
            run_builder({"--audio-mod", to_utf8(dir / "entrada.wav"), to_utf8(adp)});
        EXPECT_EQ(run.exitCode, 1) << run.output;
        EXPECT_EQ(run.output, "ERRO: " + to_utf8(dir / "entrada.wav") + c.reason);
        EXPECT_EQ(read_file(adp), "the user's earlier file");
    }
}

// A write that fails for lack of space leaves the earlier file whole, not a cut file
// whose header claims the full length, and no temporary file behind.
TEST(VkBuilderTest, AudioModOnAFullDiskKeepsTheEarlierFile) {
    TempDir dir;
    write_file(dir / "voz.wav",
               native::audio::test::wav16(std::vector<int16_t>(40000, 500), 1, 22050));
    test::SmallDisk disk(64 * 1024);
    if (disk.path().empty()) {
        GTEST_SKIP() << "no small disk: " << disk.why();
    }
    const fs::path adp = disk / "VOZ.ADP";
    write_file(adp, "the user's earlier file");
    test::fill_disk(disk / "enchimento");
    const Outcome run = run_builder({"--audio-mod", to_utf8(dir / "voz.wav"), to_utf8(adp)});
    EXPECT_EQ(run.exitCode, 1) << run.output;
    EXPECT_EQ(run.output, "ERRO: nao foi possivel gravar " + to_utf8(adp) + "\n");
    EXPECT_EQ(read_file(adp), "the user's earlier file");
    EXPECT_FALSE(fs::exists(disk / "VOZ.ADP.tmp"));
}

} // namespace
} // namespace vk::cli
