/*
 * Defines the guest RAM and the CPU context, and handles every access that the inline fast paths
 * of sh4_memory.h reject. Each slow path tests, in order, the MMIO window, the console clock
 * registers, the QACR registers and the store queues, and faults on anything else. Output bytes
 * collect in g_machine.output until 64 KiB or until flush_output writes them.
 */
#include "cpu/sh4_memory.h"

#include "cpu/sh4_machine.h"
#include "cpu/sh4_mmio.h"
#include "cpu/sh4_runtime.h"

#include <cstdio>
#include <string>

namespace vk {

alignas(64) uint8_t g_ram[kRamSize];
alignas(64) Sh4Context g_cpu;

namespace {

constexpr uint32_t kQacr0 = 0xFF000038u;
constexpr uint32_t kQacr1 = 0xFF00003Cu;

// The store-queue area is 0xE0000000-0xE3FFFFFF, where the top six bits equal 0x38.
bool in_store_queue(uint32_t a) {
    return (a >> 26) == 0x38u;
}

// The window of sh4_mmio.h through any P0-P3 mirror; the offset, or -1.
int64_t mmio_offset(uint32_t a) {
    // P4 does not mirror physical space; without this test 0xFF000000 would mask to 0x1F000000 and
    // reach the window.
    if (a >= 0xE0000000u)
        return -1;
    const uint32_t phys = sh4_phys(a);
    if (phys < mmio::kBase || phys >= mmio::kBase + mmio::kSize)
        return -1;
    return phys - mmio::kBase;
}

uint32_t rtc_now() {
    // Clock seconds advance with the VBlanks, so 150 VBlanks add 2 seconds.
    return g_machine.rtcStart + g_machine.vblanks / 60u;
}

VK_NORETURN void bad_access(Sh4Context* c, const char* what, uint32_t address, unsigned size) {
    char buf[120];
    // A RAM address only gets here when the fast path's alignment test failed, so it is reported
    // as misaligned.
    const bool ram = address < 0xE0000000u && (sh4_phys(address) & 0x1F000000u) == kRamPhysical;
    if (ram)
        std::snprintf(buf, sizeof buf, "%s desalinhada de %u bytes em 0x%08X", what, size, address);
    else
        std::snprintf(buf, sizeof buf, "%s de %u bytes fora da memoria mapeada em 0x%08X", what,
                      size, address);
    sh4_fault(c, buf);
}

} // namespace

void flush_output() {
    if (!g_machine.output.empty()) {
        std::fwrite(g_machine.output.data(), 1, g_machine.output.size(), stdout);
        g_machine.output.clear();
    }
    std::fflush(stdout);
}

uint32_t mem_read_slow(Sh4Context* c, uint32_t a, unsigned size) {
    const int64_t off = mmio_offset(a);
    if (size == 4 && off == mmio::kVblankCount)
        return g_machine.vblanks;
    if (size == 4 && off == mmio::kRtc)
        return rtc_now();
    if (size == 4 && a < 0xE0000000u) {
        const uint32_t phys = sh4_phys(a);
        // These registers count from 1950 and are matched by full physical address, not by window
        // offset.
        const uint32_t rtc = rtc_now() + mmio::kRtcEpochOffset;
        if (phys == mmio::kRtcHigh)
            return rtc >> 16;
        if (phys == mmio::kRtcLow)
            return rtc & 0xFFFFu;
    }
    if (size == 4 && a == kQacr0)
        return g_machine.qacr[0];
    if (size == 4 && a == kQacr1)
        return g_machine.qacr[1];
    bad_access(c, "leitura", a, size);
}

void mem_write_slow(Sh4Context* c, uint32_t a, unsigned size, uint32_t value) {
    const int64_t off = mmio_offset(a);
    if (size == 1 && off == mmio::kOut) {
        g_machine.output.push_back(static_cast<char>(value));
        if (g_machine.output.size() >= (64u << 10))
            flush_output();
        return;
    }
    if (size == 4 && off == mmio::kExit)
        throw ProgramExit{value};
    if (size == 4 && off == mmio::kVblankWait) {
        sh4_wait(c);
        return;
    }
    if (size == 4 && in_store_queue(a) && (a & 3u) == 0) {
        // Bit 5 picks the queue and bits 2-4 pick the word, so 0xE0000024 is queue 1, word 1.
        g_machine.storeQueue[(a >> 5) & 1u][(a >> 2) & 7u] = value;
        return;
    }
    if (size == 4 && a == kQacr0) {
        // Only bits 2-4 are kept.
        g_machine.qacr[0] = value & 0x1Cu;
        return;
    }
    if (size == 4 && a == kQacr1) {
        g_machine.qacr[1] = value & 0x1Cu;
        return;
    }
    bad_access(c, "escrita", a, size);
}

// No 64-bit read is served here, store queues included.
uint64_t mem_read64_slow(Sh4Context* c, uint32_t a) {
    bad_access(c, "leitura", a, 8);
}

void mem_write64_slow(Sh4Context* c, uint32_t a, uint64_t value) {
    // The 8-byte alignment makes the word index even, so index + 1 stays below 8; for example,
    // 0xE0000038 fills words 6 and 7.
    if (in_store_queue(a) && (a & 7u) == 0) {
        uint32_t* q = g_machine.storeQueue[(a >> 5) & 1u];
        q[(a >> 2) & 7u] = static_cast<uint32_t>(value);
        q[((a >> 2) & 7u) + 1] = static_cast<uint32_t>(value >> 32);
        return;
    }
    bad_access(c, "escrita", a, 8);
}

} // namespace vk
