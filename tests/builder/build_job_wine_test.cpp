// The Windows build job under Wine, from the two demo discs to an installed game, with a
// FAKE Visual Studio made here: a vcvars64.bat that sets the developer prompt's
// variables, an empty cl.exe and ninja.exe, a run-time DLL folder, and a FAKE cmake.exe
// (fake_cmake.cpp) that records its command lines and, for the build, places the game
// executable that CMake with MinGW-w64 built beforehand from the same generated sources
// and the stand-in kit (the kit_demo_wine test). The verification runs of the job are
// the real ones: the built game runs under Wine.
#include "builder/build.h"

#include "foundation/file_util.h"
#include "foundation/process.h"
#include "foundation/text.h"
#include "tests/builder/build_job_support.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <sstream>

namespace vk::builder {
namespace {

namespace fs = std::filesystem;
using namespace vk::builder::test;
using vk::test::read_file;
using vk::test::TempDir;
using vk::test::write_file;

std::string q(const std::string& text) {
    return to_utf8(vk::quote_arg(vk::from_utf8(text)));
}
std::string g(std::string text) {
    for (char& ch : text) {
        if (ch == '\\') {
            ch = '/';
        }
    }
    return text;
}

std::string logged_value(const JobRun& run, const std::string& start) {
    for (const std::string& line : run.log) {
        if (line.rfind(start, 0) == 0) {
            return line.substr(start.size());
        }
    }
    return {};
}

// The FAKE Visual Studio under `dir`; returns its vcvars64.bat.
fs::path make_fake_visual_studio(const fs::path& dir) {
    const fs::path vs = dir / "vs";
    const std::string vsText = to_utf8(vs);
    write_file(vs / "VC" / "Auxiliary" / "Build" / "vcvars64.bat",
               "@echo off\r\n"
               "set VCToolsInstallDir=" +
                   vsText +
                   "\\VC\\Tools\\MSVC\\14.99.0\\\r\n"
                   "set VCToolsVersion=14.99.0\r\n"
                   "set WindowsSdkDir=" +
                   vsText +
                   "\\sdk\\\r\n"
                   "set WindowsSDKVersion=10.0.99999.0\\\r\n"
                   "set VCToolsRedistDir=" +
                   vsText +
                   "\\VC\\Redist\\MSVC\\14.99.0\\\r\n"
                   "set PATH=" +
                   vsText + "\\bin;%PATH%\r\n");
    write_file(vs / "bin" / "cl.exe", "FAKE cl.exe: never run");
    const fs::path tools = vs / "Common7" / "IDE" / "CommonExtensions" / "Microsoft" / "CMake";
    fs::create_directories(tools / "CMake" / "bin");
    fs::copy_file(fs::path(VK_FAKE_CMAKE), tools / "CMake" / "bin" / "cmake.exe");
    write_file(tools / "Ninja" / "ninja.exe", "FAKE ninja.exe: never run");
    write_file(vs / "VC" / "Redist" / "MSVC" / "14.99.0" / "x64" / "Microsoft.VC143.CRT" /
                   "vcruntime140.dll",
               "FAKE run-time DLL");
    // A folder named like a DLL is no run-time file and is not packaged.
    write_file(vs / "VC" / "Redist" / "MSVC" / "14.99.0" / "x64" / "Microsoft.VC143.CRT" /
                   "pasta.dll" / "dentro.txt",
               "not a DLL");

    return vs / "VC" / "Auxiliary" / "Build" / "vcvars64.bat";
}

TEST(BuildJobWineTest, FullJobWithAFakeVisualStudio) {
    const fs::path discs = VK_DEMO_DISCS;
    const fs::path game = VK_FAKE_GAME_EXE;
    if (!fs::is_regular_file(discs / "disco1.cdi") || !fs::is_regular_file(game)) {
        GTEST_SKIP() << "needs the host build's demo discs and the kit_demo_wine game";
    }
    TempDir dir;
    const fs::path vcvars = make_fake_visual_studio(dir.path());
    const fs::path cmakeLog = dir / "cmake-lines.txt";
    set_env("VK_FAKE_CMAKE_LOG", to_utf8(cmakeLog));
    set_env("VK_FAKE_GAME", to_utf8(game));
    set_env("VK_BUILDER_CACHE", to_utf8(dir / "cache"));

    Request r;
    r.disc1 = discs / "disco1.cdi";
    r.disc2 = discs / "disco2.cdi";
    r.out = dir / "saida";
    r.kit = kKit;
    r.vcvars = vcvars;
    const JobRun run = run_job(r);
    ASSERT_TRUE(run.result.ok) << run.result.message << "\n" << all_lines(run);

    // The two command lines, exactly as the job wrote them.
    const std::string cmake = logged_value(run, "cmake: ");
    const std::string ninja = logged_value(run, "ninja: ");
    const fs::path cache = vk::path_from_utf8(logged_value(run, "cache de compilacao: "));
    const fs::path kit = fs::absolute(kKit);
    const std::string build = to_utf8(cache / "cmake");
    const std::string configure =
        q(cmake) + " -S " + q(to_utf8(kit)) + " -B " + q(build) + " -G Ninja " +
        q("-DCMAKE_MAKE_PROGRAM=" + g(ninja)) +
        " -DCMAKE_BUILD_TYPE=Release -DCMAKE_C_COMPILER=cl -DCMAKE_CXX_COMPILER=cl"
        " -DBUILD_TESTS=OFF -DVK_BUILD_TOOLS=OFF -DVK_BUILD_WINDOW=ON " +
        q("-DVK_GENERATED_DIR=" + g(to_utf8(cache / "generated"))) + " " +
        q("-DFETCHCONTENT_SOURCE_DIR_SDL3=" + g(to_utf8(kit / "third_party" / "SDL3"))) + " " +
        q("-DFETCHCONTENT_SOURCE_DIR_TOMLPLUSPLUS=" +
          g(to_utf8(kit / "third_party" / "tomlplusplus"))) +
        " -DFETCHCONTENT_FULLY_DISCONNECTED=ON " +
        q("-DVK_VERSION_OVERRIDE=" + vk::read_text_trimmed(kKit / "VERSION")) +
        " -DVK_MODS=OFF -DVK_MODS_DIR=";
    const std::string compile = q(cmake) + " --build " + q(build) + " --target Varnok";
    EXPECT_EQ(read_file(cmakeLog), configure + "\n" + compile + "\n");
    EXPECT_TRUE(run.logged("> " + configure));

    // The real verification runs passed; the package holds the run-time DLLs.
    const fs::path install = dir / "saida" / "Varnok";
    EXPECT_TRUE(fs::is_regular_file(install / "Varnok.exe"));
    EXPECT_EQ(read_file(install / "vcruntime140.dll"), "FAKE run-time DLL");
    EXPECT_FALSE(fs::exists(install / "pasta.dll"));
    const std::string versao = read_file(install / "VERSAO.txt");
    EXPECT_NE(versao.find("\r\nCompilador: MSVC 14.99.0, SDK do Windows 10.0.99999.0\r\nRuntime "
                          "do MSVC: Microsoft.VC143.CRT\r\n"),
              std::string::npos)
        << versao;
    EXPECT_TRUE(run.logged("ok: limite de VBlanks atingido"));
    EXPECT_TRUE(run.logged("dados conferem"));
}

// Failing configure and compile runs (the FAKE cmake fails on request) and a game that
// misbehaves on request in the verification runs: each failure has its kind, its step
// and the tool's or the game's own lines in the message, and the installation stays.
// A file the boot test makes is not installed.
TEST(BuildJobWineTest, FailuresOfTheToolsAndOfTheGame) {
    const fs::path discs = VK_DEMO_DISCS;
    const fs::path game = VK_FAKE_GAME_EXE;
    if (!fs::is_regular_file(discs / "disco1.cdi") || !fs::is_regular_file(game)) {
        GTEST_SKIP() << "needs the host build's demo discs and the kit_demo_wine game";
    }
    TempDir dir;
    Request r;
    r.disc1 = discs / "disco1.cdi";
    r.disc2 = discs / "disco2.cdi";
    r.out = dir / "saida";
    r.kit = kKit;
    r.vcvars = make_fake_visual_studio(dir.path());
    set_env("VK_FAKE_CMAKE_LOG", to_utf8(dir / "cmake-lines.txt"));
    set_env("VK_FAKE_GAME", to_utf8(game));
    set_env("VK_BUILDER_CACHE", to_utf8(dir / "cache"));
    const JobRun first = run_job(r);
    ASSERT_TRUE(first.result.ok) << first.result.message << "\n" << all_lines(first);
    const fs::path install = dir / "saida" / "Varnok";

    struct Case {
        const char* variable;
        const char* value;
        int kind;
        Step step;
        std::string start;
        std::string part;
    };
    const Case cases[] = {
        {"VK_FAKE_CMAKE_FAIL", "configure", 11, Step::Configure,
         "a configuracao do CMake falhou:\n", "FAKE cmake: erro pedido pelo teste (configure)"},
        {"VK_FAKE_CMAKE_FAIL", "build", 11, Step::Compile, "a compilacao falhou:\n",
         "FAKE cmake: erro pedido pelo teste (build)"},
        {"VK_GAME_MISBEHAVE", "version", 14, Step::Verify,
         "o executavel compilado nao respondeu a --version (codigo 0", "versao desconhecida"},
        {"VK_GAME_MISBEHAVE", "verify-data", 12, Step::Verify, "os dados do pacote nao conferem:\n",
         "dados com problema: diferenca pedida pelo teste"},
        {"VK_GAME_MISBEHAVE", "boot-no-ok", 12, Step::Verify,
         "o executavel compilado falhou no boot de teste (codigo 0):\n", ""},
        {"VK_GAME_MISBEHAVE", "boot-ok-exit-1", 12, Step::Verify,
         "o executavel compilado falhou no boot de teste (codigo 1):\n",
         "ok: limite de VBlanks atingido"},
    };
    for (const Case& c : cases) {
        const auto before = snapshot(install);
        set_env(c.variable, c.value);
        const JobRun run = run_job(r);
        set_env(c.variable, "");
        const std::string& message = run.result.message;
        EXPECT_EQ(run.result.errorKind, c.kind) << c.value << ": " << message;
        EXPECT_EQ(run.result.step, c.step) << c.value;
        EXPECT_EQ(message.rfind(c.start, 0), 0u) << c.value << ": " << message;
        EXPECT_NE(message.find(c.part), std::string::npos) << c.value << ": " << message;
        EXPECT_EQ(snapshot(install), before) << c.value;
        EXPECT_TRUE(staging_folders(dir / "saida").empty()) << c.value;
    }

    set_env("VK_GAME_MISBEHAVE", "boot-writes");
    JobRun run = run_job(r);
    ASSERT_TRUE(run.result.ok) << run.result.message << "\n" << all_lines(run);
    EXPECT_FALSE(fs::exists(install / "saves" / "memcard.bin"));
    write_file(install / "saves" / "memcard.bin", "40 horas de jogo\n");
    run = run_job(r);
    set_env("VK_GAME_MISBEHAVE", "");
    ASSERT_TRUE(run.result.ok) << run.result.message << "\n" << all_lines(run);
    EXPECT_EQ(read_file(install / "saves" / "memcard.bin"), "40 horas de jogo\n");
}

// The Windows console program runs the same job and ends with its result line.
TEST(BuildJobWineTest, VkBuilderExeBuildsWithTheFakeVisualStudio) {
    const fs::path discs = VK_DEMO_DISCS;
    const fs::path game = VK_FAKE_GAME_EXE;
    if (!fs::is_regular_file(discs / "disco1.cdi") || !fs::is_regular_file(game)) {
        GTEST_SKIP() << "needs the host build's demo discs and the kit_demo_wine game";
    }
    TempDir dir;
    const fs::path vcvars = make_fake_visual_studio(dir.path());
    set_env("VK_FAKE_CMAKE_LOG", to_utf8(dir / "cmake-lines.txt"));
    set_env("VK_FAKE_GAME", to_utf8(game));
    set_env("VK_BUILDER_CACHE", to_utf8(dir / "cache"));
    const fs::path out = dir / "saida";
    std::wstring command = vk::quote_arg(vk::from_utf8(VK_BUILDER_EXE));
    for (const fs::path& arg :
         {fs::path("--disc"), discs / "disco1.cdi", fs::path("--disc2"), discs / "disco2.cdi",
          fs::path("--out"), out, fs::path("--vcvars"), vcvars}) {
        command += L" " + vk::quote_arg(vk::wide_from_path(arg));
    }
    std::vector<std::string> lines;
    const ProcessResult result = vk::run_process(
        command, L"", {}, [&](const std::string& line) { lines.push_back(line); }, nullptr, false,
        600000);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(result.exitCode, 0) << lines.back();
    EXPECT_EQ(lines.back(), "instalado: " + to_utf8(out / "Varnok" / "Varnok.exe"));
    EXPECT_EQ(lines.front(), "== conferindo as entradas");
    EXPECT_TRUE(fs::is_regular_file(out / "Varnok" / "vcruntime140.dll"));
}

} // namespace
} // namespace vk::builder
