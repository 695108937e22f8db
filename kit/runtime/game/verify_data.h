// --verify-data: checks the game's data folder against its file manifest
// `arquivos.manifest` (written by the builder when it merges the two discs):
//
//   vk-arquivos 1
//   # comment
//   disco1 varnok_v1006_a
//   disco2 varnok_v1006_b
//   file 0 <size> <sha256, 64 lower-case hex> <path relative to DIR/disc, '/' separated>
//
// Lines end with LF (a CR before it is dropped); the header lines may stand
// anywhere; unknown lines are ignored. Every listed file must exist under
// DIR/disc with exactly that size and digest.
#pragma once

#include <filesystem>
#include <string>

namespace vk {

// Empty when every listed file is intact, else the first problem found.
std::string verify_data(const std::filesystem::path& dataDir, size_t* files);

} // namespace vk
