// The two discs' prepared data made into one file tree, and the list of that tree.
//
// merge_discs moves the files of disc 2 that disc 1 lacks into disc 1's tree at their
// own path and those that differ under _DISCO2/, leaves identical ones behind, and
// writes arquivos.manifest in disc 1's data folder (LF-ended ASCII lines):
//   vk-arquivos 1
//   # <comment>
//   disco1 <label of disc 1>
//   disco2 <label of disc 2>
//   file 0 <size> <sha256> <path to the end of the line>   disc 1's files, then the moved
// verify_file_manifest checks that list and re-hashes every file in it.
//
// Two namespaces share this file: the merge itself (MergeResult, merge_discs,
// move_file) is vk::disc, part of preparing the discs' data; the manifest check
// (verify_file_manifest) is vk::builder, the build job's check of data it reuses. They
// live together because they share the manifest's format.
#pragma once

#include "disc/runtime_data.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

namespace vk::disc {

struct MergeResult {
    uint64_t added = 0;
    uint64_t identical = 0;
    uint64_t variants = 0;
    std::string disc1Version;
    std::string disc2Version;
};

MergeResult merge_discs(const std::filesystem::path& disc1Dir,
                        const std::filesystem::path& disc2Dir);

// Moves one file by renaming it, refusing a target that already exists.
void move_file(const std::filesystem::path& source, const std::filesystem::path& target);

} // namespace vk::disc

namespace vk::builder {

// Empty when every file arquivos.manifest lists is intact, else the first problem.
std::string verify_file_manifest(const std::filesystem::path& dataDir,
                                 const std::function<void(double)>& progress);

} // namespace vk::builder
