// What the prepared-data tests share: two boot executables of our own with a table that
// accepts them as discs 1 and 2, and preparation of a disc against that table.
#pragma once

#include "disc/runtime_data.h"
#include "tests/disc/disc_fixture.h"

#include <span>

namespace vk::test {

const std::vector<uint8_t>& boot_bytes(int disc); // 1 or 2
std::span<const disc::KnownBootExecutable> test_boot_table();

disc::PrepareResult prepare(CdiImage& image, const std::filesystem::path& dataDir,
                            const disc::Progress& progress = {},
                            const std::atomic<bool>* cancel = nullptr);

// Writes a disc (data session after an audio session) holding `files` and prepares it
// into `dataDir`.
disc::PrepareResult make_and_prepare(const std::filesystem::path& image,
                                     const std::filesystem::path& dataDir,
                                     const std::vector<TreeFile>& files, const DataDisc& disc = {});

std::string error_of(const std::function<void()>& action);

} // namespace vk::test
