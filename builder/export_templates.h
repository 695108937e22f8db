// The fixed texts of an exported project: its readme, the build script, the CMake
// presets (with the placeholder @VERSAO@ for the version label) and the three files of
// a new mods folder. Every line ends with a line feed alone; the readme is UTF-8 with
// accents, the other texts are ASCII.
#pragma once

namespace vk::builder::templates {

extern const char* const kProjectReadme; // LEIA-ME-PROJETO.md
extern const char* const kBuildScript;   // compilar.cmd
extern const char* const kPresets;       // CMakePresets.json, before the version goes in
extern const char* const kModsReadme;    // mods/LEIA-ME-MODS.txt
extern const char* const kExampleMod;    // mods/exemplos/exemplo_contador.cpp
extern const char* const kAssetsReadme;  // mods/assets/LEIA-ME.txt

} // namespace vk::builder::templates
