// vk-ui-driver: drives one of our windowed programs from outside, as a user would, and
// reports what it saw. Window scenario tests run it under Wine in the program's prefix.
//
//   vk-ui-driver.exe [--var NAME=VALUE]... [--path NAME=HOSTPATH]... [--shots DIR]
//                    SCENARIO.scn
//   vk-ui-driver.exe --commands        (prints every step the driver knows)
//
// A scenario is a UTF-8 text file of steps, one per line (see scenario.h for quoting and
// ${NAME} variables; a variable not given by --var/--path is read from the environment):
//
//   start ${PROGRAM} --idioma pt-BR
//   wait-window VarnokRecompiler
//   expect-text 112 "Escolha as imagens dos discos"
//   set-text 102 "${DATA}\d1.cdi"
//   post-click 107
//   expect-box "Varnok Recompiler" "Deseja continuar?"
//   answer-box no
//   screenshot recompiler-${DPI}.png
//   close
//   wait-exit 0
//
// Controls are named by their id (decimal or 0x..), by CLASS@N (the N-th direct child of
// that class, from 0, in creation order) or as `main`. Texts are compared as UTF-16,
// exactly. Every wait has a time-out (30 s unless the step gives one in seconds).
// --path turns a host path into the Windows path Wine maps it to. Relative screenshot
// names go under --shots, else under VK_UI_SHOTS, else the working folder.
//
// Exit code: 0 every step passed; 1 a step failed (reported as file:line, the step, what
// was seen and what was expected, with pictures of the window and of a box that is up); 2 the
// command line or the scenario file is wrong (reported before anything is started).
// The started program is ended when the scenario ends without waiting for its exit.
#include "tests/ui/scenario.h"
#include "tests/ui/ui_session.h"

#include <windows.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

namespace {

using namespace vk::uitest;

std::string utf8(const wchar_t* w) {
    int n = WideCharToMultiByte(CP_UTF8, 0, w, -1, nullptr, 0, nullptr, nullptr);
    std::string s(static_cast<size_t>(n > 0 ? n - 1 : 0), '\0');
    WideCharToMultiByte(CP_UTF8, 0, w, -1, s.data(), n, nullptr, nullptr);
    return s;
}

std::optional<std::string> environment(const std::string& name) {
    std::wstring wide(name.begin(), name.end());
    DWORD n = GetEnvironmentVariableW(wide.c_str(), nullptr, 0);
    if (n == 0)
        return std::nullopt;
    std::wstring value(n, L'\0');
    n = GetEnvironmentVariableW(wide.c_str(), value.data(), n);
    value.resize(n);
    return utf8(value.c_str());
}

int usage(const char* problem) {
    std::fprintf(stderr,
                 "vk-ui-driver: %s\nusage: vk-ui-driver [--var NAME=VALUE]... [--path "
                 "NAME=HOSTPATH]... [--shots DIR] SCENARIO.scn\n       vk-ui-driver --commands\n",
                 problem);
    return 2;
}

// The step as the log shows it: its words after expansion, long ones shortened.
std::string step_text(const Step& step) {
    std::string text = step.command;
    for (const std::string& arg : step.args) {
        std::string word = arg;
        if (word.size() > 60) {
            size_t cut = 57;
            while (cut > 0 && (static_cast<unsigned char>(word[cut]) & 0xC0) == 0x80)
                --cut; // not inside a UTF-8 sequence
            word = word.substr(0, cut) + "...";
        }
        text +=
            word.find(' ') == std::string::npos && !word.empty() ? " " + word : " \"" + word + "\"";
    }
    return text;
}

std::string scenario_stem(const std::string& file) {
    return std::filesystem::path(file).stem().string();
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    std::map<std::string, std::string> variables;
    SessionOptions options;
    if (auto shots = environment("VK_UI_SHOTS"))
        options.shotsDir = host_path_to_windows(*shots);
    std::string file;
    std::wstring fileWide;
    for (int i = 1; i < argc; ++i) {
        std::string arg = utf8(argv[i]);
        if (arg == "--commands") {
            for (const CommandInfo& c : commands())
                std::printf("%s\n", c.usage);
            return 0;
        }
        if ((arg == "--var" || arg == "--path" || arg == "--shots") && i + 1 < argc) {
            std::string value = utf8(argv[++i]);
            if (arg == "--shots") {
                options.shotsDir = host_path_to_windows(value);
                continue;
            }
            size_t eq = value.find('=');
            if (eq == std::string::npos || eq == 0)
                return usage(("expected NAME=VALUE after " + arg).c_str());
            std::string v = value.substr(eq + 1);
            variables[value.substr(0, eq)] = arg == "--path" ? host_path_to_windows(v) : v;
        } else if (arg.starts_with("--") || !file.empty()) {
            return usage(("unexpected argument " + arg).c_str());
        } else {
            file = arg;
            fileWide = argv[i];
        }
    }
    if (file.empty())
        return usage("no scenario file");

    std::ifstream in(std::filesystem::path(fileWide), std::ios::binary);
    if (!in)
        return usage(("cannot read " + file).c_str());
    std::stringstream text;
    text << in.rdbuf();

    Scenario scenario;
    try {
        scenario = parse_scenario(
            text.str(), file, [&](const std::string& name) -> std::optional<std::string> {
                auto it = variables.find(name);
                return it != variables.end() ? std::optional(it->second) : environment(name);
            });
    } catch (const ScenarioError& e) {
        std::fprintf(stderr, "vk-ui-driver: %s\n", e.what());
        return 2;
    }

    using Clock = std::chrono::steady_clock;
    auto began = Clock::now();
    auto elapsed = [](Clock::time_point from) {
        return std::chrono::duration<double>(Clock::now() - from).count();
    };
    Session session(options);
    const Step* current = nullptr;
    try {
        for (const Step& step : scenario.steps) {
            current = &step;
            auto stepBegan = Clock::now();
            session.run(step);
            std::printf("%4d %6.2f s  %s\n", step.line, elapsed(stepBegan),
                        step_text(step).c_str());
            std::fflush(stdout);
        }
        current = nullptr;
        if (session.programRunning())
            throw StepFailed("the program is still running at the end of the scenario; end it "
                             "with close and wait-exit");
    } catch (const std::exception& e) {
        std::string where =
            current ? file + ":" + std::to_string(current->line) + ": " + current->command
                    : file + ": end";
        std::fprintf(stdout, "FAILED %s: %s\n", where.c_str(), e.what());
        auto dpi = variables.find("DPI");
        std::string shot = session.failureScreenshot(
            scenario_stem(file) + (dpi != variables.end() ? "-" + dpi->second : "") +
            ".failure.png");
        if (!shot.empty())
            std::fprintf(stdout, "       pictures at the failure: %s\n", shot.c_str());
        std::fflush(stdout);
        return 1;
    }
    std::printf("vk-ui-driver: %s: %zu steps passed in %.2f s\n", file.c_str(),
                scenario.steps.size(), elapsed(began));
    return 0;
}
