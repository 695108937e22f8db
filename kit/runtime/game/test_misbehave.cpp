/*
 * Reads the misbehaviour a test asked for from the environment. It also carries out the two that
 * need work of their own. One is a first-time-only --version answer, remembered by a file in the
 * working folder. The other writes a memory card file.
 */
#include "game/test_misbehave.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace vk {

Misbehaviour requested_misbehaviour() {
    struct Word {
        const char* text;
        Misbehaviour what;
    };
    static const Word kWords[] = {
        {"version", Misbehaviour::Version},
        {"version-once", Misbehaviour::VersionOnce},
        {"verify-data", Misbehaviour::VerifyData},
        {"boot-no-ok", Misbehaviour::BootNoOk},
        {"boot-ok-exit-1", Misbehaviour::BootOkExit1},
        {"boot-writes", Misbehaviour::BootWrites},
    };
    // Only an exact match counts; an unset variable or an unknown word gives None.
    const char* value = std::getenv(kMisbehaveVariable);
    for (const Word& word : kWords) {
        if (value != nullptr && std::strcmp(value, word.text) == 0) {
            return word.what;
        }
    }
    return Misbehaviour::None;
}

bool version_misbehaves(Misbehaviour odd) {
    if (odd == Misbehaviour::Version) {
        return true;
    }
    if (odd != Misbehaviour::VersionOnce) {
        return false;
    }
    const std::filesystem::path tried = ".vk-version-tried";
    std::error_code ec;
    // Once the file exists, later runs in the same working folder answer normally.
    if (std::filesystem::exists(tried, ec)) {
        return false;
    }
    std::ofstream(tried, std::ios::binary) << "x";
    return true;
}

const char* write_memory_card() {
    std::error_code ec;
    std::filesystem::create_directories("saves", ec);
    std::ofstream card("saves/memcard.bin", std::ios::binary | std::ios::trunc);
    card << "cartao de memoria novo\n";
    card.close();
    // Tested after close, so a failed open, write or close each give the message; success is the
    // empty string, which play tests by its first character.
    return card ? "" : "nao foi possivel gravar saves/memcard.bin";
}

} // namespace vk
