// How long vk::run_process takes to return after the cancel flag is set, for a silent
// child (sleep) and for one that prints without pause (yes): the runner polls every
// 15 ms and checks the flag after every read, so both should stay near 15 ms.
// Usage: process_cancel_bench [runs]
#include "foundation/process.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

using Clock = std::chrono::steady_clock;

namespace {

double cancel_latency_ms(const std::wstring& command) {
    std::atomic<bool> cancel{false};
    Clock::time_point setAt;
    std::thread canceller([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        setAt = Clock::now();
        cancel = true;
    });
    const vk::ProcessResult r = vk::run_process(command, {}, {}, {}, &cancel, false, 0);
    const auto returned = Clock::now();
    canceller.join();
    if (!r.cancelled) {
        std::fprintf(stderr, "run was not cancelled\n");
        std::exit(1);
    }
    return std::chrono::duration<double, std::milli>(returned - setAt).count();
}

void report(const char* what, const std::wstring& command, int runs) {
    std::vector<double> ms;
    for (int i = 0; i < runs; ++i) {
        ms.push_back(cancel_latency_ms(command));
    }
    std::sort(ms.begin(), ms.end());
    std::printf("%-8s cancel to return: median %.1f ms, worst %.1f ms (%d runs)\n", what,
                ms[ms.size() / 2], ms.back(), runs);
}

} // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
    report("silent", L"sleep 30", runs);
    report("chatty", L"yes", runs);
}
