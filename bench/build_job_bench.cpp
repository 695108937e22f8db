// The build job on the demo discs, step by step: a first job into a fresh output folder
// and cache, then a job with nothing changed. Prints the time of every step of both,
// the share of configure+compile in the first job and the rebuild against the first.
// Goals: everything outside configure+compile under 10 % of a first job; a no-change
// rebuild under 20 % of a first job. The films of the disc step are shown apart, with the
// fixed cost of one FFmpeg start that each of their outside runs pays. Runs the jobs with
// a cancel flag, as vk-builder does; --log prints the jobs' lines with their times.
#include "builder/build.h"

#include "foundation/process.h"
#include "foundation/text.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <random>
#include <string>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using vk::builder::Step;

struct Timing {
    bool ok = false;
    std::string message;
    std::map<int, double> seconds; // by step
    double films = 0;              // the film part of the disc step
    double total = 0;
};

// With --log every line of the job is printed with the seconds since its start, to see
// where the time of a step goes.
bool showLog = false;

Timing timed_job(const vk::builder::Request& request) {
    Timing timing;
    const Clock::time_point start = Clock::now();
    Clock::time_point stepStart = start;
    int current = 0;
    vk::builder::Callbacks callbacks;
    // vk-builder always hands the job its Ctrl-C flag, so the job runs its children with a
    // cancel watchdog; the benchmark does the same with a flag that is never set.
    static const std::atomic<bool> neverCancelled{false};
    callbacks.cancel = &neverCancelled;
    // The disc step ends with the films; their progress texts begin with "filmes".
    Clock::time_point filmsStart{};
    bool inFilms = false;
    callbacks.progress = [&](Step step, double, const std::string& text) {
        if (step == Step::Extract && !inFilms && text.rfind("filmes", 0) == 0) {
            filmsStart = Clock::now();
            inFilms = true;
        }
        if (static_cast<int>(step) != current) {
            const Clock::time_point now = Clock::now();
            if (inFilms) {
                timing.films = std::chrono::duration<double>(now - filmsStart).count();
                inFilms = false;
            }
            timing.seconds[current] += std::chrono::duration<double>(now - stepStart).count();
            stepStart = now;
            current = static_cast<int>(step);
        }
    };
    if (showLog) {
        callbacks.log = [&](const std::string& line) {
            std::fprintf(stderr, "%8.3f %s\n",
                         std::chrono::duration<double>(Clock::now() - start).count(), line.c_str());
        };
    }
    const vk::builder::Result result = vk::builder::build(request, callbacks);
    const Clock::time_point end = Clock::now();
    timing.seconds[current] += std::chrono::duration<double>(end - stepStart).count();
    timing.total = std::chrono::duration<double>(end - start).count();
    timing.ok = result.ok;
    timing.message = result.message;
    return timing;
}

double share(const Timing& t, std::initializer_list<Step> steps) {
    double sum = 0;
    for (const Step s : steps) {
        const auto it = t.seconds.find(static_cast<int>(s));
        sum += it == t.seconds.end() ? 0 : it->second;
    }
    return sum / t.total;
}

// The fixed cost of one run of FFmpeg that does no work at all (the best of three): the
// film step runs ffprobe and FFmpeg six times per film, so this bounds it from below.
double ffmpeg_start_seconds() {
    double best = 1e9;
    for (int i = 0; i < 3; ++i) {
        const Clock::time_point t0 = Clock::now();
        vk::run_process(L"ffmpeg -version", L"", {}, {}, nullptr, false, 0);
        best = std::min(best, std::chrono::duration<double>(Clock::now() - t0).count());
    }
    return best;
}

} // namespace

int main(int argc, char** argv) {
    showLog = argc > 1 && std::string(argv[1]) == "--log";
    std::random_device rd;
    const fs::path work = fs::temp_directory_path() / ("vk-job-bench-" + std::to_string(rd()));
    fs::create_directories(work);
    const fs::path discs = work / "discs";
    const std::wstring make = vk::quote_arg(vk::from_utf8(VK_SOURCE_ROOT "/scripts/demo-discs")) +
                              L" " + vk::quote_arg(vk::from_utf8(VK_MKDISC)) + L" " +
                              vk::quote_arg(vk::from_utf8(VK_MK4XM)) + L" " +
                              vk::quote_arg(vk::wide_from_path(discs));
    const vk::ProcessResult made = vk::run_process(make, L"", {}, {}, nullptr, false, 0);
    if (made.exitCode != 0) {
        std::fprintf(stderr, "build_job_bench: scripts/demo-discs failed\n");
        return 1;
    }
    setenv("VK_BUILDER_CACHE", vk::to_utf8(work / "cache").c_str(), 1);

    vk::builder::Request request;
    request.disc1 = discs / "disco1.cdi";
    request.disc2 = discs / "disco2.cdi";
    request.out = work / "saida";
    request.kit = fs::path(VK_SOURCE_ROOT) / "kit";
    const Timing first = timed_job(request);
    const Timing again = timed_job(request);
    fs::remove_all(work);
    if (!first.ok || !again.ok) {
        std::fprintf(stderr, "build_job_bench: job failed: %s%s\n", first.message.c_str(),
                     again.message.c_str());
        return 1;
    }

    std::printf("%-30s %10s %10s\n", "passo", "1o job s", "sem mudanca s");
    for (int s = 0; s <= 10; ++s) {
        const auto a = first.seconds.find(s);
        const auto b = again.seconds.find(s);
        if (a == first.seconds.end() && b == again.seconds.end()) {
            continue;
        }
        std::printf("%-30s %10.2f %10.2f\n", vk::builder::step_label(static_cast<Step>(s)),
                    a == first.seconds.end() ? 0.0 : a->second,
                    b == again.seconds.end() ? 0.0 : b->second);
        if (s == static_cast<int>(Step::Extract)) {
            std::printf("%-30s %10.2f %10.2f\n", "  dos quais os filmes", first.films, again.films);
        }
    }
    std::printf("%-30s %10.2f %10.2f\n", "total", first.total, again.total);
    const double compile = share(first, {Step::Configure, Step::Compile});
    std::printf("configure+compile: %.1f %% do 1o job; fora deles: %.1f %% (meta < 10 %%)\n",
                100 * compile, 100 * (1 - compile));
    std::printf("fora deles e dos filmes: %.1f %%\n",
                100 * (1 - compile - first.films / first.total));
    std::printf("job sem mudanca: %.1f %% do 1o job (meta < 20 %%)\n",
                100 * again.total / first.total);
    std::printf("uma partida do FFmpeg (ffmpeg -version): %.2f s; cada filme roda 6 (2 ffprobe, "
                "4 ffmpeg)\n",
                ffmpeg_start_seconds());
    return 0;
}
