/*
 * Writes the generated source set: funcs.h first, then functions in batches to numbered
 * funcs_NNN.cpp files, then dispatch.cpp, and last generated.cmake listing them. A file whose
 * content on disk already matches is left untouched. SetWriter removes the old list on the first
 * real change, so an interrupted run leaves no stale list. SourceFileWriter shares its counter,
 * name list, header and buffer by reference with generate_cpp, which fills the buffer and calls
 * flush when a batch is full.
 */
#include "recomp/source_set.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <system_error>

#include "foundation/text.h"
#include "recomp/cancel.h"
#include "recomp/function_emitter.h"
#include "recomp/primitives.h"
#include "recomp/write_error.h"

namespace vk::recomp {

const char* const kGeneratedHeader =
    "// GERADO por vk-recomp a partir do executavel do usuario. NAO VERSIONAR.";

namespace {

namespace fs = std::filesystem;

// A missing or unreadable file counts as different, so it gets written.
bool same_content(const fs::path& path, const std::string& content) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return false;
    }
    try {
        // libstdc++ throws from the stream buffer when the path is a folder.
        const std::string old{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        return !in.bad() && old == content;
    } catch (const std::ios_base::failure&) {
        return false;
    }
}

void write_bytes(const fs::path& path, const std::string& content) {
    write_output(path, content);
}

// Writes the files of one run. The first file that really changes takes the old
// generated.cmake away, so that a run that fails half-way never leaves an old list
// naming a mix of old and new files; the list comes back as the run's last file.
class SetWriter {
  public:
    explicit SetWriter(const fs::path& folder) : folder_(folder) {}

    void put(const std::string& name, const std::string& content) {
        const fs::path path = folder_ / name;
        if (same_content(path, content)) {
            return;
        }
        if (!listRemoved_) {
            std::error_code ignored;
            // The removal error is ignored, because the list may simply not exist yet.
            fs::remove(folder_ / "generated.cmake", ignored);
            listRemoved_ = true;
        }
        write_bytes(path, content);
    }

  private:
    fs::path folder_;
    bool listRemoved_ = false;
};

// Every analysed function is declared. Under VK_MODS, every function also gets a slot pointer and
// VKG_FN calls through it; otherwise VKG_FN names the function directly. The native slots are
// declared in both builds, so VKG_SLOT always works for them.
std::string funcs_header(const AnalysisResult& analysis, const std::vector<uint32_t>& slots) {
    std::string h = std::string(kGeneratedHeader) + "\n";
    h += "#pragma once\n#include \"cpu/sh4_gen.h\"\n\nnamespace vkg {\n";
    for (const auto& [entry, f] : analysis.functions) {
        h += "void " + function_name(entry) + "(vk::Sh4Context* c);\n";
    }
    h += "#if defined(VK_MODS) && VK_MODS\n";
    for (const auto& [entry, f] : analysis.functions) {
        h += "extern vk::Sh4Func slot_" + hex8(entry) + ";\n";
    }
    h += "#define VKG_FN(a) (*slot_##a)\n#else\n#define VKG_FN(a) f_##a\n#endif\n";
    for (uint32_t a : slots) {
        h += "extern vk::Sh4Func slot_" + hex8(a) + ";\n";
    }
    h += "#define VKG_SLOT(a) (*slot_##a)\n";
    h += "void register_functions();\n";
    h += "} // namespace vkg\n";
    return h;
}

std::string slot_row(uint32_t entry) {
    return "    {" + hex_literal(entry) + ", &slot_" + hex8(entry) + ", &" + function_name(entry) +
           "},\n";
}

std::string dispatch_source(const AnalysisResult& analysis, const std::vector<uint32_t>& slots,
                            const std::set<uint32_t>& reentry) {
    // The kit finds functions by physical address: entries that differ only in the
    // region bits share a row key, the lower entry first.
    std::vector<std::pair<uint32_t, uint32_t>> table;
    for (const auto& [entry, f] : analysis.functions) {
        // For example, 0x8C010000 and 0xAC010000 both have key 0x0C010000, and sorting the pairs
        // puts the lower entry first.
        table.emplace_back(entry & 0x1FFFFFFFu, entry);
    }
    std::sort(table.begin(), table.end());

    std::string d = std::string(kGeneratedHeader) + "\n";
    d += "#include \"funcs.h\"\n#include \"mods/mod_api.h\"\n\nnamespace vkg {\nnamespace {\n";
    d += "const vk::Sh4FuncEntry kTable[] = {\n";
    for (const auto& [physical, entry] : table) {
        d += "    {" + hex_literal(physical) + ", &" + function_name(entry) + "},\n";
    }
    d += "};\n";
    d += "const uint32_t kReentry[] = {";
    for (uint32_t a : reentry) {
        d += hex_literal(a) + ", ";
    }
    // The trailing 0 keeps the array from being empty when there are no re-entry points. The count
    // passed at registration is reentry.size(), so the 0 is not included.
    d += "0};\n";
    d += "} // namespace\n\n";
    d += "#if defined(VK_MODS) && VK_MODS\n";
    for (const auto& [physical, entry] : table) {
        d += "vk::Sh4Func slot_" + hex8(entry) + " = &" + function_name(entry) + ";\n";
    }
    d += "namespace {\nconst vk::mods::Slot kSlots[] = {\n";
    for (const auto& [physical, entry] : table) {
        d += slot_row(entry);
    }
    d += "};\n} // namespace\n#else\n";
    for (uint32_t a : slots) {
        d += "vk::Sh4Func slot_" + hex8(a) + " = &" + function_name(a) + ";\n";
    }
    d += "namespace {\nconst vk::mods::Slot kSlots[] = {\n";
    for (uint32_t a : slots) {
        d += slot_row(a);
    }
    // This sentinel row exists only in the non-mods build, where the count passed is slots.size()
    // and excludes it. The mods build passes the full array size.
    d += "    {0, nullptr, nullptr}};\n} // namespace\n#endif\n\n";
    d += "void register_functions() {\n";
    d += "    vk::sh4_set_function_table(kTable, sizeof(kTable) / sizeof(kTable[0]));\n";
    d += "#if defined(VK_MODS) && VK_MODS\n";
    d += "    vk::mods::set_slots(kSlots, sizeof(kSlots) / sizeof(kSlots[0]));\n";
    d += "#else\n";
    d += "    vk::mods::set_slots(kSlots, " + std::to_string(slots.size()) + ");\n";
    d += "#endif\n";
    d += "    vk::sh4_set_reentry_points(kReentry, " + std::to_string(reentry.size()) + ");\n";
    d += "}\n} // namespace vkg\n";
    return d;
}

std::string source_list(const std::vector<std::string>& names) {
    std::string c = "# GERADO por vk-recomp. NAO VERSIONAR.\nset(VK_GENERATED_SOURCES\n";
    for (const std::string& name : names) {
        // Paths are relative to the directory of the list itself.
        c += "  ${CMAKE_CURRENT_LIST_DIR}/" + name + "\n";
    }
    return c + ")\n";
}

} // namespace

// Goes straight to disk without a SetWriter, so it never removes generated.cmake.
void write_if_changed(const std::filesystem::path& path, const std::string& content) {
    if (!same_content(path, content)) {
        write_bytes(path, content);
    }
}

SourceFileWriter::SourceFileWriter(uint64_t& count, std::vector<std::string>& names,
                                   const char*& header, std::string& buffer, CodegenResult& result,
                                   const CodegenOptions& options)
    : count_(count), names_(names), header_(header), buffer_(buffer), result_(result),
      options_(options) {}

void SourceFileWriter::flush() {
    // Nothing is written for an empty batch, so the final flush after the loop adds no empty file
    // when the last batch was just flushed.
    if (count_ == 0) {
        return;
    }
    char name[32];
    // Files are numbered by the number of names so far, starting at funcs_000.cpp; past 999 the
    // number takes more digits.
    std::snprintf(name, sizeof name, "funcs_%03zu.cpp", names_.size());
    std::string content = std::string(header_) + "\n#include \"funcs.h\"\n\nnamespace vkg {\n\n";
    content += buffer_;
    content += "} // namespace vkg\n";
    // Lines are counted over the whole file, header and namespace lines included.
    result_.lines += uint64_t(std::count(content.begin(), content.end(), '\n'));
    // Uses the write callback when one is set (generate_cpp routes it through SetWriter),
    // otherwise compares and writes directly.
    if (write) {
        write(name, content);
    } else {
        write_if_changed(options_.outDir / name, content);
    }
    names_.push_back(name);
    buffer_.clear();
    count_ = 0;
}

CodegenResult generate_cpp(const Image& image, const AnalysisResult& analysis,
                           const CodegenOptions& options) {
    // The folder must exist before SetWriter reads or removes anything in it.
    fs::create_directories(options.outDir);
    SetWriter writer(options.outDir);

    std::vector<uint32_t> slots;
    // Native slots that name no analysed function are dropped from both headers.
    for (uint32_t a : options.nativeSlots) {
        if (analysis.functions.count(a)) {
            slots.push_back(a);
        }
    }
    writer.put("funcs.h", funcs_header(analysis, slots));

    uint64_t count = 0;
    std::vector<std::string> names;
    const char* header = kGeneratedHeader;
    std::string buffer;
    CodegenResult result;
    SourceFileWriter files(count, names, header, buffer, result, options);
    // The signed setting is read as unsigned: 0 closes a file after every function, and -1 becomes
    // 0xFFFFFFFF, which in practice puts everything in one file.
    const uint32_t perFile = uint32_t(options.funcsPerFile);
    std::set<uint32_t> reentry;

    files.write = [&writer](const std::string& name, const std::string& content) {
        writer.put(name, content);
    };
    for (const auto& [entry, f] : analysis.functions) {
        // Checked before each function. A cancelled run leaves any files already written, and
        // generated.cmake stays removed if any of them changed.
        throw_if_cancelled(options.cancel);
        buffer += emit_function(image, analysis, f, options);
        buffer += '\n';
        ++result.functions;
        if (++count >= perFile) {
            files.flush();
        }
        // Re-entry points from all functions are gathered into one sorted set for dispatch.cpp.
        const std::set<uint32_t> points = FunctionEmitter::reentryPoints(image, f, options);
        reentry.insert(points.begin(), points.end());
    }
    files.flush();

    writer.put("dispatch.cpp", dispatch_source(analysis, slots, reentry));
    // dispatch.cpp is appended after the function files, so result.files counts it too.
    names.push_back("dispatch.cpp");
    // Written after every source file, so a list on disk always names files from this run.
    write_if_changed(options.outDir / "generated.cmake", source_list(names));
    result.files = names.size();
    return result;
}

} // namespace vk::recomp
