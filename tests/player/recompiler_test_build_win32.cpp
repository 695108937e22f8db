// A test build of the player's program: the same window code as VarnokRecompiler.exe,
// with a stand-in job that hands the window the Result a scenario asks for, so every
// end of a build can be shown without causing each failure for real. Never shipped.
//
// Environment, read at start:
//   VK_TEST_RESULT   the Results of the builds in turn, separated by "|": each "ok" or
//                    "kind=N;step=S", with optional ";warning=TEXT" (the previous
//                    installation was not archived) and ";moved=FOLDER" (it was left
//                    moved aside); the last one stands for every later build
//   VK_TEST_STEPS    progress reports before the end: "step:fraction,step:fraction..."
//   VK_TEST_HOLD     "1": after the reports, wait for the cancel flag; the job then ends
//                    cancelled in its last reported step. "box": after the reports, wait
//                    until a message box of the program is up, then end with the wanted
//                    Result, so the end reaches the window while that box is up
//   VK_TEST_REFUSE   the number of posts to refuse first, as a full message queue does
#include "foundation/text.h"
#include "player/recompiler_app_win32.h"

#include "gui/poster_win32.h"

#include <algorithm>
#include <chrono>
#include <sstream>
#include <string>
#include <thread>

namespace {

using vk::builder::Result;

std::string env(const wchar_t* name) {
    wchar_t buffer[4096];
    const DWORD n = GetEnvironmentVariableW(name, buffer, 4096);
    return n > 0 && n < 4096 ? vk::to_utf8(std::wstring(buffer, n)) : std::string();
}

std::vector<std::string> split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::stringstream in(text);
    std::string part;
    while (std::getline(in, part, separator)) {
        if (!part.empty()) {
            parts.push_back(part);
        }
    }
    return parts;
}

Result wantedResult(size_t build) {
    Result r;
    const std::vector<std::string> specs = split(env(L"VK_TEST_RESULT"), '|');
    const std::string spec = specs.empty() ? "ok" : specs[std::min(build, specs.size() - 1)];
    for (const std::string& field : split(spec, ';')) {
        if (field == "ok") {
            r.ok = true;
            continue;
        }
        const size_t eq = field.find('=');
        const std::string key = field.substr(0, eq);
        const std::string value = eq == std::string::npos ? "" : field.substr(eq + 1);
        if (key == "kind") {
            r.errorKind = std::stoi(value);
            r.cancelled = r.errorKind == vk::builder::ErrorKind::Cancelled;
        } else if (key == "step") {
            r.step = static_cast<vk::builder::Step>(std::stoi(value));
        } else if (key == "warning") {
            r.warning = value;
        } else if (key == "moved") {
            r.previousMovedTo = vk::path_from_utf8(value);
        }
    }
    if (!r.ok) {
        r.message = "mensagem da biblioteca (nao mostrada)";
    }
    return r;
}

BOOL CALLBACK findOwnBox(HWND window, LPARAM found) {
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    wchar_t className[16] = {};
    GetClassNameW(window, className, 16);
    if (process == GetCurrentProcessId() && IsWindowVisible(window) &&
        std::wstring(className) == L"#32770") {
        *reinterpret_cast<bool*>(found) = true;
        return FALSE;
    }
    return TRUE;
}

bool ownBoxIsUp() {
    bool found = false;
    EnumWindows(findOwnBox, reinterpret_cast<LPARAM>(&found));
    return found;
}

Result standInJob(const vk::builder::Request& request, const vk::builder::Callbacks& callbacks) {
    static size_t builds = 0; // one job at a time
    Result r = wantedResult(builds++);
    const std::filesystem::path out = std::filesystem::absolute(request.out);
    r.installDir = out / "Varnok";
    r.exePath = r.installDir / "Varnok.exe";
    r.logPath = out / ".vk-build" / "builder.log";
    vk::builder::Step last = vk::builder::Step::Validate;
    for (const std::string& report : split(env(L"VK_TEST_STEPS"), ',')) {
        const size_t colon = report.find(':');
        last = static_cast<vk::builder::Step>(std::stoi(report.substr(0, colon)));
        callbacks.progress(last, std::stod(report.substr(colon + 1)), "");
    }
    if (env(L"VK_TEST_HOLD") == "box") {
        while (!ownBoxIsUp()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return r;
    }
    if (env(L"VK_TEST_HOLD") == "1") {
        while (!callbacks.cancel->load()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        Result cancelled;
        cancelled.errorKind = vk::builder::ErrorKind::Cancelled;
        cancelled.cancelled = true;
        cancelled.step = last;
        cancelled.installDir = r.installDir;
        cancelled.exePath = r.exePath;
        cancelled.logPath = r.logPath;
        return cancelled;
    }
    return r;
}

// Refuses the first posts, then posts as the program does.
class RefusingPoster : public vk::ui::WindowPoster {
  public:
    RefusingPoster(HWND window, int refuse) : WindowPoster(window), refuse_(refuse) {}
    bool post(unsigned message, void* payload) override {
        if (refuse_ > 0) {
            --refuse_;
            return false;
        }
        return WindowPoster::post(message, payload);
    }

  private:
    int refuse_;
};

} // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int showCommand) {
    vk::player::RecompilerSeams seams;
    seams.build = standInJob;
    const std::string refuse = env(L"VK_TEST_REFUSE");
    if (!refuse.empty()) {
        const int count = std::stoi(refuse);
        seams.poster = [count](HWND window) {
            return std::make_unique<RefusingPoster>(window, count);
        };
    }
    return vk::player::runRecompiler(instance, showCommand, std::move(seams));
}
