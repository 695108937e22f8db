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
    const std::string versao = read_file(install / "VERSAO.txt");
    EXPECT_NE(versao.find("\r\nCompilador: MSVC 14.99.0, SDK do Windows 10.0.99999.0\r\nRuntime "
                          "do MSVC: Microsoft.VC143.CRT\r\n"),
              std::string::npos)
        << versao;
    EXPECT_TRUE(run.logged("ok: limite de VBlanks atingido"));
    EXPECT_TRUE(run.logged("dados conferem"));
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
        command += L" " + vk::quote_arg(vk::from_utf8(to_utf8(arg)));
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
