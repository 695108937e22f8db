/*
 * Keeps the table of replaceable function slots, sorted by physical address so any mirror of an
 * entry finds it. It also keeps the mod init functions that VK_MOD registers during static
 * initialisation. replace writes a function into a slot, and call_original runs the generated
 * function stored beside it. replace and set_slots both drop the dispatch cache.
 */
#include "mods/mod_api.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

namespace vk::mods {
namespace {

struct Registered {
    const char* name;
    ModInit init;
};

// A function-local static is built on first use, so Registrars in other translation units can add
// to it during static initialisation in any order.
std::vector<Registered>& registry() {
    static std::vector<Registered> mods;
    return mods;
}

std::vector<Slot>& slots() {
    static std::vector<Slot> table;
    return table;
}

const Slot* find(uint32_t address) {
    const uint32_t phys = sh4_phys(address);
    const auto& table = slots();
    // Binary search relies on the order set_slots leaves; for two entries with one physical
    // address the earlier in table order is found, as stable_sort keeps it first.
    auto it = std::lower_bound(table.begin(), table.end(), phys,
                               [](const Slot& s, uint32_t p) { return sh4_phys(s.address) < p; });
    return it != table.end() && sh4_phys(it->address) == phys ? &*it : nullptr;
}

std::string hex(uint32_t v) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%08X", v);
    return buf;
}

} // namespace

void set_slots(const Slot* table, size_t count) {
    slots().assign(table, table + count);
    std::stable_sort(slots().begin(), slots().end(), [](const Slot& a, const Slot& b) {
        return sh4_phys(a.address) < sh4_phys(b.address);
    });
    sh4_forget_dispatch_cache();
}

Sh4Func* find_slot(uint32_t address) {
    const Slot* s = find(address);
    return s ? s->slot : nullptr;
}

void replace(uint32_t address, Sh4Func function) {
    const Slot* s = find(address);
    if (!s)
        throw std::runtime_error("mod: a funcao " + hex(address) +
                                 " nao tem slot (compile com VK_MODS ou liste-a em native.slots)");
    *s->slot = function;
    sh4_forget_dispatch_cache();
}

void call_original(uint32_t address, Sh4Context* c) {
    if (const Slot* s = find(address)) {
        // Uses the stored generated function rather than *slot, so a replacement that calls its
        // original does not call itself.
        s->function(c);
        return;
    }
    if (Sh4Func f = sh4_find_function(address)) {
        f(c);
        return;
    }
    sh4_fault(c, "mod: call_original de " + hex(address) + ", que nao e funcao conhecida");
}

Registrar::Registrar(const char* name, ModInit init) {
    registry().push_back({name, init});
}

void run_registered() {
    for (const Registered& m : registry())
        m.init();
}

} // namespace vk::mods
