// Speed and reach of the analysis on a large SH-4 program (over 1 MiB of code, built by
// analysis_bench_program from a generated C code base): instructions analysed per
// second, and the share of the ELF's function symbols that the analysis found.
// Usage: analysis_bench [FOLDER with big.bin, big.toml and big.nm]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "recomp/analysis.h"
#include "recomp/config.h"
#include "recomp/image.h"

using Clock = std::chrono::steady_clock;

int main(int argc, char** argv) {
    const std::filesystem::path dir = argc > 1 ? argv[1] : VK_BENCH_PROGRAM_DIR;
    vk::recomp::RecompConfig config;
    try {
        config = vk::recomp::load_recomp_config(dir / "big.toml");
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    vk::recomp::Image image;
    image.base = config.base;
    std::ifstream bin(dir / "big.bin", std::ios::binary);
    if (!bin) {
        std::fprintf(stderr, "sem programa de teste em %s\n", dir.string().c_str());
        return 1;
    }
    image.bytes.assign(std::istreambuf_iterator<char>(bin), std::istreambuf_iterator<char>());

    double best = 1e9;
    vk::recomp::AnalysisResult result;
    for (int run = 0; run < 3; ++run) {
        const auto t0 = Clock::now();
        result = vk::recomp::analyze(image, config.analysis);
        best = std::min(best, std::chrono::duration<double>(Clock::now() - t0).count());
    }

    size_t symbols = 0, found = 0;
    std::string missing;
    std::ifstream nm(dir / "big.nm");
    std::string line;
    while (std::getline(nm, line)) {
        std::istringstream fields(line);
        std::string address, type, name;
        if ((fields >> address >> type >> name) && (type == "T" || type == "t")) {
            ++symbols;
            if (result.functions.count(static_cast<uint32_t>(std::stoul(address, nullptr, 16))) !=
                0) {
                ++found;
            } else {
                missing += " " + name;
            }
        }
    }
    const double mib = double(image.bytes.size()) / (1 << 20);
    std::printf(
        "imagem: %.2f MiB, %llu instrucoes alcancadas, %llu funcoes, %llu tabelas de salto\n", mib,
        static_cast<unsigned long long>(result.stats.unique),
        static_cast<unsigned long long>(result.stats.functions),
        static_cast<unsigned long long>(result.stats.tables));
    std::printf("analise: %.3f s (melhor de 3), %.0f instrucoes/s, %.2f s por MiB\n", best,
                double(result.stats.unique) / best, best / mib);
    std::printf("funcoes do ELF encontradas: %zu de %zu (%.1f%%)\n", found, symbols,
                symbols ? 100.0 * double(found) / double(symbols) : 0.0);
    // The support routines the program never calls are the expected misses.
    std::printf("nao encontradas:%s\n", missing.empty() ? " nenhuma" : missing.c_str());
    std::printf("avisos: %zu, orfas: %llu\n", result.warnings.size(),
                static_cast<unsigned long long>(result.stats.orphans));
    return 0;
}
