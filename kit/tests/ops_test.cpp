// Integer, transfer, system and privileged rows of vk::op.
#include "kit_test.h"

#include <cstdint>
#include <random>
#include <vector>

namespace vk::test {
namespace {

using namespace vk::op;

// Rows are called directly as op(&c, n, m, imm) on the shared context. Register fields come first,
// and the last operand is the immediate, displacement or address the row uses.
class OpsTest : public KitTest {};

TEST_F(OpsTest, CarryAndOverflowArithmetic) {
    // 0xFFFFFFFF + 1 + T(0) wraps to 0 and carries into T. The next ADDC adds that carry, 0 + 0 +
    // 1 = 1, and clears T.
    r(1) = 0xFFFFFFFFu, r(2) = 1, c.t = 0;
    ADDC(&c, 1, 2, 0);
    EXPECT_EQ(r(1), 0u);
    EXPECT_EQ(c.t, 1u);
    r(2) = 0;
    ADDC(&c, 1, 2, 0); // 0 + 0 + T
    EXPECT_EQ(r(1), 1u);
    EXPECT_EQ(c.t, 0u);

    struct Case {
        void (*op)(Sh4Context*, uint32_t, uint32_t, uint32_t);
        uint32_t a, b, result, t;
    };
    // T reports signed overflow, not carry. 0xFFFFFFFF + 1 is -1 + 1 with no overflow, while
    // 0x7FFFFFFF - 0xFFFFFFFF is 0x7FFFFFFF - (-1) and does overflow.
    const Case cases[] = {
        {ADDV, 0x7FFFFFFFu, 1, 0x80000000u, 1}, {ADDV, 0xFFFFFFFFu, 1, 0, 0},
        {ADDV, 0x80000000u, 0x80000000u, 0, 1}, {SUBV, 0x80000000u, 1, 0x7FFFFFFFu, 1},
        {SUBV, 5, 7, 0xFFFFFFFEu, 0},           {SUBV, 0x7FFFFFFFu, 0xFFFFFFFFu, 0x80000000u, 1},
    };
    for (const Case& k : cases) {
        // T starts at 7, which is neither 0 nor 1, so a row passes only if it writes T as exactly
        // 0 or 1.
        r(3) = k.a, r(4) = k.b, c.t = 7;
        k.op(&c, 3, 4, 0);
        EXPECT_EQ(r(3), k.result) << k.a << " " << k.b;
        EXPECT_EQ(c.t, k.t) << k.a << " " << k.b;
    }

    // 64-bit subtraction and negation built from SUBC and NEGC.
    const uint64_t a = 0x0000000100000000ull, b = 1;
    // Computes a = 2^32 minus b = 1. SUBC subtracts T, so CLRT comes first. The low words give 0 -
    // 1 = 0xFFFFFFFF with a borrow in T, and the high words give 1 - 0 - 1 = 0.
    r(1) = uint32_t(a), r(2) = uint32_t(a >> 32), r(3) = uint32_t(b), r(4) = uint32_t(b >> 32);
    CLRT(&c, 0, 0, 0);
    SUBC(&c, 1, 3, 0);
    SUBC(&c, 2, 4, 0);
    EXPECT_EQ((uint64_t(r(2)) << 32) | r(1), a - b);
    // Negating 5 across two words: the low word becomes 0 - 5 = 0xFFFFFFFB with T = 1, and the
    // high word becomes 0 - 0 - 1 = 0xFFFFFFFF, leaving T = 1.
    r(5) = 5, r(6) = 0;
    CLRT(&c, 0, 0, 0);
    NEGC(&c, 5, 5, 0);
    NEGC(&c, 6, 6, 0);
    EXPECT_EQ((uint64_t(r(6)) << 32) | r(5), uint64_t(-5));
    EXPECT_EQ(c.t, 1u);
}

TEST_F(OpsTest, Compares) {
    struct Case {
        void (*op)(Sh4Context*, uint32_t, uint32_t, uint32_t);
        uint32_t n, m, t;
    };
    // CMPHS and CMPHI compare unsigned, and CMPGE and CMPGT compare signed, so 0xFFFFFFFF >= 0 is
    // false for CMPGE. CMPPZ and CMPPL look only at Rn. CMPSTR sets T when any byte position
    // matches; the first pair shares 0x33. TST sets T when the AND is zero.
    const Case cases[] = {
        {CMPEQ, 4, 4, 1},
        {CMPEQ, 4, 5, 0},
        {CMPHS, 5, 5, 1},
        {CMPHS, 0xFFFFFFFFu, 1, 1},
        {CMPHS, 1, 2, 0},
        {CMPHI, 5, 5, 0},
        {CMPHI, 0x80000000u, 1, 1},
        {CMPGE, 0xFFFFFFFFu, 0, 0},
        {CMPGE, 3, 3, 1},
        {CMPGT, 0, 0xFFFFFFFFu, 1},
        {CMPGT, 3, 3, 0},
        {CMPPZ, 0, 0, 1},
        {CMPPZ, 0x80000000u, 0, 0},
        {CMPPL, 0, 0, 0},
        {CMPPL, 1, 0, 1},
        {CMPSTR, 0x11223344u, 0x55663377u, 1},
        {CMPSTR, 0x11223344u, 0x55667788u, 0},
        {TST, 0xF0u, 0x0Fu, 1},
        {TST, 0xF0u, 0x10u, 0},
    };
    for (const Case& k : cases) {
        r(1) = k.n, r(2) = k.m;
        k.op(&c, 1, 2, 0);
        EXPECT_EQ(c.t, k.t) << std::hex << k.n << " " << k.m;
    }
    r(0) = 0xFFFFFF80u;
    // The immediate is passed already sign-extended, and R0 is compared with it as given.
    CMPEQ_IMM(&c, 0, 0, 0xFFFFFF80u);
    EXPECT_EQ(c.t, 1u);
}

// 64/32-bit unsigned division, as the SH-4 manual writes it with DIV0U and 32 DIV1
// steps (the dividend's high word must be below the divisor).
TEST_F(OpsTest, UnsignedDivisionSteps) {
    // The fixed seed makes any failure repeat. d is forced odd, and every third divisor is shifted
    // right by up to 30 bits to get small ones.
    std::mt19937 rng(7);
    for (int i = 0; i < 2000; ++i) {
        uint32_t d = rng() | 1u;
        if (i % 3 == 0)
            d >>= (rng() % 31);
        // The shift can clear every bit of a small value, for example when rng() returned 1.
        if (d == 0)
            d = 1;
        // hi < d keeps the quotient within 32 bits, which this sequence requires.
        const uint32_t hi = rng() % d, lo = rng();
        r(0) = d, r(1) = hi, r(2) = lo;
        // Each ROTCL moves the next dividend bit out of R2 into T and the previous quotient bit in
        // from T. DIV1 then takes one step on the partial remainder in R1. The 33rd ROTCL collects
        // the last quotient bit, so R2 ends as the quotient.
        DIV0U(&c, 0, 0, 0);
        for (int k = 0; k < 32; ++k) {
            ROTCL(&c, 2, 0, 0);
            DIV1(&c, 1, 0, 0);
        }
        ROTCL(&c, 2, 0, 0);
        const uint64_t dividend = (uint64_t(hi) << 32) | lo;
        ASSERT_EQ(r(2), uint32_t(dividend / d)) << dividend << " / " << d;
    }
}

// Signed 32/16-bit division with DIV0S, the manual's sequence.
TEST_F(OpsTest, SignedDivisionSteps) {
    // Quotients that do not fit 16 bits are skipped, for example -32768 / -1 = 32768.
    const int32_t dividends[] = {100, -100, 32767, -32768, 7, -7, 0, 12345, -12345, 1};
    const int32_t divisors[] = {3, -3, 7, -7, 1, -1, 100, -100, 32767};
    for (int32_t a : dividends) {
        for (int32_t b : divisors) {
            r(0) = uint32_t(b), r(1) = uint32_t(a);
            // The divisor moves to the upper 16 bits. R2 becomes 0. R3, a copy of the dividend, is
            // rotated so its sign bit lands in T. SUBC then takes that bit off R1 before DIV0S and
            // the 16 steps.
            SHLL16(&c, 0, 0, 0);
            EXTSW(&c, 1, 1, 0);
            XOR(&c, 2, 2, 0);
            MOV(&c, 3, 1, 0);
            ROTCL(&c, 3, 0, 0);
            SUBC(&c, 1, 2, 0);
            DIV0S(&c, 1, 0, 0);
            for (int k = 0; k < 16; ++k)
                DIV1(&c, 1, 0, 0);
            // Afterwards the last quotient bit is rotated in, and ADDC with R2 = 0 adds T back for
            // negative dividends. The final EXTSW sign-extends the 16-bit quotient.
            EXTSW(&c, 1, 1, 0);
            ROTCL(&c, 1, 0, 0);
            ADDC(&c, 1, 2, 0);
            EXTSW(&c, 1, 1, 0);
            const int32_t q = a / b;
            if (q >= -32768 && q <= 32767) {
                EXPECT_EQ(int32_t(r(1)), q) << a << " / " << b;
            }
        }
    }
}

// 0xFFFFFFFE times 3 is -6 in 64 bits as signed (DMULS) and 0x2FFFFFFFA as unsigned (DMULU). MULL
// keeps only the low word, 0xFFFFFFFA. MULSW and MULUW use the low halves, 0xFFFF and 0x0002,
// giving -2 and 0x1FFFE.
TEST_F(OpsTest, Multiplies) {
    r(1) = 0xFFFFFFFEu, r(2) = 3;
    DMULS(&c, 1, 2, 0);
    EXPECT_EQ((uint64_t(c.mach) << 32) | c.macl, uint64_t(int64_t(-6)));
    DMULU(&c, 1, 2, 0);
    EXPECT_EQ((uint64_t(c.mach) << 32) | c.macl, uint64_t(0xFFFFFFFEu) * 3);
    MULL(&c, 1, 2, 0);
    EXPECT_EQ(c.macl, 0xFFFFFFFAu);
    r(1) = 0x1234FFFFu, r(2) = 0xABCD0002u;
    MULSW(&c, 1, 2, 0);
    EXPECT_EQ(c.macl, uint32_t(-2));
    MULUW(&c, 1, 2, 0);
    EXPECT_EQ(c.macl, 0xFFFFu * 2);
}

TEST_F(OpsTest, MultiplyAccumulate) {
    // Each MACL reads one word through R4 and one through R5, adds their signed product to
    // MACH:MACL and advances both pointers by 4. Four steps leave them 16 further on.
    const uint32_t a = kData, b = kData + 0x100;
    const int32_t xs[] = {1000000, -2000000, 30000, 7};
    const int32_t ys[] = {3000000, 5000000, -40000, 9};
    for (int i = 0; i < 4; ++i) {
        write32(&c, a + 4 * i, uint32_t(xs[i]));
        write32(&c, b + 4 * i, uint32_t(ys[i]));
    }
    int64_t expect = 0;
    for (int i = 0; i < 4; ++i)
        expect += int64_t(xs[i]) * ys[i];

    // S is cleared, so the 64-bit accumulator wraps freely.
    CLRMAC(&c, 0, 0, 0);
    CLRS(&c, 0, 0, 0);
    r(4) = a, r(5) = b;
    for (int i = 0; i < 4; ++i)
        MACL(&c, 4, 5, 0);
    EXPECT_EQ(int64_t((uint64_t(c.mach) << 32) | c.macl), expect);
    EXPECT_EQ(r(4), a + 16);
    EXPECT_EQ(r(5), b + 16);

    // With S the accumulator saturates at 48 bits.
    write32(&c, a, 0x7FFFFFFFu);
    write32(&c, b, 0x7FFFFFFFu);
    SETS(&c, 0, 0, 0);
    CLRMAC(&c, 0, 0, 0);
    r(4) = a, r(5) = b;
    MACL(&c, 4, 5, 0);
    EXPECT_EQ(c.mach, 0x00007FFFu);
    EXPECT_EQ(c.macl, 0xFFFFFFFFu);
    write32(&c, b, 0x80000000u);
    CLRMAC(&c, 0, 0, 0);
    r(4) = a, r(5) = b;
    MACL(&c, 4, 5, 0);
    EXPECT_EQ(c.mach, 0xFFFF8000u);
    EXPECT_EQ(c.macl, 0u);

    // MAC.W: 16-bit products; with S only MACL, saturating at 32 bits.
    write16(&c, a, 0x7FFF);
    write16(&c, a + 2, 0x7FFF);
    write16(&c, b, 0x7FFF);
    write16(&c, b + 2, 0x7FFF);
    CLRS(&c, 0, 0, 0);
    CLRMAC(&c, 0, 0, 0);
    r(4) = a, r(5) = b;
    MACW(&c, 4, 5, 0);
    MACW(&c, 4, 5, 0);
    EXPECT_EQ((uint64_t(c.mach) << 32) | c.macl, 2ull * 0x7FFF * 0x7FFF);
    SETS(&c, 0, 0, 0);
    c.mach = 0x12345678u;
    c.macl = 0x7FFF0000u;
    r(4) = a, r(5) = b;
    MACW(&c, 4, 5, 0);
    EXPECT_EQ(c.macl, 0x7FFFFFFFu);
    EXPECT_EQ(c.mach, 0x12345678u);
}

TEST_F(OpsTest, Shifts) {
    struct Case {
        void (*op)(Sh4Context*, uint32_t, uint32_t, uint32_t);
        uint32_t value, amount, result;
    };
    // A positive amount shifts left, so 0x80000001 << 4 loses the top bit. A negative amount
    // shifts right: -32 gives all sign bits for SHAD and 0 for SHLD. An amount of 32 leaves 5
    // unchanged, so only the low bits of a left amount count.
    const Case cases[] = {
        {SHAD, 0x80000001u, 4, 0x00000010u},
        {SHAD, 0x80000000u, uint32_t(-4), 0xF8000000u},
        {SHAD, 0x80000000u, uint32_t(-32), 0xFFFFFFFFu},
        {SHAD, 0x40000000u, uint32_t(-32), 0},
        {SHAD, 5, 32, 5},
        {SHLD, 0x80000000u, uint32_t(-4), 0x08000000u},
        {SHLD, 0x80000000u, uint32_t(-32), 0},
        {SHLD, 3, 31, 0x80000000u},
    };
    for (const Case& k : cases) {
        r(1) = k.value, r(2) = k.amount;
        k.op(&c, 1, 2, 0);
        EXPECT_EQ(r(1), k.result) << std::hex << k.value << " " << k.amount;
    }
    // Each one-bit shift leaves the bit shifted out in T. SHAR keeps the sign, giving 0xC0000000
    // and T = 1. SHAL and then SHLL take 0x60000000 to 0xC0000000 and then 0x80000000, with the
    // final 1 shifted out in T.
    r(1) = 0x80000001u;
    SHAR(&c, 1, 0, 0);
    EXPECT_EQ(r(1), 0xC0000000u);
    EXPECT_EQ(c.t, 1u);
    SHLR(&c, 1, 0, 0);
    EXPECT_EQ(r(1), 0x60000000u);
    EXPECT_EQ(c.t, 0u);
    SHAL(&c, 1, 0, 0);
    SHLL(&c, 1, 0, 0);
    EXPECT_EQ(r(1), 0x80000000u);
    EXPECT_EQ(c.t, 1u);
    // 0x12345678 becomes 0x34567800, then 0x3456, 0xD158, 0x3456 and 0x34, and finally 0x00340000.
    r(1) = 0x12345678u;
    SHLL8(&c, 1, 0, 0);
    SHLR16(&c, 1, 0, 0);
    SHLL2(&c, 1, 0, 0);
    SHLR2(&c, 1, 0, 0);
    SHLR8(&c, 1, 0, 0);
    SHLL16(&c, 1, 0, 0);
    EXPECT_EQ(r(1), 0x00340000u);

    // ROTL moves bit 31 to bit 0 and into T. ROTCL rotates through T: with T = 0, 0x80000001
    // becomes 0x00000002 with T = 1. ROTCR puts that T back into bit 31 and moves bit 0, which is
    // 0, into T.
    r(1) = 0x80000001u, c.t = 0;
    ROTL(&c, 1, 0, 0);
    EXPECT_EQ(r(1), 0x00000003u);
    EXPECT_EQ(c.t, 1u);
    ROTR(&c, 1, 0, 0);
    EXPECT_EQ(r(1), 0x80000001u);
    EXPECT_EQ(c.t, 1u);
    c.t = 0;
    ROTCL(&c, 1, 0, 0);
    EXPECT_EQ(r(1), 0x00000002u);
    EXPECT_EQ(c.t, 1u);
    ROTCR(&c, 1, 0, 0);
    EXPECT_EQ(r(1), 0x80000001u);
    EXPECT_EQ(c.t, 0u);
}

TEST_F(OpsTest, ByteAndWordForms) {
    r(1) = 0x11223344u;
    // SWAPB swaps the two low bytes of R1. SWAPW also reads R1, not the result of SWAPB. XTRCT
    // forms the middle word of R1:R3, 0x3344 above 0xAABB.
    SWAPB(&c, 2, 1, 0);
    EXPECT_EQ(r(2), 0x11224433u);
    SWAPW(&c, 2, 1, 0);
    EXPECT_EQ(r(2), 0x33441122u);
    r(3) = 0xAABBCCDDu;
    XTRCT(&c, 3, 1, 0);
    EXPECT_EQ(r(3), 0x3344AABBu);
    r(1) = 0x000080F0u;
    EXTSB(&c, 2, 1, 0);
    EXPECT_EQ(r(2), 0xFFFFFFF0u);
    EXTSW(&c, 2, 1, 0);
    EXPECT_EQ(r(2), 0xFFFF80F0u);
    EXTUB(&c, 2, 1, 0);
    EXPECT_EQ(r(2), 0xF0u);
    EXTUW(&c, 2, 1, 0);
    EXPECT_EQ(r(2), 0x80F0u);
    c.t = 1;
    MOVT(&c, 4, 0, 0);
    EXPECT_EQ(r(4), 1u);
    r(5) = 1;
    // DT decrements 1 to 0 and sets T because the result is zero.
    DT(&c, 5, 0, 0);
    EXPECT_EQ(c.t, 1u);
    NOT(&c, 6, 5, 0);
    EXPECT_EQ(r(6), 0xFFFFFFFFu);
    NEG(&c, 6, 6, 0);
    EXPECT_EQ(r(6), 1u);
}

// Memory is little-endian, so the byte and word loads at the same address see the low parts, 0xEF
// and 0xCDEF, sign-extended.
TEST_F(OpsTest, LoadsAndStoresOfEveryForm) {
    r(1) = kData + 0x40;
    r(2) = 0x89ABCDEFu;
    MOVL_ST(&c, 1, 2, 0);
    MOVB_LD(&c, 3, 1, 0);
    EXPECT_EQ(r(3), 0xFFFFFFEFu);
    MOVW_LD(&c, 3, 1, 0);
    EXPECT_EQ(r(3), 0xFFFFCDEFu);
    MOVL_LD(&c, 3, 1, 0);
    EXPECT_EQ(r(3), 0x89ABCDEFu);

    // Pre-decrement with m == n stores the old value; post-increment into the
    // address register keeps the loaded value.
    r(4) = kData + 0x80;
    MOVL_PREDEC(&c, 4, 4, 0);
    EXPECT_EQ(r(4), kData + 0x7C);
    EXPECT_EQ(read32(&c, kData + 0x7C), kData + 0x80);
    MOVL_POSTINC(&c, 4, 4, 0);
    EXPECT_EQ(r(4), kData + 0x80);
    r(4) = kData + 0x40;
    // After the byte post-increment R4 is odd, so the word load faults. MOVB_PREDEC then stores
    // R2's low byte at kData + 0x40 and takes R4 back there.
    MOVB_POSTINC(&c, 5, 4, 0);
    EXPECT_EQ(r(4), kData + 0x41);
    EXPECT_THROW(MOVW_LD(&c, 6, 4, 0), Sh4Fault); // misaligned
    MOVB_PREDEC(&c, 4, 2, 0);
    EXPECT_EQ(r(4), kData + 0x40);
    EXPECT_EQ(read8(&c, kData + 0x40), 0xEFu);

    // The R0-indexed store lands at kData + 8, and the word load reads its low half sign-extended.
    // The byte at R7 + 3 receives R0's low byte, 8, and reads back into R0. Displacements are
    // passed as they stand.
    r(0) = 8, r(7) = kData;
    MOVL_ST_R0(&c, 7, 2, 0);
    MOVW_LD_R0(&c, 8, 7, 0);
    EXPECT_EQ(r(8), 0xFFFFCDEFu);
    MOVB_ST_DISP(&c, 7, 0, 3);
    MOVB_LD_DISP(&c, 0, 7, 3);
    EXPECT_EQ(r(0), 8u);
    MOVL_ST_DISP(&c, 7, 2, 60);
    MOVL_LD_DISP(&c, 9, 7, 60);
    EXPECT_EQ(r(9), 0x89ABCDEFu);

    // The word 0x8001 at GBR + 6 puts 0x80 at GBR + 7, which reads back as 0xFFFFFF80. The byte at
    // GBR + 16 starts as 1. It becomes 0xF1 after OR, 0x31 after AND and 0x30 after XOR, and 0x30
    // & 0x0F = 0 sets T.
    c.gbr = kData + 0x200;
    r(0) = 0xFFFF8001u;
    MOVW_ST_GBR(&c, 0, 0, 6);
    MOVB_LD_GBR(&c, 0, 0, 7);
    EXPECT_EQ(r(0), 0xFFFFFF80u);
    r(0) = 1;
    MOVL_ST_GBR(&c, 0, 0, 16);
    r(0) = 16;
    ORB(&c, 0, 0, 0xF0);
    ANDB(&c, 0, 0, 0x3F);
    XORB(&c, 0, 0, 0x01);
    EXPECT_EQ(read8(&c, kData + 0x210), 0x30u);
    TSTB(&c, 0, 0, 0x0F);
    EXPECT_EQ(c.t, 1u);

    // The first TASB sees 0, sets T and sets bit 7. The second sees 0x80 and clears T.
    r(1) = kData + 0x300;
    TASB(&c, 1, 0, 0);
    EXPECT_EQ(c.t, 1u);
    EXPECT_EQ(read8(&c, kData + 0x300), 0x80u);
    TASB(&c, 1, 0, 0);
    EXPECT_EQ(c.t, 0u);

    // The PC forms take the effective address as the last operand. The halfword at kData + 0x402
    // is the high half, 0xFFFF, of the stored word.
    write32(&c, kData + 0x400, 0xFFFF8000u);
    MOVW_PC(&c, 10, 0, kData + 0x400 + 2);
    EXPECT_EQ(r(10), 0xFFFFFFFFu);
    MOVL_PC(&c, 10, 0, kData + 0x400);
    EXPECT_EQ(r(10), 0xFFFF8000u);
}

// R0-R7 are bank 1 only while SR.MD and SR.RB are both set; SR keeps RB as written
// either way. Bank 0 holds 100 + i, bank 1 200 + i.
TEST_F(OpsTest, RegisterBankFollowsMdAndRb) {
    // SR is entered three ways: LDC from a register, LDC.L from memory with a 4-byte
    // post-increment, and RTE's path through sh4_set_sr with SSR.
    enum class Via { Ldc, LdcFromMemory, Rte };
    struct Case {
        const char* name;
        uint32_t from, to;
        Via via;
    };
    constexpr uint32_t kBoth = kSrMd | kSrRb;
    const Case cases[] = {
        {"MD RB -> RB (ldc)", kBoth, kSrRb, Via::Ldc},
        {"MD RB -> RB (ldc.l)", kBoth, kSrRb, Via::LdcFromMemory},
        {"MD RB -> RB (rte)", kBoth, kSrRb, Via::Rte},
        {"RB -> MD RB", kSrRb, kBoth, Via::Ldc},
        {"none -> RB", 0, kSrRb, Via::Ldc},
        {"RB -> none", kSrRb, 0, Via::Rte},
        {"MD -> MD RB", kSrMd, kBoth, Via::LdcFromMemory},
        {"MD RB -> MD", kBoth, kSrMd, Via::Rte},
        {"MD -> none", kSrMd, 0, Via::Ldc},
        {"MD RB -> MD RB", kBoth, kBoth, Via::Ldc},
    };
    // Only MD and RB together select bank 1. For example, "RB -> MD RB" starts with 100 + i
    // visible and ends with 200 + i.
    const auto bank1 = [](uint32_t sr) { return (sr & kBoth) == kBoth; };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        c.sr = k.from | kSrImask;
        for (uint32_t i = 0; i < 8; ++i) {
            r(i) = (bank1(k.from) ? 200 : 100) + i;
            c.rbank[i] = (bank1(k.from) ? 100 : 200) + i;
        }
        const uint32_t to = k.to | kSrImask | 1u; // T set
        switch (k.via) {
        case Via::Ldc:
            r(8) = to;
            LDC_SR(&c, 0, 8, 0);
            break;
        case Via::LdcFromMemory:
            write32(&c, kData + 0x500, to);
            r(8) = kData + 0x500;
            LDCL_SR(&c, 0, 8, 0);
            EXPECT_EQ(r(8), kData + 0x504);
            break;
        case Via::Rte: // what the generated code does for RTE
            c.ssr = to;
            sh4_set_sr(c, c.ssr);
            break;
        }
        // SR reads back exactly as written, with RB kept even when MD is clear.
        EXPECT_EQ(sh4_get_sr(c), to);
        EXPECT_EQ(c.t, 1u);
        const uint32_t inUse = bank1(k.to) ? 200 : 100, other = bank1(k.to) ? 100 : 200;
        for (uint32_t i = 0; i < 8; ++i) {
            EXPECT_EQ(r(i), inUse + i) << "R" << i;
            EXPECT_EQ(c.rbank[i], other + i) << "R" << i << "_BANK";
        }
    }
}

TEST_F(OpsTest, StatusRegisterAndBanks) {
    for (int i = 0; i < 8; ++i)
        r(i) = 100 + i, c.rbank[i] = 200 + i;
    // A fresh context is expected to start with RB set.
    const uint32_t sr0 = sh4_get_sr(c);
    EXPECT_EQ(sr0 & kSrRb, kSrRb);
    // Switching RB swaps the banks; Rn_BANK names the bank not in use.
    r(8) = sr0 & ~kSrRb;
    LDC_SR(&c, 8, 8, 0);
    EXPECT_EQ(r(0), 200u);
    EXPECT_EQ(c.rbank[0], 100u);
    // STC_BANK reads R3_BANK, which after the swap holds the former visible value 103. LDC_BANK
    // writes into rbank, not into R2.
    STC_BANK(&c, 9, 3, 0);
    EXPECT_EQ(r(9), 103u);
    r(10) = 555;
    LDC_BANK(&c, 2, 10, 0);
    EXPECT_EQ(c.rbank[2], 555u);

    // T, S, Q and M travel with SR; reserved bits read as zero.
    r(8) = 0xFFFFFFFFu;
    LDC_SR(&c, 8, 8, 0);
    EXPECT_EQ(c.t, 1u);
    EXPECT_EQ(c.s, 1u);
    EXPECT_EQ(c.q, 1u);
    EXPECT_EQ(c.m, 1u);
    STC_SR(&c, 11, 0, 0);
    EXPECT_EQ(r(11), kSrWritable);

    // STC.L pre-decrements R15 by 4 and stores at kData + 0xFC. LDC.L loads from there and
    // post-increments R15 back.
    r(15) = kData + 0x100;
    STCL_SR(&c, 15, 0, 0);
    EXPECT_EQ(read32(&c, kData + 0xFC), kSrWritable);
    write32(&c, kData + 0xFC, kSrMd | 0x1u);
    LDCL_SR(&c, 0, 15, 0);
    EXPECT_EQ(r(15), kData + 0x100);
    EXPECT_EQ(sh4_get_sr(c), kSrMd | 0x1u);
}

TEST_F(OpsTest, ControlAndSystemRegisters) {
    struct Row {
        void (*ldc)(Sh4Context*, uint32_t, uint32_t, uint32_t);
        void (*stc)(Sh4Context*, uint32_t, uint32_t, uint32_t);
        void (*ldcl)(Sh4Context*, uint32_t, uint32_t, uint32_t);
        void (*stcl)(Sh4Context*, uint32_t, uint32_t, uint32_t);
    };
    const Row rows[] = {
        {LDC_GBR, STC_GBR, LDCL_GBR, STCL_GBR},     {LDC_VBR, STC_VBR, LDCL_VBR, STCL_VBR},
        {LDC_SSR, STC_SSR, LDCL_SSR, STCL_SSR},     {LDC_SPC, STC_SPC, LDCL_SPC, STCL_SPC},
        {LDC_DBR, STC_DBR, LDCL_DBR, STCL_DBR},     {LDS_MACH, STS_MACH, LDSL_MACH, STSL_MACH},
        {LDS_MACL, STS_MACL, LDSL_MACL, STSL_MACL}, {LDS_PR, STS_PR, LDSL_PR, STSL_PR},
        {LDS_FPUL, STS_FPUL, LDSL_FPUL, STSL_FPUL},
    };
    // value grows by one for each row, so no row can pass by reading a value left by an earlier
    // one.
    uint32_t value = 0x1000;
    for (const Row& row : rows) {
        r(1) = ++value;
        row.ldc(&c, 0, 1, 0);
        row.stc(&c, 2, 0, 0);
        EXPECT_EQ(r(2), value);
        r(3) = kData + 0x20;
        // The store pre-decrements R3 to kData + 0x1C. Memory is then replaced with value + 0x100,
        // so the final STC proves that the load read memory.
        row.stcl(&c, 3, 0, 0);
        EXPECT_EQ(r(3), kData + 0x1C);
        EXPECT_EQ(read32(&c, kData + 0x1C), value);
        write32(&c, kData + 0x1C, value + 0x100);
        row.ldcl(&c, 0, 3, 0);
        EXPECT_EQ(r(3), kData + 0x20);
        row.stc(&c, 2, 0, 0);
        EXPECT_EQ(r(2), value + 0x100);
    }
    // SGR has only store rows here, so it is set directly.
    c.sgr = 0xCAFEu;
    STC_SGR(&c, 4, 0, 0);
    EXPECT_EQ(r(4), 0xCAFEu);
    r(3) = kData + 0x20;
    STCL_SGR(&c, 3, 0, 0);
    EXPECT_EQ(read32(&c, kData + 0x1C), 0xCAFEu);

    SETT(&c, 0, 0, 0);
    SETS(&c, 0, 0, 0);
    EXPECT_EQ(c.t & c.s, 1u);
    CLRT(&c, 0, 0, 0);
    CLRS(&c, 0, 0, 0);
    EXPECT_EQ(c.t | c.s, 0u);
    c.mach = c.macl = 9;
    CLRMAC(&c, 0, 0, 0);
    EXPECT_EQ(c.mach | c.macl, 0u);
}

// These rows must leave the RAM word, the FR registers and the cycle count as they were. MOVCA
// alone stores, writing R0 to the address in R1.
TEST_F(OpsTest, CacheAndMmuRowsLeaveMemoryAsItIs) {
    write32(&c, kData, 0x11111111u);
    const Sh4Context before = c;
    r(1) = kData;
    OCBI(&c, 1, 0, 0);
    OCBP(&c, 1, 0, 0);
    OCBWB(&c, 1, 0, 0);
    PREF(&c, 1, 0, 0);
    LDTLB(&c, 0, 0, 0);
    NOP(&c, 0, 0, 0);
    EXPECT_EQ(read32(&c, kData), 0x11111111u);
    EXPECT_EQ(0, std::memcmp(before.fr, c.fr, sizeof c.fr));
    EXPECT_EQ(c.cycles, before.cycles);
    r(0) = 0x22222222u;
    MOVCA(&c, 1, 0, 0);
    EXPECT_EQ(read32(&c, kData), 0x22222222u);
}

TEST_F(OpsTest, StoreQueueReachesRamThroughPref) {
    // The queue's destination is QACR0's area combined with the low address bits: 0xE0100000 maps
    // to 0x0C100000, a mirror of kData. Queue 1 holds other words, so a copy from the wrong queue
    // would show.
    write32(&c, 0xFF000038u, 0x0Cu); // QACR0: area of physical 0x0C000000
    for (uint32_t i = 0; i < 8; ++i)
        write32(&c, 0xE0000000u + 4 * i, 0xA0 + i);
    write64(&c, 0xE0000020u, 0x0000000200000001ull);
    r(1) = 0xE0100000u; // queue 0, destination 0x0C100000
    PREF(&c, 1, 0, 0);
    for (uint32_t i = 0; i < 8; ++i)
        EXPECT_EQ(read32(&c, kData + 4 * i), 0xA0 + i);
}

TEST_F(OpsTest, SleepWaitsForTheNextVblank) {
    // SLEEP moves cycles to the vblank period, not to 10 plus the period, and counts one vblank.
    c.cycles = 10;
    SLEEP(&c, 0, 0, 0);
    EXPECT_EQ(g_machine.vblanks, 1u);
    EXPECT_EQ(c.cycles, g_machine.vblankPeriod);
}

TEST_F(OpsTest, TrapsAndBranchRowsFaultWithTheAddress) {
    c.pc = 0x8C010020u;
    try {
        // The fault message carries the immediate and c.pc in hex. RTS and INVALID also throw when
        // called as rows.
        TRAPA(&c, 0, 0, 0x20);
        FAIL();
    } catch (const Sh4Fault& f) {
        EXPECT_NE(std::string(f.what()).find("trapa #0x20 em 0x8C010020"), std::string::npos)
            << f.what();
    }
    EXPECT_THROW(RTS(&c, 0, 0, 0), Sh4Fault);
    EXPECT_THROW(INVALID(&c, 0, 0, 0), Sh4Fault);
}

} // namespace
} // namespace vk::test
