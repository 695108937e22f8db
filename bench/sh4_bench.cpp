// The SH-4 programs of bench/sh4/ three ways: recompiled and run with the stand-in kit,
// built natively for the host, and run by qemu-sh4 (freestanding Linux build). Each is
// run a few times and the best wall-clock time counts; the table gives the ratios and
// whether the goals hold: recompiled within 2x of native and faster than qemu-sh4.
// The three executables of each program are made at build time by tests/sh4/run
// (which also checks that all three print the same).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

const char* const kPrograms[] = {"crc", "matmul", "sort"};
constexpr int kRuns = 3;

double best_seconds(const std::string& command) {
    double best = 1e9;
    for (int i = 0; i < kRuns; ++i) {
        const auto start = std::chrono::steady_clock::now();
        if (std::system(command.c_str()) != 0) {
            std::fprintf(stderr, "falhou: %s\n", command.c_str());
            return -1;
        }
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        best = std::min(best, took.count());
    }
    return best;
}

} // namespace

int main() {
    // The host build vectorises some loops (the matrix multiply) that the SH-4 build
    // of the same C cannot; the scalar host build shows what the recompilation itself
    // costs. The goals are judged against the ordinary host build.
    std::printf("%-8s %9s %9s %9s %9s %11s %11s %11s\n", "programa", "recomp s", "nativo s",
                "escalar s", "qemu s", "recomp/nat", "recomp/esc", "recomp/qemu");
    bool goals = true;
    for (const char* name : kPrograms) {
        const std::string dir = std::string(VK_SH4_BENCH_DIR) + "/" + name;
        const double recompiled =
            best_seconds("cd '" + dir +
                         "/run' && ../prog.recompiled --headless --vblanks 2000000000 >/dev/null");
        const double native = best_seconds("'" + dir + "/prog.host' >/dev/null");
        const double scalar = best_seconds("'" + dir + "/prog.host-scalar' >/dev/null");
        const double qemu = best_seconds("timeout 120 qemu-sh4 '" + dir + "/prog.qemu' >/dev/null");
        if (recompiled < 0 || native < 0 || scalar < 0 || qemu < 0)
            return 1;
        const double vsNative = recompiled / native, vsQemu = recompiled / qemu;
        std::printf("%-8s %9.3f %9.3f %9.3f %9.3f %11.2f %11.2f %11.2f\n", name, recompiled, native,
                    scalar, qemu, vsNative, recompiled / scalar, vsQemu);
        goals = goals && vsNative <= 2.0 && vsQemu < 1.0;
    }
    std::printf("metas (ate 2x o nativo, mais rapido que o qemu-sh4): %s\n",
                goals ? "atingidas" : "NAO atingidas");
    return 0;
}
