// A hold for the tests of the programs that run the game: with VK_GAME_HOLD naming a
// file, a headless run creates that file once its program is loaded and waits until
// the file is gone before it starts the program. A test can then act (press Ctrl-C in
// the builder, say) while the game is known to be running, however slowly the machine
// got there. Without the variable nothing changes.
#pragma once

#include <chrono>
#include <filesystem>
#include <string>

namespace vk {

// The variable's name and the longest a run waits for its release.
inline constexpr const char* kHoldVariable = "VK_GAME_HOLD";
inline constexpr std::chrono::seconds kHoldLimit{300};

// Creates `marker` and waits until someone removes it, for at most `limit`; a marker
// still there at the limit is removed again. Empty when released, else what went
// wrong.
std::string hold_while_marked(const std::filesystem::path& marker, std::chrono::milliseconds limit);

} // namespace vk
