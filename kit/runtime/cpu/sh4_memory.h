// Guest memory as the recompiled code sees it.
//
// Main RAM: 16 MiB at physical 0x0C000000, reached through every region that maps
// the 29-bit physical space (P0/U0 and its mirrors, P1, P2, P3: any address below
// 0xE0000000 whose low 29 bits fall in 0x0C000000-0x0CFFFFFF). An aligned RAM
// access is one mask test, an add and a memcpy; the same mask rejects misaligned
// addresses, so they reach the slow path, which reports them as faults.
// Everything else (the MMIO window of sh4_mmio.h, the store queues, the few
// hardware registers the runtime knows, unmapped addresses) goes out of line.
#pragma once

#include "cpu/sh4_context.h"

#include <cstdint>
#include <cstring>

#if defined(__GNUC__) || defined(__clang__)
#define VK_LIKELY(x) __builtin_expect(!!(x), 1)
#define VK_UNLIKELY(x) __builtin_expect(!!(x), 0)
#define VK_NOINLINE __attribute__((noinline))
#define VK_NORETURN [[noreturn]]
#else
#define VK_LIKELY(x) (x)
#define VK_UNLIKELY(x) (x)
#define VK_NOINLINE __declspec(noinline)
#define VK_NORETURN [[noreturn]]
#endif

namespace vk {

inline constexpr uint32_t kRamPhysical = 0x0C000000u;
inline constexpr uint32_t kRamSize = 16u << 20;

// The RAM. A global array of its own, so the compiler can tell it apart from the
// context the generated code holds by pointer only where it can prove `c` is not
// inside it; measured, the difference is small.
alignas(64) extern uint8_t g_ram[kRamSize];

constexpr uint32_t sh4_phys(uint32_t address) {
    return address & 0x1FFFFFFFu;
}

// True for a RAM address aligned to `alignMask + 1` bytes. Adding 0x20000000 in 64 bits
// moves P4 (0xE0000000 and up, which does not mirror RAM) past bit 31, so one masked
// compare checks the region, the RAM window and the alignment together.
inline bool ram_fast(uint32_t address, uint32_t alignMask) {
    const uint64_t shifted = uint64_t(address) + 0x20000000u;
    return (shifted & (0x11F000000ull | alignMask)) == kRamPhysical;
}

VK_NOINLINE uint32_t mem_read_slow(Sh4Context* c, uint32_t address, unsigned size);
VK_NOINLINE void mem_write_slow(Sh4Context* c, uint32_t address, unsigned size, uint32_t value);
VK_NOINLINE uint64_t mem_read64_slow(Sh4Context* c, uint32_t address);
VK_NOINLINE void mem_write64_slow(Sh4Context* c, uint32_t address, uint64_t value);

// RAM at an address ram_fast accepted, as a little-endian value of T (the host's order
// is the guest's).
template <class T>
inline T ram_load(uint32_t a) {
    T v;
    std::memcpy(&v, g_ram + (a & 0x00FFFFFFu), sizeof v);
    return v;
}

template <class T>
inline void ram_store(uint32_t a, T v) {
    std::memcpy(g_ram + (a & 0x00FFFFFFu), &v, sizeof v);
}

inline uint32_t read8(Sh4Context* c, uint32_t a) {
    return VK_LIKELY(ram_fast(a, 0)) ? ram_load<uint8_t>(a) : mem_read_slow(c, a, 1);
}

inline uint32_t read16(Sh4Context* c, uint32_t a) {
    return VK_LIKELY(ram_fast(a, 1)) ? ram_load<uint16_t>(a) : mem_read_slow(c, a, 2);
}

inline uint32_t read32(Sh4Context* c, uint32_t a) {
    return VK_LIKELY(ram_fast(a, 3)) ? ram_load<uint32_t>(a) : mem_read_slow(c, a, 4);
}

// A 64-bit access (FMOV with FPSCR.SZ set) is a little-endian pair of words on an
// 8-byte boundary.
inline uint64_t read64(Sh4Context* c, uint32_t a) {
    return VK_LIKELY(ram_fast(a, 7)) ? ram_load<uint64_t>(a) : mem_read64_slow(c, a);
}

inline void write8(Sh4Context* c, uint32_t a, uint32_t v) {
    if (VK_LIKELY(ram_fast(a, 0)))
        return ram_store(a, static_cast<uint8_t>(v));
    mem_write_slow(c, a, 1, v & 0xFFu);
}

inline void write16(Sh4Context* c, uint32_t a, uint32_t v) {
    if (VK_LIKELY(ram_fast(a, 1)))
        return ram_store(a, static_cast<uint16_t>(v));
    mem_write_slow(c, a, 2, v & 0xFFFFu);
}

inline void write32(Sh4Context* c, uint32_t a, uint32_t v) {
    if (VK_LIKELY(ram_fast(a, 3)))
        return ram_store(a, v);
    mem_write_slow(c, a, 4, v);
}

inline void write64(Sh4Context* c, uint32_t a, uint64_t v) {
    if (VK_LIKELY(ram_fast(a, 7)))
        return ram_store(a, v);
    mem_write64_slow(c, a, v);
}

} // namespace vk
