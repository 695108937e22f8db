// Speed of the whole recompilation of a large SH-4 program (over 1 MiB of code, the
// program of the analysis benchmark): analysis and C++ generation timed apart, the
// generated lines per second, and the time of a repeated generation that finds every
// file unchanged. The goal is the whole recompilation of 1 MiB of code in under 5 s on
// one core.
// Usage: recompile_bench [FOLDER with big.bin and big.toml]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "recomp/analysis.h"
#include "recomp/config.h"
#include "recomp/image.h"
#include "recomp/recompiler.h"
#include "recomp/source_set.h"

using Clock = std::chrono::steady_clock;

// Seconds since t0 on the steady clock, kept as a double so fractions of a millisecond are not
// lost.
static double seconds_since(Clock::time_point t0) {
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

int main(int argc, char** argv) {
    namespace fs = std::filesystem;
    // The program folder comes from the first argument, or else from VK_BENCH_PROGRAM_DIR, which
    // the build has to define.
    const fs::path dir = argc > 1 ? argv[1] : VK_BENCH_PROGRAM_DIR;
    const fs::path out = fs::temp_directory_path() / "vk-recompile-bench";
    vk::recomp::RecompConfig config;
    vk::recomp::Image image;
    // If the config cannot be loaded, the benchmark prints the message and exits with status 1
    // before anything is timed.
    try {
        config = vk::recomp::load_recomp_config(dir / "big.toml");
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    std::ifstream bin(dir / "big.bin", std::ios::binary);
    if (!bin) {
        std::fprintf(stderr, "sem programa de teste em %s\n", dir.string().c_str());
        return 1;
    }
    image.base = config.base;
    // The whole file is read into the image bytes, and their size later gives the MiB figure.
    image.bytes.assign(std::istreambuf_iterator<char>(bin), std::istreambuf_iterator<char>());
    image.relocated = config.relocated;

    // The generation options are copied field by field from the loaded config. The timed
    // generate_cpp calls therefore use the same settings that the whole recompilation below reads
    // from big.toml.
    vk::recomp::CodegenOptions options;
    options.outDir = out / "generated";
    options.inlinePoolConstants = config.inlinePoolConstants;
    options.funcsPerFile = config.funcsPerFile;
    options.setjmp = config.setjmp;
    options.longjmp = config.longjmp;
    options.nativeSlots = config.nativeSlots;
    options.nativeWaits = config.nativeWaits;

    // Each figure starts at 1e9 so the first run always replaces it. After that, std::min keeps
    // the best of the three runs.
    double analysis = 1e9, generation = 1e9, unchanged = 1e9, whole = 1e9;
    vk::recomp::AnalysisResult result;
    vk::recomp::CodegenResult generated;
    for (int run = 0; run < 3; ++run) {
        auto t0 = Clock::now();
        result = vk::recomp::analyze(image, config.analysis);
        analysis = std::min(analysis, seconds_since(t0));

        // The output is removed before the timed generation so every file is written. The second
        // generate_cpp call right after it finds every file in place, and that time is the
        // "unchanged" figure.
        fs::remove_all(out);
        t0 = Clock::now();
        generated = vk::recomp::generate_cpp(image, result, options);
        generation = std::min(generation, seconds_since(t0));

        t0 = Clock::now();
        vk::recomp::generate_cpp(image, result, options);
        unchanged = std::min(unchanged, seconds_since(t0));
    }
    // The whole recompilation starts from the files on disk and writes into a freshly removed
    // output each run. Its log is kept in memory and thrown away.
    for (int run = 0; run < 3; ++run) {
        fs::remove_all(out);
        vk::recomp::RecompRequest request;
        request.config = dir / "big.toml";
        request.executable = dir / "big.bin";
        request.generatedDir = out / "generated";
        request.analysisDir = out / "analysis";
        std::ostringstream log;
        const auto t0 = Clock::now();
        vk::recomp::recompile(request, log);
        whole = std::min(whole, seconds_since(t0));
    }
    fs::remove_all(out);

    // The MiB count comes from the image size, so "per MiB" is the best whole time divided by it.
    // For example, 1.5 MiB in 6 s prints 4.00 s per MiB.
    const double mib = double(image.bytes.size()) / (1 << 20);
    std::printf("imagem: %.2f MiB, %llu funcoes, %llu arquivos, %llu linhas geradas\n", mib,
                static_cast<unsigned long long>(generated.functions),
                static_cast<unsigned long long>(generated.files),
                static_cast<unsigned long long>(generated.lines));
    std::printf("analise: %.3f s; geracao: %.3f s (%.0f linhas/s); geracao sem mudancas: %.3f s\n",
                analysis, generation, double(generated.lines) / generation, unchanged);
    std::printf("recompilacao inteira (com relatorios): %.3f s, %.2f s por MiB (meta: < 5 s)\n",
                whole, whole / mib);
    return 0;
}
