// Where the source kit is and whether it is usable. The kit is the outside CMake
// project of the game's runtime that the generated C++ is compiled with; SDL3 and
// toml++ sources sit beside or inside it. A kit ships next to the programs, in the
// folder "kit" of the program's own folder.
#pragma once

#include <filesystem>
#include <string>

namespace vk {

// <program folder>/kit when its CMakeLists.txt is a regular file, else empty.
std::filesystem::path default_kit_dir();

} // namespace vk

namespace vk::builder {

// Empty when the kit is complete, else the text of the first missing piece: one of
// the kit's required files, the SDL3 sources or the toml++ sources.
std::string check_source_kit(const std::filesystem::path& kit, const std::filesystem::path& sdl3);

// <kit>/third_party/tomlplusplus when it holds a CMakeLists.txt, else the folder
// "tomlplusplus-src" beside the SDL3 folder. Never fails.
std::filesystem::path find_toml_sources(const std::filesystem::path& kit,
                                        const std::filesystem::path& sdl3);

} // namespace vk::builder
