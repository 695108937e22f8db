// Child processes and environments.
//
// Every outside program the builder starts goes through `run_process`: one command
// line, started hidden in a given folder with an optional environment, its standard
// output and standard error read through one pipe and handed to a callback line by
// line, with cancellation and a time-out that end the child's whole process tree (a
// kill-on-close job object on Windows, the tree taken from /proc on the host port).
//
// The command line is one wide string on both platforms: the program is its first
// token and the arguments follow the CommandLineToArgvW rules that `quote_arg` quotes
// for. On the host port the runner splits it with those same rules
// (`split_command_line`), so a command built once works on both targets.
//
// Environment blocks are the Unicode blocks of CreateProcessW: "name=value" entries,
// each ended by a NUL, one more NUL after the last.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <type_traits>
#include <vector>

namespace vk {

#ifdef _WIN32
inline constexpr bool kWin32Handles = true;
#else
inline constexpr bool kWin32Handles = false;
#endif

// A Win32 HANDLE on Windows, a file descriptor on the host port.
using NativeHandle = std::conditional_t<kWin32Handles, void*, int>;

// The outcome of one run. A run that did not start is exactly {-1, false, false,
// false}; a child the runner ended reports exit code 1.
struct ProcessResult {
    int32_t exitCode = -1;
    bool started = false;
    bool cancelled = false;
    bool timedOut = false;
};

// Variable name to value, ordered by plain wide-string comparison (names are
// case-sensitive keys here even though Windows treats them without case).
using EnvironmentMap = std::map<std::wstring, std::wstring>;

using LineFunction = std::function<void(const std::string&)>;

// The longest line a child's output is delivered in: a longer one arrives in pieces of
// at most this many bytes, so a child that writes without a line feed cannot fill the
// memory of the program that reads it.
inline constexpr std::size_t kMaxLineBytes = 64 * 1024;

// Turns a child's output bytes into UTF-8 lines; lives for one run.
struct OutputLineSplitter {
    const LineFunction* onLine = nullptr; // may point to an empty function
    bool utf16 = false;                   // the child writes UTF-16LE
    std::string raw;                      // bytes not yet converted (UTF-16 mode only)
    std::string pending;                  // converted text not yet ended by a line feed

    void append(const char* bytes, std::size_t count);
    // Delivers one line (the last, unterminated one): one trailing CR is removed.
    void emitLine(std::string line);
    // Delivers the text after the last line feed, if any, as the last line.
    void finish();
};

// Runs the command line and blocks until the child has ended and its output is
// drained. `workDir` empty: the caller's folder. `env` empty: the caller's environment,
// otherwise exactly this one. `onLine` runs on the caller's thread, once per line, in
// order. `cancel` may be null. `timeoutMs` 0: no time-out. Never throws for process
// failures.
ProcessResult run_process(const std::wstring& commandLine, const std::wstring& workDir,
                          const EnvironmentMap& env, const LineFunction& onLine,
                          const std::atomic<bool>* cancel, bool utf16, uint32_t timeoutMs);

// The argument quoted so that CommandLineToArgvW gives it back exactly.
std::wstring quote_arg(const std::wstring& argument);

// A command line split into its arguments by the CommandLineToArgvW rules (the system's
// own function on Windows, ours on the host port, where the runner uses it).
std::vector<std::wstring> split_command_line(const std::wstring& commandLine);

// The running process's environment.
EnvironmentMap read_environment();

// The map as a Unicode environment block, sorted by name without regard to case.
std::vector<wchar_t> make_environment_block(const EnvironmentMap& env);

// The value of one variable; empty when it is absent, empty, or 260 characters or longer.
std::wstring get_env(const wchar_t* name);

// Ordinal comparison without regard to case, the way Windows compares variable names:
// negative, zero or positive.
int compare_ordinal_ignore_case(const std::wstring& a, const std::wstring& b);

// Closes the handle unless it is null or invalid, and clears it in every case.
void close_handle(NativeHandle& handle);

} // namespace vk
