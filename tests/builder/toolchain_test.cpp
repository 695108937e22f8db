/*
 * Tests how the build toolchain is found. It covers the shared parsing helpers (case-insensitive
 * environment lookup, PATH search, trimming, turning `set` output into an environment map, finding
 * the CRT folder, naming the compiler, the help text), discovery on Windows and discovery on
 * Linux. On Windows, FakeVisualStudio lays out a fake installation whose vcvars64.bat only runs
 * `set` lines, and a copied fake vswhere program takes its exit code and output from a
 * fake_vswhere.txt beside it. Tests edit the fake and must call write() before calling
 * find_toolchain. On Linux the real host tools are used, and PATH, CC and CXX are changed in the
 * tests and restored in TearDown.
 */
#include "builder/toolchain.h"

#include "foundation/file_util.h"
#include "foundation/text.h"
#include "tests/foundation/process_os.h"
#include "tests/support/platform.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace vk::builder {
namespace {

namespace fs = std::filesystem;

// The separator between PATH entries on each host.
const wchar_t kSep = test::kWindows ? L';' : L':';

// The path with each component joined on its own, so that it prints with the
// platform's separators.
fs::path join(const fs::path& root, const std::string& relative) {
    // Splits on '/' and appends each piece with /=, so "a/b/c" becomes root/"a"/"b"/"c" and prints
    // with backslashes on Windows. The piece after the last slash, or the whole string if it has
    // none, is appended on return.
    fs::path p = root;
    std::size_t start = 0;
    for (std::size_t slash; (slash = relative.find('/', start)) != std::string::npos;
         start = slash + 1) {
        p /= relative.substr(start, slash - start);
    }
    return p / relative.substr(start);
}

// --- the shared parsing -----------------------------------------------------------------

TEST(ToolchainParsing, FindEnvIgnoresCase) {
    // The keys are stored in mixed case and looked up in upper case; a name that is absent gives
    // an empty string rather than an error.
    const EnvironmentMap env = {{L"Path", L"a"}, {L"windir", L"w"}};
    EXPECT_EQ(find_env(env, L"PATH"), L"a");
    EXPECT_EQ(find_env(env, L"WINDIR"), L"w");
    EXPECT_EQ(find_env(env, L"PATHEXT"), L"");
}

TEST(ToolchainParsing, SearchPathSkipsEmptyEntriesAndMatchesPathInAnyCase) {
    test::TempDir dir;
    test::write_file(dir / "two" / "tool.exe", "x");
    test::write_file(dir / "three" / "tool.exe", "x");
    // The first entry holds a folder called tool.exe, which must be passed over, so the search
    // accepts only a regular file.
    fs::create_directories(dir / "one" / "tool.exe"); // a folder, not the program
    // The list begins with an empty entry, has a doubled separator and ends with one, so empty
    // entries must be skipped.
    const std::wstring path = std::wstring(1, kSep) + wide_from_path(dir / "one") + kSep + kSep +
                              wide_from_path(dir / "two") + kSep + wide_from_path(dir / "three") +
                              kSep;
    // Both two and three hold tool.exe; the earlier PATH entry wins.
    EXPECT_EQ(search_path({{L"Path", path}}, L"tool.exe"), dir / "two" / "tool.exe");
    // The variable's name is matched in any case, here "pATH".
    EXPECT_EQ(search_path({{L"pATH", path}}, L"tool.exe"), dir / "two" / "tool.exe");
    EXPECT_EQ(search_path({{L"Path", path}}, L"other.exe"), fs::path());
    EXPECT_EQ(search_path({}, L"tool.exe"), fs::path());
    EXPECT_EQ(search_path({{L"PATH", L""}}, L"tool.exe"), fs::path());
}

TEST(ToolchainParsing, TrimsTrailingBackslashesAndBlanks) {
    EXPECT_EQ(trim_trailing_slash_space("C:\\VS\\ \\ "), "C:\\VS");
    EXPECT_EQ(trim_trailing_slash_space("14.38.33130\\"), "14.38.33130");
    EXPECT_EQ(trim_trailing_slash_space("\\\\ "), "");
    EXPECT_EQ(trim_trailing_slash_space("a b"), "a b");
}

TEST(ToolchainParsing, SetOutputBecomesTheEnvironment) {
    const EnvironmentMap env = parse_set_output({
        "=C:=C:\\work",
        "Path=C:\\bin;;C:\\x",
        "A=1",
        "A=2",
        "EMPTY=",
        "no equals sign",
        "=",
        "x",
        "VK_VCVARS_PATH=C:\\VS\\vcvars64.bat",
        "VALUE=a=b",
        "ACENTO=\xc3\xa7",
    });
    // Each line is split at the first '=' after its first character, so "=C:=C:\work" gives key
    // "=C:", and "VALUE=a=b" keeps "a=b". Lines without such an '=' ("=", "x", "no equals sign")
    // are dropped, a later A replaces the earlier one, VK_VCVARS_PATH is left out, and UTF-8
    // values are widened.
    const EnvironmentMap expected = {
        {L"=C:", L"C:\\work"}, {L"Path", L"C:\\bin;;C:\\x"}, {L"A", L"2"},
        {L"EMPTY", L""},       {L"VALUE", L"a=b"},           {L"ACENTO", L"\u00e7"},
    };
    EXPECT_EQ(env, expected);
}

TEST(ToolchainParsing, CrtFolderIsTheDirectoryEndingInCrt) {
    test::TempDir dir;
    const fs::path x64 = dir / "redist" / "x64";
    // A file with a CRT-like name is ignored, since a directory is required.
    test::write_file(x64 / "Microsoft.VC143.A.CRT", "a file, not a folder");
    fs::create_directories(x64 / "Microsoft.VC143.OpenMP");
    fs::create_directories(x64 / "Microsoft.VC143.CRT");
    // Other.CRT is also a folder ending in .CRT, yet it is not chosen, and once
    // Microsoft.VC143.CRT is removed the result is empty, so the match needs more than that
    // ending.
    fs::create_directories(x64 / "Other.CRT");
    EXPECT_EQ(find_crt_dir(dir / "redist"), x64 / "Microsoft.VC143.CRT");
    fs::remove_all(x64 / "Microsoft.VC143.CRT");
    EXPECT_EQ(find_crt_dir(dir / "redist"), fs::path());
    // A redist folder that does not exist gives an empty path, not an exception.
    EXPECT_EQ(find_crt_dir(dir / "absent"), fs::path());
}

TEST(ToolchainParsing, DescribesTheCompiler) {
    // GCC lines become "GCC " plus their last word; the gcc case below shows that the last word is
    // taken even when it is a date rather than the version.
    EXPECT_EQ(describe_compiler("c++ (Debian 12.2.0-14) 12.2.0"), "GCC 12.2.0");
    EXPECT_EQ(describe_compiler("g++-12 (Debian 12.2.0-14) 12.2.0"), "GCC 12.2.0");
    EXPECT_EQ(describe_compiler("gcc (GCC) 13.1.1 20230614"), "GCC 20230614");
    // Clang lines give the word after "version", and anything after it is dropped.
    EXPECT_EQ(describe_compiler("Debian clang version 14.0.6"), "Clang 14.0.6");
    EXPECT_EQ(describe_compiler("Ubuntu clang version 15.0.7 (x)"), "Clang 15.0.7");
    // Text in neither form comes back unchanged.
    EXPECT_EQ(describe_compiler("tcc version 0.9.27"), "tcc version 0.9.27");
}

TEST(ToolchainParsing, HelpTextIsSixLinesWithTheDownloadAddress) {
    const std::string help = kToolchainHelp;
    // Five newlines and no trailing one make exactly six lines.
    EXPECT_EQ(std::count(help.begin(), help.end(), '\n'), 5);
    EXPECT_NE(help.back(), '\n');
    // The download address must start its own line.
    EXPECT_NE(help.find("\nhttps://visualstudio.microsoft.com/"), std::string::npos);
    EXPECT_NE(help.find("(Ferramentas para Visual Studio)\n"), std::string::npos);
}

// --- Windows: fake Visual Studio trees ----------------------------------------------------

// A fake installation: vcvars64.bat that sets the variables, fake cl/cmake/ninja files
// and a redistributable folder with CRT and OpenMP folders. Only our protocol is tested.
struct FakeVisualStudio {
    // The folder the fake installation is built in; vswhere's default answer and every expected
    // path derive from it.
    fs::path root;
    // The `set` lines vcvars64.bat runs; tests edit or drop them and then call write().
    std::vector<std::string> vcvarsLines;
    int vcvarsExit = 0;

    explicit FakeVisualStudio(const fs::path& at) : root(at) {
        const std::string r = to_utf8(root);
        // The values end in backslashes and a blank to exercise trimming, and Path starts with
        // ';', holds ';;' and ends with %PATH%, so the inherited PATH stays after the cl.exe
        // folder.
        vcvarsLines = {
            "set \"VCToolsInstallDir=" + r + "\\VC\\Tools\\MSVC\\14.38.33130\\\"",
            "set \"VCToolsVersion=14.38.33130\\ \"",
            "set \"WindowsSdkDir=" + r + "\\Kits\\10\\\"",
            "set \"WindowsSDKVersion=10.0.22621.0\\\"",
            "set \"VCToolsRedistDir=" + r + "\\VC\\Redist\\MSVC\\14.38.33135\\\"",
            "set \"Path=;" + r + "\\VC\\Tools\\MSVC\\14.38.33130\\bin\\Hostx64\\x64;;%PATH%\"",
        };
        // cl.exe sits in the folder that Path above names; removing it yields "cl.exe nao esta no
        // PATH do vcvars".
        test::write_file(join(root, "VC/Tools/MSVC/14.38.33130/bin/Hostx64/x64/cl.exe"), "fake");
        test::write_file(cmake(), "fake");
        test::write_file(ninja(), "fake");
        // The CRT folder lies under the VCToolsRedistDir set above, in x64, next to an OpenMP
        // folder that must not be taken for it.
        fs::create_directories(crt());
        fs::create_directories(join(root, "VC/Redist/MSVC/14.38.33135/x64/Microsoft.VC143.OpenMP"));
    }
    fs::path vcvars() const { return root / "VC" / "Auxiliary" / "Build" / "vcvars64.bat"; }
    fs::path cmake() const {
        return join(root, "Common7/IDE/CommonExtensions/Microsoft/CMake/CMake/bin/cmake.exe");
    }
    fs::path ninja() const {
        return join(root, "Common7/IDE/CommonExtensions/Microsoft/CMake/Ninja/ninja.exe");
    }
    fs::path crt() const {
        return join(root, "VC/Redist/MSVC/14.38.33135/x64/Microsoft.VC143.CRT");
    }
    void drop(const std::string& variable) {
        // Only lines that start with `set "` followed by the name and '=' are removed, so dropping
        // VCToolsInstallDir leaves VCToolsVersion in place.
        std::erase_if(vcvarsLines, [&](const std::string& l) {
            return l.rfind("set \"" + variable + "=", 0) == 0;
        });
    }
    void write() const {
        // The batch uses CRLF lines and ends with exit /b carrying vcvarsExit, which is how a
        // failing vcvars is simulated.
        std::string bat = "@echo off\r\n";
        for (const auto& l : vcvarsLines) {
            bat += l + "\r\n";
        }
        bat += "exit /b " + std::to_string(vcvarsExit) + "\r\n";
        test::write_file(vcvars(), bat);
    }
};

class WindowsToolchain : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!test::kWindows) {
            // On other hosts the test is skipped before any fake tree is built.
            GTEST_SKIP() << "Visual Studio discovery exists only on Windows";
        }
        // The folder name contains blanks, so paths given to cmd and vswhere must survive quoting.
        vs = std::make_unique<FakeVisualStudio>(dir / "Fake VS 2022");
        vs->write();
        vswhere = dir / "installer" / "fake_vswhere.exe";
        fs::create_directories(vswhere.parent_path());
        // The fake vswhere is copied to a per-test folder, so each test's fake_vswhere.txt beside
        // it is its own.
        fs::copy_file(exe_dir() / "fake_vswhere.exe", vswhere);
        // By default vswhere exits 0 and prints the root with a trailing backslash, a blank and
        // CRLF, which discovery must trim back to vs->root.
        answer("0", to_utf8(vs->root) + "\\ \r\n");
    }
    // What the fake vswhere prints and its exit code.
    void answer(const std::string& code, const std::string& output) {
        // The first line is the exit code and the rest is printed as output.
        test::write_file(vswhere.parent_path() / "fake_vswhere.txt", code + "\n" + output);
    }
    std::string failure(const ToolchainOptions& options) {
        try {
            // A null log callback is passed, and any success becomes the text "(no failure)" so it
            // shows up in the comparison.
            find_toolchain(options, nullptr);
        } catch (const std::runtime_error& e) {
            return e.what();
        }
        return "(no failure)";
    }
    // Failures that come with guidance are the message, a blank line and then the help text.
    std::string help(const std::string& text) { return text + "\n\n" + kToolchainHelp; }

    test::TempDir dir;
    std::unique_ptr<FakeVisualStudio> vs;
    fs::path vswhere;
    // Gives each fresh fake in FailuresAfterVcvarsRan its own folder.
    int counter = 0;
};

TEST_F(WindowsToolchain, FindsTheFakeInstallationThroughVswhere) {
    std::vector<std::string> log;
    const Toolchain tc =
        find_toolchain({vswhere, {}}, [&](const std::string& l) { log.push_back(l); });
    EXPECT_EQ(tc.installDir, vs->root); // trailing backslash and blank removed
    EXPECT_EQ(tc.vcvars, vs->vcvars());
    EXPECT_EQ(tc.cmake, vs->cmake());
    EXPECT_EQ(tc.ninja, vs->ninja());
    EXPECT_EQ(tc.crtDir, vs->crt());
    EXPECT_EQ(tc.msvcVersion, "14.38.33130");
    EXPECT_EQ(tc.sdkVersion, "10.0.22621.0");
    // VK_VCVARS_PATH must be absent altogether, not merely empty, as count shows.
    EXPECT_EQ(find_env(tc.env, L"VK_VCVARS_PATH"), L"");
    EXPECT_EQ(tc.env.count(L"VK_VCVARS_PATH"), 0u);
    EXPECT_NE(find_env(tc.env, L"WindowsSdkDir"), L"");
    // The log is exactly these four lines in this order.
    EXPECT_EQ(log, (std::vector<std::string>{
                       "compilador: " + to_utf8(vs->root),
                       "MSVC 14.38.33130, SDK do Windows 10.0.22621.0",
                       "cmake: " + to_utf8(vs->cmake()),
                       "ninja: " + to_utf8(vs->ninja()),
                   }));
}

TEST_F(WindowsToolchain, VswhereInItsStandardPlaceUnderProgramFilesX86) {
    // No vswhere is passed, so discovery must look under ProgramFiles(x86) in the Visual Studio
    // Installer folder; both the program and its answer file are copied there.
    const fs::path base = dir / "Program Files (x86)";
    const fs::path standard = base / "Microsoft Visual Studio" / "Installer" / "vswhere.exe";
    fs::create_directories(standard.parent_path());
    fs::copy_file(vswhere, standard);
    fs::copy_file(vswhere.parent_path() / "fake_vswhere.txt",
                  standard.parent_path() / "fake_vswhere.txt");
    // The variable is saved and restored after the try block, so a failure cannot leave it
    // pointing into the temporary folder.
    const std::string saved = to_utf8(get_env(L"ProgramFiles(x86)"));
    test::set_env("ProgramFiles(x86)", to_utf8(base));
    std::string found;
    try {
        found = to_utf8(find_toolchain({}, nullptr).installDir);
    } catch (const std::exception& e) {
        found = e.what();
    }
    test::set_env("ProgramFiles(x86)", saved);
    EXPECT_EQ(found, to_utf8(vs->root));
}

TEST_F(WindowsToolchain, GivenVcvarsSkipsVswhere) {
    // vswhere now fails, so success shows it was never run once vcvars is given.
    answer("1", "");
    const Toolchain tc = find_toolchain({vswhere, vs->vcvars()}, nullptr);
    EXPECT_EQ(tc.installDir, vs->root);
    EXPECT_EQ(tc.vcvars, vs->vcvars());
}

TEST_F(WindowsToolchain, CmakeAndNinjaFromPathWhenNotInTheInstallation) {
    // ninja is removed from the installation, and the next lines make vcvars append a tools folder
    // to PATH, so ninja must be searched in the environment vcvars produced, while cmake still
    // comes from the installation.
    fs::remove(vs->ninja());
    const fs::path tools = dir / "tools";
    test::write_file(tools / "ninja.exe", "fake");
    vs->vcvarsLines.push_back("set \"PATH=%PATH%;" + to_utf8(tools) + "\"");
    vs->write();
    const Toolchain tc = find_toolchain({vswhere, {}}, nullptr);
    EXPECT_EQ(tc.cmake, vs->cmake());
    EXPECT_EQ(tc.ninja, tools / "ninja.exe");
}

// A cmd.exe waiting in the current folder (here the fake vswhere, which fails with code
// 5) is not the one that runs vcvars64.bat: the system folder's is.
TEST_F(WindowsToolchain, PlantedCmdInTheCurrentFolderIsNotRun) {
    const fs::path planted = dir / "planted";
    fs::create_directories(planted);
    // The planted cmd.exe is the fake vswhere answering code 5, so if it ran the outcome would be
    // a failure message rather than the installation folder.
    fs::copy_file(exe_dir() / "fake_vswhere.exe", planted / "cmd.exe");
    test::write_file(planted / "fake_vswhere.txt", "5\nplanted cmd.exe ran\r\n");
    const fs::path saved = fs::current_path();
    fs::current_path(planted);
    std::string outcome;
    try {
        outcome = to_utf8(find_toolchain({{}, vs->vcvars()}, nullptr).installDir);
    } catch (const std::exception& e) {
        outcome = e.what();
    }
    // The current folder is restored before the check, whatever find_toolchain did.
    fs::current_path(saved);
    EXPECT_EQ(outcome, to_utf8(vs->root));
}

TEST_F(WindowsToolchain, EachFailureHasItsMessage) {
    const fs::path noVcvars = dir / "nowhere" / "vcvars64.bat";
    // A missing vcvars64.bat that was given explicitly is reported without the help text.
    EXPECT_EQ(failure({vswhere, noVcvars}), "vcvars64.bat nao encontrado: " + to_utf8(noVcvars));

    const fs::path noVswhere = dir / "nowhere" / "vswhere.exe";
    EXPECT_EQ(failure({noVswhere, {}}),
              help("Visual Studio / Build Tools nao encontrado (sem " + to_utf8(noVswhere) + ")."));

    const std::string none =
        help("nenhuma instalacao do Visual Studio com o compilador C++ x64 foi encontrada.");
    // Output with only blank lines counts as no installation.
    answer("0", "\r\n\r\n");
    EXPECT_EQ(failure({vswhere, {}}), none);
    // A nonzero exit code gives the same result even when the output names a valid installation,
    // so the output is not used.
    answer("87", to_utf8(vs->root) + "\r\n");
    EXPECT_EQ(failure({vswhere, {}}), none);

    // The named installation exists on paper but has no vcvars64.bat.
    answer("0", to_utf8(dir / "Other VS") + "\r\n");
    EXPECT_EQ(failure({vswhere, {}}),
              help("instalacao incompleta: falta " +
                   to_utf8(dir / "Other VS" / "VC" / "Auxiliary" / "Build" / "vcvars64.bat")));
}

TEST_F(WindowsToolchain, FailuresAfterVcvarsRan) {
    // Each call builds a fresh fake in a new folder, applies one change, writes it and passes
    // vcvars directly, so vswhere plays no part.
    const auto with = [&](auto change) {
        FakeVisualStudio fresh(dir / ("VS " + std::to_string(++counter)));
        change(fresh);
        fresh.write();
        return failure({{}, fresh.vcvars()});
    };
    EXPECT_EQ(with([](FakeVisualStudio& v) { v.vcvarsExit = 3; }),
              "vcvars64.bat falhou (codigo 3)");
    EXPECT_EQ(with([](FakeVisualStudio& v) { v.drop("VCToolsInstallDir"); }),
              help("o vcvars64.bat nao configurou o compilador C++ x64."));
    EXPECT_EQ(with([](FakeVisualStudio& v) { v.drop("WindowsSdkDir"); }),
              help("SDK do Windows nao encontrado na instalacao."));
    EXPECT_EQ(with([](FakeVisualStudio& v) {
                  fs::remove(join(v.root, "VC/Tools/MSVC/14.38.33130/bin/Hostx64/x64/cl.exe"));
              }),
              "cl.exe nao esta no PATH do vcvars");
    EXPECT_EQ(with([](FakeVisualStudio& v) { fs::remove(v.cmake()); }),
              help("CMake ou Ninja nao encontrado (componente \"Ferramentas CMake do C++\")."));
    // A missing CRT folder and an unset VCToolsRedistDir give the same message.
    EXPECT_EQ(with([](FakeVisualStudio& v) { fs::remove_all(v.crt()); }),
              "runtime redistribuivel do MSVC (Microsoft.VC*.CRT) nao encontrado");
    EXPECT_EQ(with([](FakeVisualStudio& v) { v.drop("VCToolsRedistDir"); }),
              "runtime redistribuivel do MSVC (Microsoft.VC*.CRT) nao encontrado");
}

// --- Linux: the host's own tools ----------------------------------------------------------

class HostToolchain : public ::testing::Test {
  protected:
    void SetUp() override {
        if (test::kWindows) {
            GTEST_SKIP() << "the host toolchain is the Linux port's";
        }
        // Saved in SetUp and put back in TearDown, so changes to PATH, CC and CXX in one test
        // cannot leak into the next.
        for (const char* name : {"PATH", "CC", "CXX"}) {
            saved.emplace_back(name, to_utf8(get_env(from_utf8(name).c_str())));
        }
    }
    void TearDown() override {
        for (const auto& [name, value] : saved) {
            test::set_env(name, value);
        }
    }
    std::vector<std::pair<std::string, std::string>> saved;
};

TEST_F(HostToolchain, FindsTheMachinesCmakeNinjaAndCompilers) {
    // With CC and CXX empty, discovery falls back to the default names cc and c++ searched in
    // PATH, as the messages in NamesWhatPathLacks show.
    test::set_env("CC", "");
    test::set_env("CXX", "");
    std::vector<std::string> log;
    const Toolchain tc = find_toolchain({}, [&](const std::string& l) { log.push_back(l); });
    EXPECT_EQ(tc.cmake.filename(), "cmake");
    EXPECT_EQ(tc.ninja.filename(), "ninja");
    EXPECT_TRUE(fs::is_regular_file(tc.cmake));
    EXPECT_TRUE(fs::is_regular_file(tc.ninja));
    // On this host msvcVersion and sdkVersion carry the descriptions of the C++ and C compilers.
    EXPECT_TRUE(tc.msvcVersion.rfind("GCC ", 0) == 0 || tc.msvcVersion.rfind("Clang ", 0) == 0)
        << tc.msvcVersion;
    EXPECT_TRUE(tc.sdkVersion.rfind("GCC ", 0) == 0 || tc.sdkVersion.rfind("Clang ", 0) == 0)
        << tc.sdkVersion;
    EXPECT_TRUE(tc.crtDir.empty());
    EXPECT_TRUE(tc.vcvars.empty());
    // CXX is written into the environment as an absolute path, and installDir is its folder.
    const fs::path cxx = path_from_wide(find_env(tc.env, L"CXX"));
    EXPECT_TRUE(cxx.is_absolute()) << to_utf8(cxx);
    EXPECT_TRUE(fs::is_regular_file(cxx));
    EXPECT_EQ(tc.installDir, cxx.parent_path());
    EXPECT_TRUE(path_from_wide(find_env(tc.env, L"CC")).is_absolute());
    // Four lines are logged; only the first two have fixed text.
    ASSERT_EQ(log.size(), 4u);
    EXPECT_EQ(log[0], "compilador: " + to_utf8(cxx));
    EXPECT_EQ(log[1], "C++: " + tc.msvcVersion + ", C: " + tc.sdkVersion);
}

TEST_F(HostToolchain, NamesWhatPathLacks) {
    test::set_env("CC", "");
    test::set_env("CXX", "");
    // The real toolchain is found first to get absolute paths to link to.
    const Toolchain real = find_toolchain({}, nullptr);
    const auto cc = path_from_wide(find_env(real.env, L"CC"));
    const auto cxx = path_from_wide(find_env(real.env, L"CXX"));
    struct Case {
        bool cmake, ninja, cxx, cc;
        const char* message;
    };
    const Case cases[] = {
        {false, true, true, true, "cmake nao encontrado no PATH (instale o CMake)"},
        {true, false, true, true, "ninja nao encontrado no PATH (instale o Ninja)"},
        {true, true, false, true,
         "compilador C++ nao encontrado: c++ (defina CXX ou instale o g++)"},
        {true, true, true, false, "compilador C nao encontrado: cc (defina CC ou instale o gcc)"},
    };
    // Each case links all but one tool into an empty folder and makes that folder the whole PATH,
    // so exactly one tool is missing.
    for (const auto& c : cases) {
        test::TempDir bin;
        const auto link = [&](const fs::path& target, const char* name) {
            fs::create_symlink(target, bin / name);
        };
        if (c.cmake) {
            link(real.cmake, "cmake");
        }
        if (c.ninja) {
            link(real.ninja, "ninja");
        }
        if (c.cxx) {
            link(cxx, "c++");
        }
        if (c.cc) {
            link(cc, "cc");
        }
        test::set_env("PATH", to_utf8(bin.path()));
        try {
            find_toolchain({}, nullptr);
            // Reaching this line means no exception was thrown, which is itself a failure.
            ADD_FAILURE() << "no failure for " << c.message;
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
    }
}

TEST_F(HostToolchain, CompilersFromCcAndCxx) {
    test::set_env("CC", "");
    test::set_env("CXX", "");
    const Toolchain real = find_toolchain({}, nullptr);
    // An explicit CXX that does not exist is reported by its own path, not by the default name.
    test::set_env("CXX", "/nowhere/g++");
    try {
        find_toolchain({}, nullptr);
        ADD_FAILURE() << "a missing CXX was accepted";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()),
                  "compilador C++ nao encontrado: /nowhere/g++ (defina CXX ou instale o g++)");
    }
    test::set_env("CXX", to_utf8(find_env(real.env, L"CXX")));
    // A valid explicit CXX is carried into the environment unchanged.
    EXPECT_EQ(find_toolchain({}, nullptr).env.at(L"CXX"), find_env(real.env, L"CXX"));
}

} // namespace
} // namespace vk::builder
