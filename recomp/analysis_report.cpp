/*
 * Turns an AnalysisResult into five files in one folder: a summary of counts and warnings, one TSV
 * row per function, a per-halfword coverage map, the prologue candidates and the jump tables. Each
 * text is built whole in memory and then written in one go, replacing any earlier file. Labels are
 * in Portuguese.
 */
#include "recomp/analysis_report.h"

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "recomp/primitives.h"

namespace vk::recomp {
namespace {

// The reports are text files with Windows line ends on every target.
constexpr const char* kEol = "\r\n";

std::string address(uint32_t value) {
    return "0x" + hex8(value);
}

std::string number(uint64_t value) {
    return std::to_string(value);
}

// Writes the whole content, or nothing when the file cannot be opened; a failed
// write leaves what it could.
void write_bytes(const std::filesystem::path& path, const std::string& content) {
    // trunc replaces an existing file, and binary mode writes the CRLF line ends exactly as built.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (out) {
        out.write(content.data(), static_cast<std::streamsize>(content.size()));
    }
}

// Reads only the stats from fillStats, the prologue candidates and the warnings. The warnings
// close the file, one per indented line.
std::string report_text(const AnalysisResult& a) {
    const AnalysisStats& s = a.stats;
    std::string t;
    t += "funcoes: " + number(s.functions) + " (chamada " + number(s.call) + ", ponteiro no pool " +
         number(s.pointer) + ", ponteiro em dados " + number(s.dataPointer) +
         ", tabela de ponteiros " + number(s.pointerTable) + ", prologo " + number(s.prologue) +
         ", config " + number(s.config) + ")" + kEol;
    t += "instrucoes unicas alcancadas: " + number(s.unique) + kEol;
    t += "instrucoes emitidas (com duplicacao entre funcoes): " + number(s.emitted) + kEol;
    t += "tabelas de salto: " + number(s.tables) + " (heuristicas: " + number(s.heuristicTables) +
         ")" + kEol;
    t += "desvios indiretos resolvidos: " + number(s.resolved) +
         ", via despacho: " + number(s.viaDispatch) + kEol;
    t += "fins mortos (dado/invalido alcancado): " + number(s.deadEnds) + kEol;
    t += "palavras de dado no codigo: " + number(s.dataWordCount) + kEol;
    t += "instrucoes orfas (deve ser 0): " + number(s.orphans) + kEol;
    t += "candidatas por prologo nao incluidas: " + number(a.prologueCandidates.size()) +
         " (prologue_candidates.tsv)" + kEol;
    t += kEol;
    t += std::string("avisos:") + kEol;
    for (const std::string& w : a.warnings) {
        t += "  " + w + kEol;
    }
    return t;
}

std::string functions_text(const AnalysisResult& a) {
    std::string t =
        std::string(
            "entrada\torigem\tinstrucoes\tlabels\ttail_calls\tdiretos\tdespacho\tfins_mortos\t"
            "primeiro_fim_morto") +
        kEol;
    // The last column holds the first dead end in deadEnds' own order, or "-" when there are none.
    for (const auto& [entry, f] : a.functions) {
        t += address(entry) + '\t' + origin_name(f.origin) + '\t' +
             number(f.insns.size() + f.delaySlots.size()) + '\t' + number(f.labels.size()) + '\t' +
             number(f.tailCalls.size()) + '\t' + number(f.resolved.size() + f.farBranches.size()) +
             '\t' + number(f.dispatch.size()) + '\t' + number(f.deadEnds.size()) + '\t' +
             (f.deadEnds.empty() ? std::string("-") : address(*f.deadEnds.begin())) + kEol;
    }
    return t;
}

// Holds one byte per halfword of the main image: 0 for untouched, 1 for reached code and 2 for
// data. A mark never overwrites another, so reached code wins over data. An address below base, or
// whose halfword runs past the end, is skipped.
std::string coverage_bytes(const Image& image, const AnalysisResult& a) {
    std::string map(image.bytes.size() / 2, '\0');
    const auto mark = [&](uint32_t at, char value) {
        if (at >= image.base && uint64_t(at) - image.base + 2 <= image.bytes.size()) {
            char& cell = map[(uint64_t(at) - image.base) / 2];
            if (cell == 0) {
                cell = value;
            }
        }
    };
    for (uint32_t at : a.reached) {
        mark(at, 1);
    }
    // A data range is walked only where it meets the main image.
    const uint64_t imageEnd = uint64_t(image.base) + image.bytes.size();
    for (const auto& [first, end] : a.dataWords.ranges()) {
        uint64_t at = first;
        if (at < image.base) {
            // For example, base 0x1000 and first 0x0FF0 give at = 0x0FF0 + 0x10 = 0x1000.
            at += (image.base - at + 1) & ~uint64_t(1); // the first halfword of the range >= base
        }
        for (; at < std::min(end, imageEnd); at += 2) {
            mark(static_cast<uint32_t>(at), 2);
        }
    }
    for (uint32_t at : a.dataWords.words()) {
        mark(at, 2);
    }
    return map;
}

std::string prologue_text(const AnalysisResult& a) {
    std::string t = std::string("entrada") + kEol;
    for (uint32_t at : a.prologueCandidates) {
        t += address(at) + kEol;
    }
    return t;
}

std::string jump_tables_text(const AnalysisResult& a) {
    std::string t = std::string("insn\ttabela\tentrada\tlimitada\tcasos") + kEol;
    for (const auto& [insn, table] : a.jumpTables) {
        t += address(insn) + '\t' + address(table.table) + '\t' + number(table.entrySize) + '\t' +
             (table.bounded ? "sim" : "nao") + '\t' + number(table.targets.size()) + kEol;
    }
    return t;
}

} // namespace

// create_directories throws if the folder cannot be made. A file that cannot be opened is silently
// left unwritten.
void write_analysis_reports(const Image& image, const AnalysisResult& analysis,
                            const std::filesystem::path& folder) {
    std::filesystem::create_directories(folder);
    write_bytes(folder / "report.txt", report_text(analysis));
    write_bytes(folder / "functions.tsv", functions_text(analysis));
    write_bytes(folder / "coverage.bin", coverage_bytes(image, analysis));
    write_bytes(folder / "prologue_candidates.tsv", prologue_text(analysis));
    write_bytes(folder / "jump_tables.tsv", jump_tables_text(analysis));
}

} // namespace vk::recomp
