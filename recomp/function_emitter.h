// Function emission: the C++ text of one analysed SH-4 function.
//
// A function becomes `void f_XXXXXXXX(vk::Sh4Context* c)`, where every SH-4
// instruction is one statement (a call of the kit's `vk::op::NAME`, or a constant
// assignment for literal-pool loads), every branch inside the function a `goto` to an
// `L_XXXXXXXX` label, and calls, returns, register jumps, jump tables, busy waits,
// polls, context re-entry and relocated code go through the kit's functions and macros
// (recomp/kit_interface.h lists them). Basic blocks open with VK_CYCLES of their
// instruction count. The project export finds functions by their head line
// "void f_XXXXXXXX(vk::Sh4Context* c) {", so its shape is fixed.
#pragma once

#include <cstdint>
#include <set>
#include <string>

#include "recomp/analysis.h"
#include "recomp/image.h"
#include "recomp/opcode.h"

namespace vk::recomp {

// "VKG_SLOT(8C09E904)" for an address with a replaceable slot, else "VKG_FN(8C09E904)".
std::string callee_expression(uint32_t address, const std::set<uint32_t>& slots);

class FunctionEmitter {
  public:
    FunctionEmitter(const Image& image, const AnalysisResult& analysis, const Function& function,
                    const CodegenOptions& options);
    ~FunctionEmitter();

    // Return addresses (of calls to a setjmp function) where a saved context may
    // resume inside the function; empty when no setjmp function is configured.
    static std::set<uint32_t> reentryPoints(const Image& image, const Function& function,
                                            const CodegenOptions& options);

    std::string emitFunction();
    std::string emitInstruction(uint32_t pc, uint32_t next);
    std::string emitOp(uint32_t pc, const Insn& insn);
    std::string emitGoto(uint32_t target, uint32_t from);
    std::string emitCall(uint32_t pc, uint32_t target, uint32_t returnAddress);
    std::string emitDelaySlot(uint32_t pc);
    std::string emitFallThrough(uint32_t pc, uint32_t after, uint32_t next);
    std::string emitCodeGuard();
    std::string emitComment(uint32_t pc, const Insn& insn, const char* indentation);
    std::string callMacro();

    const Image* image;
    const AnalysisResult* analysis;
    const Function* function;
    const CodegenOptions* options;
    std::set<uint32_t> usedLabels; // targets of emitted gotos and re-entry cases
    std::set<uint32_t> reentry;

  private:
    std::string cycleLine(uint32_t pc) const;
    std::set<uint32_t> blockStarts_;
};

// The whole text of the function, ending with "}" and a line feed.
std::string emit_function(const Image& image, const AnalysisResult& analysis,
                          const Function& function, const CodegenOptions& options);

} // namespace vk::recomp
