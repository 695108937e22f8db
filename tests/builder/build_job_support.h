// What the build-job tests share: running a job while recording its log lines and
// progress reports (with hooks that may raise the cancel flag), and pictures of folders.
#pragma once

#include "builder/build.h"

#include "foundation/sha256.h"
#include "foundation/text.h"
#include "tests/support/platform.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace vk::builder::test {

namespace fs = std::filesystem;

inline const fs::path kKit = fs::path(VK_SOURCE_ROOT) / "kit";
inline const char* const kExe = vk::test::kWindows ? "Varnok.exe" : "Varnok";

inline void set_env(const char* name, const std::string& value) {
#ifdef _WIN32
    _putenv_s(name, value.c_str());
#else
    setenv(name, value.c_str(), 1);
#endif
}

// What a job said: every log line, every progress report, and the outcome.
struct JobRun {
    Result result;
    std::vector<std::string> log;
    std::vector<std::pair<Step, double>> progress;
    std::vector<std::string> progressTexts;

    bool logged(const std::string& start) const {
        return std::any_of(log.begin(), log.end(),
                           [&](const std::string& l) { return l.rfind(start, 0) == 0; });
    }
    bool loggedContaining(const std::string& part) const {
        return std::any_of(log.begin(), log.end(),
                           [&](const std::string& l) { return l.find(part) != std::string::npos; });
    }
};

// Runs a job; `hook` sees each log line and progress report (step, fraction, text) and
// may set the cancel flag.
struct Hooks {
    std::function<void(const std::string&, std::atomic<bool>&)> onLine;
    std::function<void(Step, double, const std::string&, std::atomic<bool>&)> onProgress;
};

inline JobRun run_job(const Request& request, const Hooks& hooks = {}) {
    JobRun run;
    std::atomic<bool> cancel{false};
    Callbacks callbacks;
    callbacks.log = [&](const std::string& line) {
        run.log.push_back(line);
        if (hooks.onLine) {
            hooks.onLine(line, cancel);
        }
    };
    callbacks.progress = [&](Step step, double fraction, const std::string& text) {
        run.progress.emplace_back(step, fraction);
        run.progressTexts.push_back(text);
        if (hooks.onProgress) {
            hooks.onProgress(step, fraction, text, cancel);
        }
    };
    callbacks.cancel = &cancel;
    run.result = build(request, callbacks);
    return run;
}

inline std::string all_lines(const JobRun& run) {
    std::string text;
    for (const std::string& line : run.log) {
        text += line + "\n";
    }
    return text;
}

// Every file below `dir` with its digest: a byte-for-byte picture of a folder.
inline std::map<std::string, std::string> snapshot(const fs::path& dir) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(dir)) {
        const std::string rel = to_utf8(fs::relative(entry.path(), dir));
        files[rel] = entry.is_regular_file() ? sha256_file(entry.path()) : std::string("<dir>");
    }
    return files;
}

inline std::vector<std::string> staging_folders(const fs::path& out) {
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator(out)) {
        const std::string name = to_utf8(entry.path().filename());
        if (name.rfind("Varnok.new-", 0) == 0) {
            found.push_back(name);
        }
    }
    return found;
}

} // namespace vk::builder::test
