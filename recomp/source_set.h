// The generated source set: what the build compiles together with the source kit.
//
//   funcs.h          declarations of every f_XXXXXXXX, the mod slots, VKG_FN/VKG_SLOT
//   funcs_000.cpp    the function texts, funcsPerFile functions per file, in ascending
//   funcs_001.cpp    entry order ("funcs_%03zu.cpp"; four digits from the 1001st file)
//   ...
//   dispatch.cpp     the function table sorted by physical address, the mod slots, the
//                    re-entry points and vkg::register_functions()
//   generated.cmake  set(VK_GENERATED_SOURCES ...) naming the function files and
//                    dispatch.cpp
//
// Every file is plain bytes with LF line ends and starts with the "GERADO" line. A file
// is rewritten only when its bytes change, so a repeated run keeps every time stamp and
// the build recompiles only what changed. generated.cmake is written last: a set is
// complete only when it names the files of this run. Files of an earlier, larger run
// stay on disk but are not listed.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "recomp/analysis.h"
#include "recomp/image.h"

namespace vk::recomp {

struct CodegenResult {
    uint64_t files = 0;     // names in generated.cmake: function files and dispatch.cpp
    uint64_t functions = 0; // functions emitted
    uint64_t lines = 0;     // line feeds in the function files
};

// The first line of every generated C++ file.
extern const char* const kGeneratedHeader;

// Collects function texts into the current function file of one generate_cpp call.
class SourceFileWriter {
  public:
    SourceFileWriter(uint64_t& count, std::vector<std::string>& names, const char*& header,
                     std::string& buffer, CodegenResult& result, const CodegenOptions& options);

    // Writes the collected functions as the next funcs_NNN.cpp; nothing when empty.
    void flush();

    // How a finished file reaches the folder; write_if_changed into outDir when empty.
    std::function<void(const std::string& name, const std::string& content)> write;

  private:
    uint64_t& count_;
    std::vector<std::string>& names_;
    const char*& header_;
    std::string& buffer_;
    CodegenResult& result_;
    const CodegenOptions& options_;
};

// Writes the whole set into options.outDir. Throws WriteError (recomp/write_error.h)
// "falha ao gravar <path> (<the system's error>)", the filesystem error of creating the
// folder, or an emission error.
CodegenResult generate_cpp(const Image& image, const AnalysisResult& analysis,
                           const CodegenOptions& options);

// Replaces the file's content unless it already is exactly `content`, in which case
// the file (and its time stamp) stay untouched.
void write_if_changed(const std::filesystem::path& path, const std::string& content);

} // namespace vk::recomp
