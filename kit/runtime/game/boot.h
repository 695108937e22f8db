// What the game's build fixes about the program it runs: where the boot executable
// is loaded and where it starts (from the recompiler configuration the code was
// generated with), the game's version and the registration entry of the generated
// code. The kit's CMake writes these into the executable (vk_boot.cpp); a program
// built outside it provides its own.
#pragma once

#include <cstdint>

namespace vk {

extern const uint32_t kBootBase;
extern const uint32_t kBootEntry;
extern const char* const kGameVersion;

} // namespace vk

namespace vkg {
void register_functions();
}
