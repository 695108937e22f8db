// The one entry of the recompiler: configuration, boot executable and its digest
// check, relocated regions, analysis, reports, a summary line in the caller's log and,
// unless only the analysis is asked for, the generated C++ source set.
//
// Runs on the caller's thread, without progress reports. Every failure is an exception
// whose text the build shows after "falha na recompilacao: "; a cancel flag that
// becomes set ends the run between discovery passes or between functions with
// RecompCancelled (recomp/cancel.h), which is no failure.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <ostream>

#include "recomp/cancel.h"

namespace vk::recomp {

struct RecompRequest {
    std::filesystem::path config;       // <kit>/config/varnok.toml
    std::filesystem::path executable;   // the prepared 1ST_READ.BIN
    std::filesystem::path generatedDir; // <cache>/generated
    std::filesystem::path analysisDir;  // <out>/.vk-build/analysis
    bool analysisOnly = false;
};

struct RecompResult {
    uint64_t functions = 0;
    uint64_t files = 0; // function files plus dispatch.cpp; 0 when analysisOnly
    uint64_t lines = 0; // line feeds of the function files; 0 when analysisOnly
    uint64_t warnings = 0;
};

RecompResult recompile(const RecompRequest& request, std::ostream& log,
                       const std::atomic<bool>* cancel = nullptr);

} // namespace vk::recomp
