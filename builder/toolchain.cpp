/*
 * Shared helpers for finding the toolchain on both platforms: each platform's `find_toolchain`
 * looks up variables in an environment map with `find_env`, finds programs on that map's PATH with
 * `search_path`, and logs through `emit_log`. The Windows path also turns the lines of `set` into
 * a map with `parse_set_output` and finds the runtime folder with `find_crt_dir`. The host port
 * names its compilers with `describe_compiler`. The help text sits here so the Windows messages
 * can append it.
 */
#include "builder/toolchain.h"

#include "foundation/text.h"

#include <system_error>

namespace vk::builder {

namespace {

#ifdef _WIN32
// PATH is split at ';' on Windows and at ':' elsewhere, as each platform writes its search list.
constexpr wchar_t kPathListSeparator = L';';
#else
constexpr wchar_t kPathListSeparator = L':';
#endif

// Uses the error_code overload, so a missing or unreadable path gives false instead of throwing.
bool is_regular(const std::filesystem::path& p) {
    std::error_code ec;
    return std::filesystem::is_regular_file(p, ec);
}

bool ends_with(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

} // namespace

const char* const kToolchainHelp =
    "O Builder compila o jogo com o compilador C++ da Microsoft, que nao vem junto.\n"
    "Instale o \"Build Tools para Visual Studio\" (gratuito) em\n"
    "https://visualstudio.microsoft.com/downloads/ (Ferramentas para Visual Studio)\n"
    "e marque a carga de trabalho \"Desenvolvimento para desktop com C++\"\n"
    "(inclui o MSVC x64, o SDK do Windows e as ferramentas CMake do C++).\n"
    "Um Visual Studio 2022 ou mais novo com essa carga de trabalho tambem serve.";

// A log function with no target is allowed and simply skipped.
void emit_log(const LineFunction& log, const std::string& line) {
    if (log) {
        log(line);
    }
}

std::wstring find_env(const EnvironmentMap& env, const std::wstring& name) {
    // The first match in the map's iteration order wins when several names differ only in case.
    for (const auto& [key, value] : env) {
        if (compare_ordinal_ignore_case(key, name) == 0) {
            return value;
        }
    }
    return {};
}

std::filesystem::path search_path(const EnvironmentMap& env, const std::wstring& program) {
    const std::wstring path = find_env(env, L"PATH");
    std::size_t start = 0;
    // Uses `<=` so the text after the last separator is still read: for "/usr/bin::/bin" the empty
    // middle entry fails `end > start` and is skipped, and a trailing separator leaves a last
    // empty piece that is skipped the same way. An empty PATH runs one pass and returns empty.
    while (start <= path.size()) {
        std::size_t end = path.find(kPathListSeparator, start);
        if (end == std::wstring::npos) {
            end = path.size();
        }
        if (end > start) {
            const std::filesystem::path candidate =
                path_from_utf8(to_utf8(path.substr(start, end - start))) /
                path_from_utf8(to_utf8(program));
            if (is_regular(candidate)) {
                return candidate;
            }
        }
        start = end + 1;
    }
    return {};
}

std::string trim_trailing_slash_space(std::string text) {
    while (!text.empty() && (text.back() == '\\' || text.back() == ' ')) {
        text.pop_back();
    }
    return text;
}

EnvironmentMap parse_set_output(const std::vector<std::string>& lines) {
    EnvironmentMap env;
    for (const auto& line : lines) {
        // A line of one character cannot hold a name and a value; a line with no "=" after index 0
        // is dropped.
        const std::size_t eq = line.size() > 1 ? line.find('=', 1) : std::string::npos;
        if (eq == std::string::npos) {
            continue;
        }
        env[from_utf8(line.substr(0, eq))] = from_utf8(line.substr(eq + 1));
    }
    env.erase(L"VK_VCVARS_PATH");
    return env;
}

std::filesystem::path find_crt_dir(const std::filesystem::path& redistDir) {
    std::error_code ec;
    std::filesystem::directory_iterator it(redistDir / "x64", ec);
    // A failed increment sets `ec` and ends the loop, so an unreadable folder gives the entries
    // seen so far, or none.
    for (; !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
        std::error_code typeEc;
        // An entry whose type cannot be read counts as not a directory.
        if (!it->is_directory(typeEc)) {
            continue;
        }
        const std::string name = to_utf8(it->path().filename());
        if (name.rfind("Microsoft.VC", 0) == 0 && ends_with(name, ".CRT")) {
            return it->path();
        }
    }
    return {};
}

std::string describe_compiler(const std::string& versionLine) {
    const std::size_t clang = versionLine.find("clang version ");
    if (clang != std::string::npos) {
        // 14 is the length of "clang version ": the version runs from there to the next blank, so
        // "clang version 14.0.6 (x)" gives "Clang 14.0.6".
        std::string version = versionLine.substr(clang + 14);
        version = version.substr(0, version.find(' '));
        return "Clang " + version;
    }
    // GCC: "c++ (Debian 12.2.0-14) 12.2.0": the last word is the version.
    const bool gcc = versionLine.find("g++") != std::string::npos ||
                     versionLine.find("gcc") != std::string::npos ||
                     versionLine.find("GCC") != std::string::npos ||
                     versionLine.rfind("c++ ", 0) == 0 || versionLine.rfind("cc ", 0) == 0;
    const std::size_t space = versionLine.find_last_of(' ');
    // A line that ends in a blank has no last word, and the whole line is returned unchanged.
    if (gcc && space != std::string::npos && space + 1 < versionLine.size()) {
        return "GCC " + versionLine.substr(space + 1);
    }
    return versionLine;
}

} // namespace vk::builder
