/*
 * Loads the recompiler configuration: the file is read as raw bytes, parsed with toml++, and each
 * section is mapped onto a RecompConfig whose defaults stand for any key that is absent. Only
 * load.base, load.entry and the required fields of each record must be present, because config_u32
 * throws on a missing node. A parse error becomes a std::runtime_error carrying the file name and
 * toml++'s description. The list of known functions grows as sections are read: entries from
 * [[functions]], then each relocated dest, then threads.setjmp and threads.longjmp.
 */
#include "recomp/config.h"

#include <cmath>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string_view>
#include <toml++/toml.h>

#include "foundation/text.h"

namespace vk::recomp {

namespace {

using Table = toml::table;

// Every invalid value ends here; it never returns, so config_u32 can end on this call without a
// return statement.
[[noreturn]] void invalid(const std::string& key) {
    throw std::runtime_error("config: valor invalido em " + key);
}

const toml::node* at(const Table& root, std::string_view section, std::string_view key) {
    return root[section][key].node();
}

// An absent node or one of another type, such as a string, leaves `out` at its default; an integer
// counts as true when non-zero.
void read_bool(const toml::node* node, bool& out) {
    if (node == nullptr) {
        return;
    }
    if (const auto* b = node->as_boolean()) {
        out = b->get();
    } else if (const auto* i = node->as_integer()) {
        out = i->get() != 0;
    }
}

// Keeps the low 32 bits and reinterprets them as signed. For example, the integer 4294967295 or
// the float -1.0 both give -1, and 4294967297 gives 1. A float that is not whole, or not finite,
// leaves the default of 400.
void read_funcs_per_file(const toml::node* node, int32_t& out) {
    if (node == nullptr) {
        return;
    }
    if (const auto* i = node->as_integer()) {
        out = int32_t(uint32_t(uint64_t(i->get())));
    } else if (const auto* f = node->as_floating_point()) {
        const double v = f->get();
        if (!std::isfinite(v) || std::trunc(v) != v) {
            return;
        }
        // The low 32 bits of the whole number, taken without a conversion that could
        // overflow for values beyond 64 bits.
        double low = std::fmod(v, 4294967296.0);
        if (low < 0) {
            low += 4294967296.0;
        }
        out = int32_t(uint32_t(low));
    } else if (const auto* b = node->as_boolean()) {
        out = b->get() ? 1 : 0;
    }
}

// Calls `each` with every element of the array at section.key as a table; an element
// that is not a table reads as one without keys.
template <typename Each>
void read_records(const Table& root, std::string_view name, Each each) {
    // A missing key, or a key that is not an array, reads as no records.
    const toml::array* array = root[name].as_array();
    if (array == nullptr) {
        return;
    }
    // An element that is not a table goes through this empty table, so the required keys read as
    // missing and config_u32 throws naming them.
    static const Table empty;
    for (const toml::node& element : *array) {
        const Table* table = element.as_table();
        each(table != nullptr ? *table : empty);
    }
}

template <typename Each>
void read_values(const toml::node* node, Each each) {
    // A missing node, or one that is not an array, yields no elements; elements of any type are
    // passed on, and each caller decides what it accepts.
    const toml::array* array = node != nullptr ? node->as_array() : nullptr;
    if (array == nullptr) {
        return;
    }
    for (const toml::node& element : *array) {
        each(element);
    }
}

void read_u32_set(const toml::node* node, const std::string& key, std::set<uint32_t>& out) {
    // Duplicates merge in the set; each element must pass config_u32, so a string in the array
    // throws with `key`.
    read_values(node, [&](const toml::node& v) { out.insert(config_u32(&v, key)); });
}

// The file's raw bytes; false when it cannot be opened or read (a folder, for one:
// libstdc++ then throws from inside the stream buffer).
bool read_whole_file(const std::filesystem::path& path, std::string& text) {
    // Binary mode hands the bytes to the parser unchanged, with no newline translation.
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return false;
    }
    try {
        text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    } catch (const std::ios_base::failure&) {
        return false;
    }
    // A stream that hit a read error without throwing still counts as failure.
    return !in.bad();
}

RecompConfig parse_config(const Table& root) {
    RecompConfig config;
    AnalysisOptions& analysis = config.analysis;

    // Both keys are required: `at` returns nullptr for a missing key, and config_u32 throws on it.
    config.base = config_u32(at(root, "load", "base"), "load.base");
    analysis.entry = config_u32(at(root, "load", "entry"), "load.entry");

    if (const auto* s = root["input"]["executable"].as_string())
        config.executable = s->get();
    // Only the length is checked here; the 64 characters are not tested for being hexadecimal.
    read_values(at(root, "input", "sha256"), [&](const toml::node& v) {
        const auto* s = v.as_string();
        if (s == nullptr || s->get().size() != 64)
            throw std::runtime_error("config: input.sha256 deve ter 64 digitos hexadecimais");
        config.sha256.push_back(s->get());
    });

    read_bool(at(root, "analysis", "pointer_candidates"), analysis.pointerCandidates);
    read_bool(at(root, "analysis", "data_pointers"), analysis.dataPointers);
    read_bool(at(root, "analysis", "prologue_scan"), analysis.prologueScan);
    read_bool(at(root, "codegen", "inline_pool_constants"), config.inlinePoolConstants);
    read_funcs_per_file(at(root, "codegen", "funcs_per_file"), config.funcsPerFile);

    read_records(root, "functions", [&](const Table& t) {
        // Each record becomes a known function entry, and duplicates are kept.
        analysis.functions.push_back(config_u32(t.get("address"), "functions.address"));
    });
    read_records(root, "jump_tables", [&](const Table& t) {
        JumpTableHint hint;
        hint.insn = config_u32(t.get("insn"), "jump_tables.insn");
        hint.table = config_u32(t.get("table"), "jump_tables.table");
        hint.count = config_u32(t.get("count"), "jump_tables.count");
        analysis.jumpTables.push_back(hint);
    });
    read_records(root, "relocated", [&](const Table& t) {
        Relocated r;
        r.dest = config_u32(t.get("dest"), "relocated.dest");
        r.source = config_u32(t.get("source"), "relocated.source");
        r.size = config_u32(t.get("size"), "relocated.size");
        // ORing the three values tests all their low bits at once. For example, dest 0x8C010000
        // with source 0x8C200001 gives an odd result and throws.
        if ((r.dest | r.source | r.size) & 1u)
            throw std::runtime_error("config: relocated desalinhado");
        config.relocated.push_back(r);
        // A relocated destination is also analysed as a function entry.
        analysis.functions.push_back(r.dest);
    });
    read_records(root, "data_ranges", [&](const Table& t) {
        DataRange range;
        // end is read before start, so a record missing both reports data_ranges.end.
        range.end = config_u32(t.get("end"), "data_ranges.end");
        range.start = config_u32(t.get("start"), "data_ranges.start");
        analysis.dataRanges.push_back(range);
    });

    read_values(at(root, "threads", "setjmp"), [&](const toml::node& v) {
        // Errors name only "threads", for both setjmp and longjmp.
        const uint32_t a = config_u32(&v, "threads");
        config.setjmp.insert(a);
        analysis.functions.push_back(a);
    });
    read_values(at(root, "threads", "longjmp"), [&](const toml::node& v) {
        const uint32_t a = config_u32(&v, "threads");
        config.longjmp.insert(a);
        analysis.functions.push_back(a);
    });

    read_u32_set(at(root, "native", "slots"), "native.slots", config.nativeSlots);
    read_u32_set(at(root, "hwscan", "constantes_nao_hw"), "hwscan.constantes_nao_hw",
                 config.nonHwConstants);
    read_values(at(root, "sdkid", "jogo"), [&](const toml::node& v) {
        if (const auto* s = v.as_string())
            config.sdkGameIds.push_back(s->get());
    });
    read_u32_set(at(root, "native", "esperas"), "native.esperas", config.nativeWaits);
    return config;
}

} // namespace

uint32_t config_u32(const toml::node* node, const std::string& key) {
    if (node == nullptr)
        invalid(key);
    if (const auto* i = node->as_integer()) {
        const int64_t v = i->get();
        if (v < 0 || v > 0xFFFFFFFFll)
            invalid(key);
        return uint32_t(v);
    }
    if (const auto* f = node->as_floating_point()) {
        const double v = f->get();
        // Range first: converting a double beyond 64 bits would be undefined.
        if (!std::isfinite(v) || std::trunc(v) != v || v < 0 || v > 4294967295.0)
            invalid(key);
        return uint32_t(int64_t(v));
    }
    if (const auto* b = node->as_boolean())
        return b->get() ? 1u : 0u;
    invalid(key);
}

RecompConfig load_recomp_config(const std::filesystem::path& path) {
    const std::string name = to_utf8(path);
    std::string text;
    if (!read_whole_file(path, text)) {
        throw std::runtime_error("config: nao foi possivel abrir " + name);
    }

    Table root;
    try {
        // The name is passed as the source path, so toml++'s messages identify the file.
        root = toml::parse(text, name);
    } catch (const toml::parse_error& e) {
        throw std::runtime_error("config " + name + ": " + std::string(e.description()));
    }
    return parse_config(root);
}

} // namespace vk::recomp
