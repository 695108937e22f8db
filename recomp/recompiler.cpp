/*
 * Runs one recompilation from start to finish. It loads the configuration, reads the whole
 * executable into an Image, accepts or rejects it by SHA-256, and copies each relocated region
 * into the image after a bounds check. Analysis then runs on that finished image, reports and a
 * summary line go out, and unless only analysis was asked for, C++ is generated with options
 * copied from the configuration. Every rejection is a std::runtime_error thrown before analysis
 * starts.
 */
#include "recomp/recompiler.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

#include "foundation/sha256.h"
#include "foundation/text.h"
#include "recomp/analysis.h"
#include "recomp/analysis_report.h"
#include "recomp/config.h"
#include "recomp/image.h"
#include "recomp/source_set.h"

namespace vk::recomp {

namespace {

std::vector<uint8_t> read_executable(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    // Fails when the file cannot be opened or the read leaves the stream bad. An empty file is
    // still accepted here.
    bool ok = bool(in);
    std::vector<uint8_t> bytes;
    if (ok) {
        try {
            // libstdc++ throws from inside the stream buffer when the path is a folder.
            bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
            ok = !in.bad();
        } catch (const std::ios_base::failure&) {
            ok = false;
        }
    }
    if (!ok) {
        throw std::runtime_error("nao foi possivel abrir " + to_utf8(path) +
                                 " (rode vk-extract antes)");
    }
    return bytes;
}

void check_digest(const RecompConfig& config, const std::vector<uint8_t>& bytes,
                  std::ostream& log) {
    // With no accepted digests configured, any executable passes unhashed.
    if (config.sha256.empty()) {
        return;
    }
    Sha256 hasher;
    hasher.update(bytes.data(), bytes.size());
    const std::string digest = hasher.hexDigest();
    // Digests are compared as exact strings against each configured entry.
    for (const std::string& accepted : config.sha256) {
        if (accepted == digest) {
            log << "executavel: SHA-256 " << digest << " (versao aceita)\n";
            return;
        }
    }
    throw std::runtime_error("executavel com SHA-256 " + digest +
                             " nao e uma versao aceita pelo config");
}

// Each region must be copied from inside the file. The end is computed in 64 bits: in
// 32 bits a size near 2^32 would wrap past the check and later reads would leave the
// file.
void check_relocated(const RecompConfig& config, Image& image) {
    for (const Relocated& r : config.relocated) {
        // The source-below-base test runs first, so the subtraction never wraps. With base
        // 0x8C010000, a file of 0x1000 bytes, source 0x8C010F00 and size 0x200, the end is 0xF00 +
        // 0x200 = 0x1100, which exceeds 0x1000, so the region is rejected.
        if (r.source < config.base ||
            uint64_t(r.source - config.base) + r.size > uint64_t(image.bytes.size())) {
            throw std::runtime_error("relocated: origem fora do executavel");
        }
        image.relocated.push_back(r);
    }
}

} // namespace

RecompResult recompile(const RecompRequest& request, std::ostream& log,
                       const std::atomic<bool>* cancel) {
    const RecompConfig config = load_recomp_config(request.config);
    Image image;
    image.base = config.base;
    image.bytes = read_executable(request.executable);
    check_digest(config, image.bytes, log);
    // Relocated regions must be in the image before analyze(), which reads through them.
    check_relocated(config, image);

    const AnalysisResult analysis = analyze(image, config.analysis, cancel);
    write_analysis_reports(image, analysis, request.analysisDir);

    const AnalysisStats& s = analysis.stats;
    char summary[400];
    // Output longer than the 400-byte buffer is cut off by snprintf rather than overflowing.
    std::snprintf(summary, sizeof summary,
                  "funcoes: %zu | instrucoes: %zu unicas, %zu emitidas | tabelas de salto: %zu | "
                  "despacho: %zu | fins mortos: %zu | orfas: %zu | avisos: %zu\n",
                  size_t(s.functions), size_t(s.unique), size_t(s.emitted), size_t(s.tables),
                  size_t(s.viaDispatch), size_t(s.deadEnds), size_t(s.orphans),
                  analysis.warnings.size());
    log << summary << std::flush;

    RecompResult result;
    result.functions = s.functions;
    result.warnings = analysis.warnings.size();
    // An analysis-only run returns with files and lines still 0.
    if (request.analysisOnly) {
        return result;
    }

    CodegenOptions options;
    options.outDir = request.generatedDir;
    options.inlinePoolConstants = config.inlinePoolConstants;
    options.funcsPerFile = config.funcsPerFile;
    // Generated code always carries assembler comments, whatever the configuration says.
    options.comments = true;
    options.setjmp = config.setjmp;
    options.longjmp = config.longjmp;
    options.nativeSlots = config.nativeSlots;
    options.nativeWaits = config.nativeWaits;
    options.cancel = cancel;
    const CodegenResult generated = generate_cpp(image, analysis, options);

    log << "gerado: " << generated.files << " arquivos, " << generated.functions << " funcoes, "
        << generated.lines << " linhas em " << to_utf8(request.generatedDir) << "\n"
        << std::flush;
    result.files = generated.files;
    result.lines = generated.lines;
    return result;
}

} // namespace vk::recomp
