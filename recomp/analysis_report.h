// The analysis reports: five files in the analysis folder that describe what the
// analysis found, for people and for the project export.
//
//   report.txt               summary counters, then "avisos:" and every stored warning
//   functions.tsv            one row per function (entry, origin, sizes, first dead end);
//                            the export reads its first three columns
//   coverage.bin             one byte per halfword of the main image: 1 traced as code,
//                            2 data inside the code, 0 unknown
//   prologue_candidates.tsv  addresses that look like prologues but were not taken
//   jump_tables.tsv          one row per recognised jump table
//
// The four text files end every line with CR LF and separate fields with one tab;
// they are written as bytes, so both targets give identical files. Addresses are
// "0x%08X", numbers decimal. Every run overwrites all five files.
#pragma once

#include <filesystem>

#include "recomp/analysis.h"
#include "recomp/image.h"

namespace vk::recomp {

// Creates the folder (its filesystem error passes through) and writes the five
// reports. A report that cannot be written is skipped; the others still are.
void write_analysis_reports(const Image& image, const AnalysisResult& analysis,
                            const std::filesystem::path& folder);

} // namespace vk::recomp
