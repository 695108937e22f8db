// The five analysis reports, byte for byte, from a small hand-made analysis result.
#include <gtest/gtest.h>

#include "recomp/analysis_report.h"
#include "tests/recomp/sample_image.h"
#include "tests/support/temp_dir.h"

namespace vk::recomp {
namespace {

// An image of `size` zero bytes at kBase.
Image zero_image(size_t size) {
    Image img;
    img.base = kBase;
    // Only the size matters here: coverage.bin gets one byte per whole halfword of the file, so 17
    // bytes give 8.
    img.bytes.assign(size, 0);
    return img;
}

// The stats are set apart from the sets, so report.txt shows these numbers (2 functions, 9
// orphans), while each functions.tsv row counts that Function's own sets.
AnalysisResult sample() {
    AnalysisResult r;
    Function main;
    main.entry = kBase;
    main.origin = Origin::entry;
    main.insns = {kBase, kBase + 2, kBase + 4};
    // The instrucoes column of functions.tsv shows 4 for main: the three instructions plus this
    // delay slot.
    main.delaySlots = {kBase + 6};
    main.labels = {kBase + 4};
    // Given out of order; the set sorts them, so primeiro_fim_morto reads 0x8C01000C, not kBase +
    // 20.
    main.deadEnds = {kBase + 20, kBase + 12};
    main.dispatch = {kBase + 2};
    Function leaf;
    leaf.entry = kBase + 8;
    leaf.origin = Origin::pointer_table;
    leaf.insns = {kBase + 8};
    leaf.delaySlots = {kBase + 10};
    leaf.resolved = {{kBase + 8, kBase}};
    leaf.tailCalls = {kBase + 8};
    r.functions = {{kBase, main}, {kBase + 8, leaf}};
    // Keyed by instruction, so this table, built first, is written second in jump_tables.tsv,
    // after the one at kBase. Its entrySize 2, bounded false and three targets print as 2, nao and
    // 3.
    r.jumpTables[kBase + 4] = JumpTable{kBase + 4, kBase + 12, 2, false, {kBase, kBase + 2, kBase}};
    r.jumpTables[kBase] = JumpTable{kBase, kBase + 8, 4, true, {kBase + 8}};
    // kBase - 2 and kBase + 0x100000 lie outside the 17-byte file and leave no byte in
    // coverage.bin.
    r.reached = {kBase,     kBase + 2,  kBase + 4, kBase + 6,
                 kBase + 8, kBase + 10, kBase - 2, kBase + 0x100000};
    // kBase + 10 is also reached and so shows as 1. kBase + 12 and + 14 show as 2, and kBase +
    // 0x200000 is outside the file.
    for (uint32_t at : {kBase + 10, kBase + 12, kBase + 14, kBase + 0x200000}) {
        r.dataWords.insert(at);
    }
    r.warnings = {"primeiro aviso", "segundo aviso"};
    // Written in this order, unsorted. Their count, not a stat, fills the candidatas line of
    // report.txt.
    r.prologueCandidates = {kBase + 30, kBase + 16};
    AnalysisStats& s = r.stats;
    s.functions = 2;
    s.call = 3;
    s.pointer = 4;
    s.dataPointer = 5;
    s.pointerTable = 1;
    s.prologue = 6;
    s.config = 7;
    s.unique = 8;
    s.emitted = 6;
    s.tables = 2;
    s.heuristicTables = 1;
    s.resolved = 1;
    s.viaDispatch = 1;
    s.deadEnds = 2;
    s.dataWordCount = 4;
    s.orphans = 9;
    return r;
}

TEST(AnalysisReport, WritesTheFiveReports) {
    test::TempDir dir;
    const std::filesystem::path folder = dir / "a" / "analysis";
    // The folder lies two levels below a fresh temporary directory, so writing must create it.
    write_analysis_reports(zero_image(17), sample(), folder);

    EXPECT_EQ(test::read_file(folder / "report.txt"),
              "funcoes: 2 (chamada 3, ponteiro no pool 4, ponteiro em dados 5, tabela de ponteiros "
              "1, prologo 6, "
              "config 7)\r\n"
              "instrucoes unicas alcancadas: 8\r\n"
              "instrucoes emitidas (com duplicacao entre funcoes): 6\r\n"
              "tabelas de salto: 2 (heuristicas: 1)\r\n"
              "desvios indiretos resolvidos: 1, via despacho: 1\r\n"
              "fins mortos (dado/invalido alcancado): 2\r\n"
              "palavras de dado no codigo: 4\r\n"
              "instrucoes orfas (deve ser 0): 9\r\n"
              "candidatas por prologo nao incluidas: 2 (prologue_candidates.tsv)\r\n"
              "\r\n"
              "avisos:\r\n"
              "  primeiro aviso\r\n"
              "  segundo aviso\r\n");
    EXPECT_EQ(test::read_file(folder / "functions.tsv"),
              "entrada\torigem\tinstrucoes\tlabels\ttail_calls\tdiretos\tdespacho\tfins_"
              "mortos\tprimeiro_fim_morto\r\n"
              "0x8C010000\tentry\t4\t1\t0\t0\t1\t2\t0x8C01000C\r\n"
              "0x8C010008\tpointer_table\t2\t0\t1\t1\t0\t0\t-\r\n");
    EXPECT_EQ(test::read_file(folder / "prologue_candidates.tsv"),
              "entrada\r\n0x8C01001E\r\n0x8C010010\r\n");
    EXPECT_EQ(test::read_file(folder / "jump_tables.tsv"),
              "insn\ttabela\tentrada\tlimitada\tcasos\r\n"
              "0x8C010000\t0x8C010008\t4\tsim\t1\r\n"
              "0x8C010004\t0x8C01000C\t2\tnao\t3\r\n");
    // 17 bytes: 8 halfwords, the odd last byte has none. Reached wins over data; what
    // lies outside the file is not recorded.
    EXPECT_EQ(test::read_file(folder / "coverage.bin"), std::string("\1\1\1\1\1\1\2\2", 8));
}

// A data range is recorded where it meets the file, from its own first halfword on,
// and reached code still wins over it.
TEST(AnalysisReport, DataRangesInTheCoverage) {
    test::TempDir dir;
    AnalysisResult r;
    r.reached = {kBase + 6};
    // Clipped to the file, this marks halfwords 0 to 4, except kBase + 6, which is reached and
    // shows 1. The next range runs to the top of the address space and marks halfwords 7 and 8 of
    // the 18-byte file, so halfwords 5 and 6 stay 0.
    r.dataWords.addRange(kBase - 4, kBase + 10);
    r.dataWords.addRange(kBase + 14, uint64_t(1) << 32);
    write_analysis_reports(zero_image(18), r, dir.path());
    EXPECT_EQ(test::read_file(dir / "coverage.bin"), std::string("\2\2\2\1\2\0\0\2\2", 9));
}

TEST(AnalysisReport, EmptyListsKeepTheirHeaders) {
    test::TempDir dir;
    AnalysisResult r;
    Function f;
    f.entry = kBase;
    f.origin = Origin::data_pointer;
    r.functions[kBase] = f;
    // One byte holds no whole halfword, so coverage.bin is empty, yet it is still written.
    write_analysis_reports(zero_image(1), r, dir.path());
    const std::string report = test::read_file(dir / "report.txt");
    // With no warnings, the report still ends with the avisos header.
    EXPECT_EQ(report.substr(report.size() - 9), "avisos:\r\n");
    const std::string functions = test::read_file(dir / "functions.tsv");
    EXPECT_EQ(functions.substr(functions.find("\r\n") + 2),
              "0x8C010000\tdata_pointer\t0\t0\t0\t0\t0\t0\t-\r\n");
    EXPECT_EQ(test::read_file(dir / "prologue_candidates.tsv"), "entrada\r\n");
    EXPECT_EQ(test::read_file(dir / "jump_tables.tsv"),
              "insn\ttabela\tentrada\tlimitada\tcasos\r\n");
    EXPECT_TRUE(std::filesystem::exists(dir / "coverage.bin"));
    EXPECT_EQ(std::filesystem::file_size(dir / "coverage.bin"), 0u);
}

TEST(AnalysisReport, RewritesEveryFileAndFailsWhenTheFolderCannotBeMade) {
    test::TempDir dir;
    // This is longer than any report written below, so any byte left over from it would show as an
    // x.
    test::write_file(dir / "report.txt", std::string(5000, 'x'));
    write_analysis_reports(zero_image(4), AnalysisResult{}, dir.path());
    EXPECT_EQ(test::read_file(dir / "report.txt").find('x'), std::string::npos);

    test::write_file(dir / "file", "x");
    // A regular file stands where a folder must be made, so creating the folder throws.
    EXPECT_THROW(write_analysis_reports(zero_image(4), AnalysisResult{}, dir / "file" / "sub"),
                 std::filesystem::filesystem_error);
}

} // namespace
} // namespace vk::recomp
