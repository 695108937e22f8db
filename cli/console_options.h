// The command line of vk-builder and what it prints while a build runs: the option
// reader, the usage text, the progress printer and the filter of the build's log lines.
#pragma once

#include "builder/records.h"

#include <filesystem>
#include <string>
#include <vector>

namespace vk::cli {

enum class Mode { Build, Films, AudioMod };

struct ConsoleOptions {
    builder::Request request;
    std::filesystem::path films;    // the data folder of the film-only mode
    std::filesystem::path audioIn;  // the WAV of the audio-mod mode
    std::filesystem::path audioOut; // the stream file it becomes
};

enum class ParseOutcome {
    Ok,
    Usage,          // unusable command line: print the usage text, exit 2
    BadVblankCount, // --verify-vblanks without a decimal number from 1 to 4294967295
};

// The full usage text, 13 lines each ended by LF.
extern const char* const kUsageText;

// Reads the words after the program name into `options`, whose request already holds
// its defaults and the default kit folder. `badValue` receives the offending word.
ParseOutcome parse_console_args(const std::vector<std::wstring>& words, ConsoleOptions& options,
                                std::wstring* badValue = nullptr);

Mode choose_mode(const ConsoleOptions& options);

// "[progresso] N% <step>" whenever the whole percentage or the step changes.
class ProgressPrinter {
  public:
    // The line to print for this report, or empty when nothing changed.
    std::string line(builder::Step step, double fraction);

  private:
    int lastPercent_ = -1;
    int lastStep_ = static_cast<int>(builder::Step::Done);
};

// Without the verbose flag only step headers, failures and the success line show.
bool log_line_shown(const std::string& line, bool verbose);

} // namespace vk::cli
