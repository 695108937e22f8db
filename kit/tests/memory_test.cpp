// The memory map: RAM through its mirrors, faults for everything unmapped or
// misaligned, the MMIO window and the console's clock.
#include "kit_test.h"

#include "cpu/sh4_mmio.h"

#include <string>

namespace vk::test {
namespace {

// Adds faultOf, which performs one read or write of the given size and returns the Sh4Fault
// message. If no fault is thrown it returns a fixed marker string, so a caller's substring match
// fails and prints that instead. Any size other than 1 or 2 takes the 32-bit path.
class MemoryTest : public KitTest {
  protected:
    std::string faultOf(uint32_t address, bool write, unsigned size) {
        try {
            if (write)
                size == 1   ? write8(&c, address, 0)
                : size == 2 ? write16(&c, address, 0)
                            : write32(&c, address, 0);
            else
                size == 1   ? (void)read8(&c, address)
                : size == 2 ? (void)read16(&c, address)
                            : (void)read32(&c, address);
        } catch (const Sh4Fault& e) {
            return e.what();
        }
        return "(sem falha)";
    }
};

// One word written through 0x8C100010 must read back at offset 0x00100010 under each of the seven
// bases. Stored little-endian as EF BE AD DE, the halfword at offset 2 is 0xDEAD and the byte at
// offset 3 is 0xDE.
TEST_F(MemoryTest, RamAnswersThroughEveryMirror) {
    write32(&c, 0x8C100010u, 0xDEADBEEFu);
    for (uint32_t base : {0x0C000000u, 0x2C000000u, 0x4C000000u, 0x6C000000u, 0x8C000000u,
                          0xAC000000u, 0xCC000000u})
        EXPECT_EQ(read32(&c, base + 0x00100010u), 0xDEADBEEFu) << std::hex << base;
    EXPECT_EQ(read16(&c, 0xAC100012u), 0xDEADu);
    EXPECT_EQ(read8(&c, 0x0C100013u), 0xDEu);
    // write64 puts the low word at the lower address, so the 32-bit read at 0x8C100020 returns
    // 0x89ABCDEF.
    write64(&c, 0x8C100020u, 0x0123456789ABCDEFull);
    EXPECT_EQ(read32(&c, 0x8C100020u), 0x89ABCDEFu);
    EXPECT_EQ(read64(&c, 0xAC100020u), 0x0123456789ABCDEFull);
    // The last bytes of RAM are reachable; the next address is not RAM.
    write32(&c, 0x8CFFFFFCu, 7);
    EXPECT_EQ(read32(&c, 0x0CFFFFFCu), 7u);
}

// Each expected text is a substring searched for with find, so the message may carry more around
// it. A one-byte read at 0xBF000000 and a byte write at 0xBF000001 both fault, although the next
// test writes bytes at 0xBF000000.
TEST_F(MemoryTest, UnmappedAndMisalignedAccessesFaultWithTheAddress) {
    struct Case {
        uint32_t address;
        bool write;
        unsigned size;
        const char* text;
    };
    const Case cases[] = {
        {0x8D000000u, false, 4, "leitura de 4 bytes fora da memoria mapeada em 0x8D000000"},
        {0x00000000u, true, 1, "escrita de 1 bytes fora da memoria mapeada em 0x00000000"},
        {0xEC100000u, false, 2, "leitura de 2 bytes fora da memoria mapeada em 0xEC100000"},
        {0x8C100002u, false, 4, "leitura desalinhada de 4 bytes em 0x8C100002"},
        {0x8C100001u, true, 2, "escrita desalinhada de 2 bytes em 0x8C100001"},
        {0xBF000001u, true, 1, "escrita de 1 bytes fora da memoria mapeada em 0xBF000001"},
        {0xBF000000u, false, 1, "leitura de 1 bytes fora da memoria mapeada em 0xBF000000"},
    };
    for (const Case& k : cases) {
        const std::string what = faultOf(k.address, k.write, k.size);
        EXPECT_NE(what.find(k.text), std::string::npos) << what;
    }
}

// Bytes written to 0xBF000000, or to its 0x1F000000 mirror, are appended to g_machine.output in
// order.
TEST_F(MemoryTest, MmioWindowOutputExitAndTime) {
    for (char ch : std::string("oi\n"))
        write8(&c, 0xBF000000u, uint8_t(ch));
    write8(&c, 0x1F000000u, '!'); // any mirror of the window
    EXPECT_EQ(g_machine.output, "oi\n!");
    g_machine.output.clear();

    // The word at 0xBF000008 reads 0 on a fresh machine. One write to 0xBF00000C makes it read 1
    // and moves c.cycles to exactly one vblank period.
    EXPECT_EQ(read32(&c, 0xBF000008u), 0u);
    write32(&c, 0xBF00000Cu, 0);
    EXPECT_EQ(read32(&c, 0xBF000008u), 1u);
    EXPECT_EQ(c.cycles, g_machine.vblankPeriod);

    // With rtcStart at 1700000000, 120 vblanks read back as two more seconds at 0xBF000010. The
    // registers at 0xA0710000 and 0xA0710004 hold the high and low 16 bits of that count plus
    // mmio::kRtcEpochOffset.
    g_machine.rtcStart = 1700000000u;
    g_machine.vblanks = 120;
    EXPECT_EQ(read32(&c, 0xBF000010u), 1700000002u);
    const uint32_t since1950 = 1700000002u + mmio::kRtcEpochOffset;
    EXPECT_EQ(read32(&c, 0xA0710000u), since1950 >> 16);
    EXPECT_EQ(read32(&c, 0xA0710004u), since1950 & 0xFFFFu);

    // A word written to 0xBF000004 throws ProgramExit with that word as its code. FAIL runs only
    // if the write returns.
    try {
        write32(&c, 0xBF000004u, 3);
        FAIL();
    } catch (const ProgramExit& e) {
        EXPECT_EQ(e.code, 3u);
    }
}

} // namespace
} // namespace vk::test
