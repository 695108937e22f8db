// Mods: C++ code compiled into the game that replaces whole game functions by
// their SH-4 address. Each generated function that may be replaced has a slot, a
// pointer the generated calls go through (every function when the game is built
// with VK_MODS on, only the configured ones otherwise).
//
//   #include "mods/mod_api.h"
//   void mine(vk::Sh4Context* c) { ...; vk::mods::call_original(0x8C09E904, c); }
//   VK_MOD(my_mod) { vk::mods::replace(0x8C09E904, mine); }
//
// The body of VK_MOD runs once at start-up, after the function table is known and
// before the game's first instruction.
#pragma once

#include "cpu/sh4_gen.h"

#include <cstddef>
#include <cstdint>

namespace vk::mods {

struct Slot {
    uint32_t address; // the function's entry, as the game calls it
    Sh4Func* slot;    // what generated calls go through
    Sh4Func function; // the generated function itself
};

void set_slots(const Slot* slots, size_t count);
// Points the slot of `address` at `function`. A function without a slot cannot be
// replaced: the game stops at start-up with a message naming the address.
void replace(uint32_t address, Sh4Func function);
// Runs the game's own function at `address`, whatever its slot points at now.
void call_original(uint32_t address, Sh4Context* c);
// The slot of `address` (any P0-P3 mirror), or nullptr.
Sh4Func* find_slot(uint32_t address);

using ModInit = void (*)();
struct Registrar {
    Registrar(const char* name, ModInit init);
};
// Runs every VK_MOD body, in the order they registered.
void run_registered();

} // namespace vk::mods

#define VK_MOD(name)                                                                               \
    static void vk_mod_init_##name();                                                              \
    static const ::vk::mods::Registrar vk_mod_registrar_##name(#name, &vk_mod_init_##name);        \
    static void vk_mod_init_##name()
