// Visual Studio discovery: vswhere names the installation, its vcvars64.bat runs under
// cmd.exe and the environment that `set` prints afterwards is the developer prompt's.
#include "builder/toolchain.h"

#include "foundation/text.h"

#include <windows.h>

#include <stdexcept>
#include <system_error>

namespace vk::builder {

namespace {

namespace fs = std::filesystem;

bool is_regular(const fs::path& p) {
    std::error_code ec;
    return fs::is_regular_file(p, ec);
}

// The help text follows after a blank line, so the user sees the error first and then how to get
// the compiler.
std::string with_help(const std::string& text) {
    return text + "\n\n" + kToolchainHelp;
}

fs::path default_vswhere() {
    // The fallback folder is used when the variable is absent or empty.
    std::wstring base = find_env(read_environment(), L"ProgramFiles(x86)");
    if (base.empty()) {
        base = L"C:\\Program Files (x86)";
    }
    return fs::path(base) / L"Microsoft Visual Studio" / L"Installer" / L"vswhere.exe";
}

// The installation folder vswhere reports for the newest Visual Studio with the x64
// C++ tools.
fs::path ask_vswhere(const fs::path& vswhere) {
    // A missing vswhere gives the same "not installed" message with help, naming the path that was
    // tried.
    if (!is_regular(vswhere)) {
        throw std::runtime_error(with_help("Visual Studio / Build Tools nao encontrado (sem " +
                                           to_utf8(vswhere) + ")."));
    }
    std::string first;
    const LineFunction keepFirst = [&first](const std::string& line) {
        if (first.empty() && !line.empty()) {
            first = line;
        }
    };
    // Asks for the installation path of the newest product that has the x64 C++ tools, prerelease
    // products included, as UTF-8; only the first non-empty line is kept.
    const ProcessResult r = run_process(
        quote_arg(vswhere.wstring()) +
            L" -latest -products * -prerelease -requires "
            L"Microsoft.VisualStudio.Component.VC.Tools.x86.x64 -property installationPath -utf8",
        {}, {}, keepFirst, nullptr, false, 0);
    if (!r.started || r.exitCode != 0 || first.empty()) {
        throw std::runtime_error(with_help(
            "nenhuma instalacao do Visual Studio com o compilador C++ x64 foi encontrada."));
    }
    // Trailing backslashes and blanks are removed before the text becomes a path.
    return fs::path(from_utf8(trim_trailing_slash_space(first)));
}

// cmd.exe of the system folder by its full path: by bare name the search would look in
// the program's and the current folder first, where anyone's cmd.exe could be waiting.
std::wstring system_cmd() {
    // GetSystemDirectoryW returns the copied length, or the needed size when the buffer is too
    // small; an answer of 0 or of at least the buffer size is therefore refused.
    std::wstring folder(MAX_PATH, L'\0');
    const UINT n = GetSystemDirectoryW(folder.data(), static_cast<UINT>(folder.size()));
    if (n == 0 || n >= folder.size()) {
        throw std::runtime_error("pasta do sistema nao encontrada (cmd.exe)");
    }
    folder.resize(n);
    return quote_arg((fs::path(folder) / L"cmd.exe").wstring());
}

} // namespace

Toolchain find_toolchain(const ToolchainOptions& options, const LineFunction& log) {
    Toolchain tc;
    if (!options.vcvars.empty()) {
        if (!is_regular(options.vcvars)) {
            throw std::runtime_error("vcvars64.bat nao encontrado: " + to_utf8(options.vcvars));
        }
        tc.vcvars = options.vcvars;
        // <install>\VC\Auxiliary\Build\vcvars64.bat
        tc.installDir = tc.vcvars.parent_path().parent_path().parent_path().parent_path();
    } else {
        // With no vcvars given, vswhere picks the installation and the batch file must then sit at
        // its fixed place inside it.
        tc.installDir = ask_vswhere(options.vswhere.empty() ? default_vswhere() : options.vswhere);
        tc.vcvars = tc.installDir / L"VC" / L"Auxiliary" / L"Build" / L"vcvars64.bat";
        if (!is_regular(tc.vcvars)) {
            throw std::runtime_error(
                with_help("instalacao incompleta: falta " + to_utf8(tc.vcvars)));
        }
    }
    emit_log(log, "compilador: " + to_utf8(tc.installDir));

    // The batch file's path travels in a variable: no character of it can then upset
    // the command line's quoting.
    EnvironmentMap childEnv = read_environment();
    childEnv[L"VK_VCVARS_PATH"] = tc.vcvars.wstring();
    std::vector<std::string> lines;
    const LineFunction collect = [&lines](const std::string& line) { lines.push_back(line); };
    // /s strips the outer quotes so the variable stays quoted as one path; the batch file's own
    // output goes to nul so the collected lines hold only what `set` prints; `&&` runs `set` only
    // when the batch file succeeds, so a failure shows up as a non-zero exit code.
    const ProcessResult r =
        run_process(system_cmd() + L" /d /u /s /c \"\"%VK_VCVARS_PATH%\" >nul 2>nul && set\"", {},
                    childEnv, collect, nullptr, true, 120000);
    if (!r.started || r.exitCode != 0) {
        throw std::runtime_error("vcvars64.bat falhou (codigo " + std::to_string(r.exitCode) + ")");
    }
    // From here on the toolchain's environment is the developer prompt's, not this process's;
    // every later lookup reads it.
    tc.env = parse_set_output(lines);

    // A zero exit does not prove the x64 tools were set up, so the variables the batch file should
    // have set are checked one by one.
    if (find_env(tc.env, L"VCToolsInstallDir").empty()) {
        throw std::runtime_error(with_help("o vcvars64.bat nao configurou o compilador C++ x64."));
    }
    if (find_env(tc.env, L"WindowsSdkDir").empty()) {
        throw std::runtime_error(with_help("SDK do Windows nao encontrado na instalacao."));
    }
    // Only the texts shown in the log; the values are not checked for form.
    tc.msvcVersion = trim_trailing_slash_space(to_utf8(find_env(tc.env, L"VCToolsVersion")));
    tc.sdkVersion = trim_trailing_slash_space(to_utf8(find_env(tc.env, L"WindowsSDKVersion")));
    if (search_path(tc.env, L"cl.exe").empty()) {
        throw std::runtime_error("cl.exe nao esta no PATH do vcvars");
    }
    // The CMake and Ninja inside the installation come first; the PATH of the developer
    // environment is searched only when a bundled file is absent.
    const fs::path cmakeTools =
        tc.installDir / L"Common7" / L"IDE" / L"CommonExtensions" / L"Microsoft" / L"CMake";
    tc.cmake = cmakeTools / L"CMake" / L"bin" / L"cmake.exe";
    tc.ninja = cmakeTools / L"Ninja" / L"ninja.exe";
    if (!is_regular(tc.cmake)) {
        tc.cmake = search_path(tc.env, L"cmake.exe");
    }
    if (!is_regular(tc.ninja)) {
        tc.ninja = search_path(tc.env, L"ninja.exe");
    }
    if (tc.cmake.empty() || tc.ninja.empty()) {
        throw std::runtime_error(
            with_help("CMake ou Ninja nao encontrado (componente \"Ferramentas CMake do C++\")."));
    }
    const std::wstring redist = find_env(tc.env, L"VCToolsRedistDir");
    if (!redist.empty()) {
        tc.crtDir = find_crt_dir(fs::path(redist));
    }
    // A missing redistributable folder is fatal, since packaging needs the run-time DLLs; on the
    // host port `crtDir` stays empty instead.
    if (tc.crtDir.empty()) {
        throw std::runtime_error(
            "runtime redistribuivel do MSVC (Microsoft.VC*.CRT) nao encontrado");
    }

    emit_log(log, "MSVC " + tc.msvcVersion + ", SDK do Windows " + tc.sdkVersion);
    emit_log(log, "cmake: " + to_utf8(tc.cmake));
    emit_log(log, "ninja: " + to_utf8(tc.ninja));
    return tc;
}

} // namespace vk::builder
