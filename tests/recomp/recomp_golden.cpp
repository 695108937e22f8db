// Host helper of the cross-target test: recompiles one program into a folder, so that
// the Windows build can check that it generates the very same bytes.
// Usage: recomp_golden CONFIG EXECUTABLE OUTPUT_FOLDER
#include "recomp/recompiler.h"

#include <exception>
#include <filesystem>
#include <iostream>
#include <sstream>

int main(int argc, char** argv) {
    if (argc != 4) {
        std::cerr << "uso: recomp_golden CONFIG EXECUTAVEL PASTA\n";
        return 2;
    }
    vk::recomp::RecompRequest request;
    request.config = argv[1];
    request.executable = argv[2];
    request.generatedDir = std::filesystem::path(argv[3]) / "generated";
    request.analysisDir = std::filesystem::path(argv[3]) / "analysis";
    std::ostringstream log;
    try {
        std::filesystem::remove_all(request.generatedDir);
        vk::recomp::recompile(request, log);
    } catch (const std::exception& e) {
        std::cerr << e.what() << "\n";
        return 1;
    }
    return 0;
}
