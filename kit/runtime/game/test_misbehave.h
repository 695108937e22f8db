// Misbehaviour on request, for the tests of the programs that run the game: with
// VK_GAME_MISBEHAVE set to one of the words below, a run does what a broken or
// surprising game would, so that what the builder makes of it can be tested. Without
// the variable nothing changes.
//   version          --version prints a first line without the game's name
//   version-once     the same, only the first time in a working folder (it leaves a
//                    file there to know)
//   verify-data      --verify-data reports a difference and exits with 1
//   boot-no-ok       a headless run ends with 0 without its "ok" line
//   boot-ok-exit-1   a headless run prints its "ok" line and exits with 1
//   boot-writes      a headless run writes saves/memcard.bin into the working folder,
//                    as a game that makes its memory card on the first boot
#pragma once

namespace vk {

inline constexpr const char* kMisbehaveVariable = "VK_GAME_MISBEHAVE";

enum class Misbehaviour {
    None,
    Version,
    VersionOnce,
    VerifyData,
    BootNoOk,
    BootOkExit1,
    BootWrites
};

Misbehaviour requested_misbehaviour();

// Whether this --version run answers without the name: always for `version`, the
// first time in the working folder for `version-once`.
bool version_misbehaves(Misbehaviour odd);

// Writes saves/memcard.bin into the working folder; empty when done, else the problem.
const char* write_memory_card();

} // namespace vk
