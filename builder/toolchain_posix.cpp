// Host-port toolchain: cmake, ninja and the C and C++ compilers from PATH (CC and CXX
// when set), with the compilers' own version texts.
#include "builder/toolchain.h"

#include "foundation/text.h"

#include <stdexcept>
#include <system_error>

namespace vk::builder {

namespace {

namespace fs = std::filesystem;

// A name with a slash is a path of its own; anything else is looked for on PATH.
fs::path locate(const EnvironmentMap& env, const std::wstring& program) {
    // The name is taken as a path of its own, absolute or relative to the current folder, and PATH
    // is not searched. A missing file gives an empty path, which the caller reports as the
    // compiler not found.
    if (program.find(L'/') != std::wstring::npos) {
        std::error_code ec;
        const fs::path p = path_from_utf8(to_utf8(program));
        return fs::is_regular_file(p, ec) ? p : fs::path();
    }
    return search_path(env, program);
}

// Only the first non-empty output line is kept, which is the line `describe_compiler` reads. Not
// starting, a non-zero exit or an empty output all throw, naming which compiler (`what` is "C++"
// or "C") failed.
std::string compiler_version(const fs::path& compiler, const std::string& what) {
    std::string first;
    const LineFunction keepFirst = [&first](const std::string& line) {
        if (first.empty() && !line.empty()) {
            first = line;
        }
    };
    const ProcessResult r = run_process(quote_arg(from_utf8(to_utf8(compiler))) + L" --version", {},
                                        {}, keepFirst, nullptr, false, 60000);
    if (!r.started || r.exitCode != 0 || first.empty()) {
        throw std::runtime_error("o compilador " + what +
                                 " nao respondeu a --version: " + to_utf8(compiler));
    }
    return describe_compiler(first);
}

} // namespace

// The options are not read here: the host port finds everything through the process environment.
// Each missing piece throws at once, in the order cmake, ninja, C++ compiler, C compiler, so only
// the first missing one is reported.
Toolchain find_toolchain(const ToolchainOptions&, const LineFunction& log) {
    Toolchain tc;
    tc.env = read_environment();
    tc.cmake = search_path(tc.env, L"cmake");
    if (tc.cmake.empty()) {
        throw std::runtime_error("cmake nao encontrado no PATH (instale o CMake)");
    }
    tc.ninja = search_path(tc.env, L"ninja");
    if (tc.ninja.empty()) {
        throw std::runtime_error("ninja nao encontrado no PATH (instale o Ninja)");
    }
    // Read through `find_env`, so a variable spelled in another case also counts; an empty value
    // falls back to the default name.
    std::wstring cxxName = find_env(tc.env, L"CXX");
    if (cxxName.empty()) {
        cxxName = L"c++";
    }
    std::wstring ccName = find_env(tc.env, L"CC");
    if (ccName.empty()) {
        ccName = L"cc";
    }
    const fs::path cxx = locate(tc.env, cxxName);
    if (cxx.empty()) {
        throw std::runtime_error("compilador C++ nao encontrado: " + to_utf8(cxxName) +
                                 " (defina CXX ou instale o g++)");
    }
    const fs::path cc = locate(tc.env, ccName);
    if (cc.empty()) {
        throw std::runtime_error("compilador C nao encontrado: " + to_utf8(ccName) +
                                 " (defina CC ou instale o gcc)");
    }
    tc.installDir = cxx.parent_path();
    emit_log(log, "compilador: " + to_utf8(cxx));
    // Both compilers are run before CC and CXX are rewritten, so a compiler that does not answer
    // stops the search before the environment changes.
    tc.msvcVersion = compiler_version(cxx, "C++");
    tc.sdkVersion = compiler_version(cc, "C");
    // The configure run names these compilers; CMake reads the same variables.
    tc.env[L"CXX"] = from_utf8(to_utf8(cxx));
    tc.env[L"CC"] = from_utf8(to_utf8(cc));

    emit_log(log, "C++: " + tc.msvcVersion + ", C: " + tc.sdkVersion);
    emit_log(log, "cmake: " + to_utf8(tc.cmake));
    emit_log(log, "ninja: " + to_utf8(tc.ninja));
    return tc;
}

} // namespace vk::builder
