// sh4_recompile: the recompiler as a command, for the SH-4 test harness (run) and
// scripts/demo. Usage: sh4_recompile CONFIG EXECUTABLE GENERATED_DIR ANALYSIS_DIR
// Prints the recompiler's log; exit 0 when the source set was written, 1 on any
// failure (with its text), 2 on a bad command line.
#include "foundation/text.h"
#include "recomp/recompiler.h"

#include <exception>
#include <iostream>

int main(int argc, char** argv) {
    if (argc != 5) {
        std::cerr << "uso: sh4_recompile CONFIG EXECUTAVEL PASTA_GERADA PASTA_ANALISE\n";
        return 2;
    }
    vk::recomp::RecompRequest request;
    request.config = vk::path_from_utf8(argv[1]);
    request.executable = vk::path_from_utf8(argv[2]);
    request.generatedDir = vk::path_from_utf8(argv[3]);
    request.analysisDir = vk::path_from_utf8(argv[4]);
    try {
        const vk::recomp::RecompResult result = vk::recomp::recompile(request, std::cout);
        if (result.files == 0) {
            std::cerr << "sh4_recompile: nenhum arquivo gerado\n";
            return 1;
        }
    } catch (const std::exception& e) {
        std::cerr << "falha na recompilacao: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
