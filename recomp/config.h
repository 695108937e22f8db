// The recompiler configuration: one TOML file of the source kit (config/varnok.toml)
// that says where the boot executable is loaded and where it starts, which digests of
// it are accepted, which code the game copies at run time, what the analysis must know
// beforehand and how the C++ is generated. Every error is a std::runtime_error with the
// text the build shows as the reason the recompilation failed.
#pragma once

#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

// toml++ stays out of this header: its parser costs seconds in every file that
// includes it, and only the loader needs more than the node type.
namespace toml {
inline namespace v3 {
class node;
}
} // namespace toml

namespace vk::recomp {

// A BRAF or JMP instruction, its table and its number of entries (0: read until the
// table runs out).
struct JumpTableHint {
    uint32_t insn = 0;
    uint32_t table = 0;
    uint32_t count = 0;
};

// Halfwords from `start` (rounded down to even) up to `end` (exclusive) are data.
struct DataRange {
    uint32_t start = 0;
    uint32_t end = 0;
};

// `size` bytes that the game copies at run time from the executable's address `source`
// to the address `dest`; all three even.
struct Relocated {
    uint32_t dest = 0;
    uint32_t source = 0;
    uint32_t size = 0;
};

// The part of the configuration the analysis receives.
struct AnalysisOptions {
    uint32_t entry = 0;
    // Known function entries in reading order: `functions`, then every relocated
    // `dest`, then threads.setjmp, then threads.longjmp, duplicates included.
    std::vector<uint32_t> functions;
    std::vector<JumpTableHint> jumpTables;
    std::vector<DataRange> dataRanges;
    bool pointerCandidates = true;
    bool dataPointers = true;
    bool prologueScan = false;
};

struct RecompConfig {
    std::string executable = "1ST_READ.BIN"; // only validated
    std::vector<std::string> sha256;         // accepted digests, 64 characters each
    uint32_t base = 0;
    AnalysisOptions analysis;
    std::vector<Relocated> relocated;
    bool inlinePoolConstants = true;
    int32_t funcsPerFile = 400;
    std::set<uint32_t> setjmp;
    std::set<uint32_t> longjmp;
    std::set<uint32_t> nativeSlots;
    std::set<uint32_t> nativeWaits;
    std::vector<std::string> sdkGameIds; // only validated
    std::set<uint32_t> nonHwConstants;   // only validated
};

// Reads the file. Throws std::runtime_error with the configuration's messages.
RecompConfig load_recomp_config(const std::filesystem::path& path);

// An unsigned 32-bit value: an integer in range, a finite whole floating-point number
// or a boolean. Anything else, and a missing node (nullptr), throws
// "config: valor invalido em <key>".
uint32_t config_u32(const toml::node* node, const std::string& key);

} // namespace vk::recomp
