// Finding the C++ toolchain the game is compiled with.
//
// Windows: the user's own Visual Studio (or Build Tools) with the x64 compiler.
// vswhere names the installation; its vcvars64.bat runs inside `cmd.exe /d /u /s /c`
// and the environment that `set` then prints (UTF-16, one "name=value" per line) is the
// developer prompt's environment, which the CMake runs use. The path of the batch file
// travels in the variable VK_VCVARS_PATH so that no character of it meets the command
// line's quoting.
//
// Host port: cmake, ninja and the C and C++ compilers (CC and CXX when set, else cc and
// c++) found on PATH. The record's `msvcVersion` and `sdkVersion` then hold the C++ and
// C compilers' own descriptions ("GCC 12.2.0"), `vcvars` and `crtDir` stay empty (there
// are no run-time DLLs to package), `installDir` is the C++ compiler's folder, and
// `env` is the process environment with CC and CXX set to the compilers' full paths.
#pragma once

#include "foundation/process.h"

#include <filesystem>
#include <functional>
#include <string>

namespace vk::builder {

struct ToolchainOptions {
    std::filesystem::path vswhere; // empty: the standard location
    std::filesystem::path vcvars;  // empty: found through vswhere
};

// An empty record stands for the absent toolchain of an export-only job.
struct Toolchain {
    std::filesystem::path installDir;
    std::filesystem::path vcvars;
    std::filesystem::path cmake;
    std::filesystem::path ninja;
    std::filesystem::path crtDir;
    std::string msvcVersion;
    std::string sdkVersion;
    EnvironmentMap env;
};

// Six lines telling the user how to get the Microsoft compiler.
extern const char* const kToolchainHelp;

// Throws std::runtime_error with the user-facing text of the first thing missing.
Toolchain find_toolchain(const ToolchainOptions& options, const LineFunction& log);

void emit_log(const LineFunction& log, const std::string& line);

// The value of the first variable whose name equals `name` without regard to case.
std::wstring find_env(const EnvironmentMap& env, const std::wstring& name);

// The first PATH entry (name matched without regard to case) holding `program` as a
// regular file; empty entries are skipped; empty when none.
std::filesystem::path search_path(const EnvironmentMap& env, const std::wstring& program);

// Without trailing backslashes and blanks, in any mix.
std::string trim_trailing_slash_space(std::string text);

// The lines `set` printed as an environment: split at the first "=" from index 1 (so
// the per-drive "=C:" entries keep their name), later lines winning; VK_VCVARS_PATH is
// left out.
EnvironmentMap parse_set_output(const std::vector<std::string>& lines);

// The first directory in <redist>/x64 named Microsoft.VC*.CRT, in directory order;
// empty when none (or the folder cannot be read).
std::filesystem::path find_crt_dir(const std::filesystem::path& redistDir);

// "GCC 12.2.0" or "Clang 14.0.6" from the first line of `<compiler> --version`; the
// line itself when it looks like neither.
std::string describe_compiler(const std::string& versionLine);

} // namespace vk::builder
