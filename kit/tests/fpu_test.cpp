// FPU rows in both precisions and both transfer sizes, and where the SH-4 differs
// from the host's IEEE arithmetic.
#include "kit_test.h"

#include <cmath>
#include <cstring>
#include <string>

namespace vk::test {
namespace {

using namespace vk::op;
using fpu::f32;
using fpu::w32;
using fpu::w64;

class FpuTest : public KitTest {
  protected:
    void SetUp() override {
        KitTest::SetUp();
        sh4_set_fpscr(c, 0); // single precision, 32-bit moves, round to nearest
    }
    void setDouble(uint32_t n, double d) {
        c.fr[n] = uint32_t(w64(d) >> 32);
        c.fr[n + 1] = uint32_t(w64(d));
    }
    double getDouble(uint32_t n) { return fpu::f64((uint64_t(c.fr[n]) << 32) | c.fr[n + 1]); }
};

TEST_F(FpuTest, SingleAndDoubleArithmeticFollowFpscrPr) {
    c.fr[2] = w32(1.5f), c.fr[3] = w32(2.25f);
    FADD(&c, 2, 3, 0);
    EXPECT_EQ(f32(c.fr[2]), 3.75f);
    FSUB(&c, 2, 3, 0);
    FMUL(&c, 2, 3, 0);
    FDIV(&c, 2, 3, 0);
    EXPECT_EQ(f32(c.fr[2]), 1.5f);

    sh4_set_fpscr(c, kFpscrPr);
    setDouble(4, 1.0 / 3.0);
    setDouble(6, 3.0);
    FMUL(&c, 4, 6, 0);
    EXPECT_EQ(getDouble(4), (1.0 / 3.0) * 3.0);
    FADD(&c, 4, 6, 0);
    EXPECT_EQ(getDouble(4), 4.0);
    FSQRT(&c, 4, 0, 0);
    EXPECT_EQ(getDouble(4), 2.0);
    // The same row on the same registers in single mode works on FR4 alone.
    sh4_set_fpscr(c, 0);
    c.fr[4] = w32(16.0f);
    FSQRT(&c, 4, 0, 0);
    EXPECT_EQ(f32(c.fr[4]), 4.0f);
    EXPECT_EQ(c.fr[5], 0u);
}

TEST_F(FpuTest, CompareConvertAndTruncate) {
    c.fr[1] = w32(2.0f), c.fr[2] = w32(3.0f);
    FCMPGT(&c, 2, 1, 0);
    EXPECT_EQ(c.t, 1u);
    FCMPEQ(&c, 2, 1, 0);
    EXPECT_EQ(c.t, 0u);
    c.fr[3] = 0x7FC00000u; // NaN compares false both ways
    FCMPEQ(&c, 3, 3, 0);
    EXPECT_EQ(c.t, 0u);
    FCMPGT(&c, 3, 1, 0);
    EXPECT_EQ(c.t, 0u);

    c.fpul = uint32_t(-7);
    FLOAT(&c, 0, 0, 0);
    EXPECT_EQ(f32(c.fr[0]), -7.0f);
    struct Trunc {
        float in;
        uint32_t out;
    };
    const Trunc cases[] = {{-2.9f, uint32_t(-2)}, {2.9f, 2},
                           {3e9f, 0x7FFFFFFFu},   {-3e9f, 0x80000000u},
                           {NAN, 0x80000000u},    {-2147483648.0f, 0x80000000u}};
    for (const Trunc& k : cases) {
        c.fr[5] = w32(k.in);
        FTRC(&c, 0, 5, 0);
        EXPECT_EQ(c.fpul, k.out) << k.in;
    }

    sh4_set_fpscr(c, kFpscrPr);
    c.fpul = 0x80000000u;
    FLOAT(&c, 2, 0, 0);
    EXPECT_EQ(getDouble(2), -2147483648.0);
    setDouble(2, 1e10);
    FTRC(&c, 0, 2, 0);
    EXPECT_EQ(c.fpul, 0x7FFFFFFFu);
    setDouble(2, -123.75);
    FTRC(&c, 0, 2, 0);
    EXPECT_EQ(c.fpul, uint32_t(-123));
    c.fpul = w32(0.1f);
    FCNVSD(&c, 3, 0, 0); // DR6
    EXPECT_EQ(getDouble(6), double(0.1f));
    setDouble(8, 0.1);
    FCNVDS(&c, 0, 4, 0); // DR8
    EXPECT_EQ(c.fpul, w32(0.1f));
    FABS(&c, 8, 0, 0);
    FNEG(&c, 8, 0, 0);
    EXPECT_EQ(getDouble(8), -0.1);
    // A float in an odd register, negated while the FPU is in double mode: only it
    // changes, not the even register beside it.
    c.fr[0] = w32(2.0f);
    c.fr[1] = w32(3.0f);
    FNEG(&c, 1, 0, 0);
    EXPECT_EQ(c.fr[1], w32(-3.0f));
    FABS(&c, 1, 0, 0);
    EXPECT_EQ(c.fr[1], w32(3.0f));
    EXPECT_EQ(c.fr[0], w32(2.0f));
}

TEST_F(FpuTest, MovesOfBothSizesAndBanks) {
    c.fr[3] = 0x11111111u;
    FMOV(&c, 4, 3, 0);
    EXPECT_EQ(c.fr[4], 0x11111111u);

    // Pair moves: the even register is the word at the address, the odd one the
    // word after it; odd register numbers name XD of the other bank.
    write64(&c, kData, 0x400921FB54442D18ull);
    sh4_set_fpscr(c, kFpscrSz);
    r(1) = kData;
    FMOVS_LD(&c, 2, 1, 0);
    EXPECT_EQ(c.fr[2], 0x54442D18u);
    EXPECT_EQ(c.fr[3], 0x400921FBu);
    FMOV(&c, 5, 2, 0); // DR2 -> XD4
    EXPECT_EQ(c.xf[4], 0x54442D18u);
    EXPECT_EQ(c.xf[5], 0x400921FBu);
    r(2) = kData + 0x40;
    FMOVS_PREDEC(&c, 2, 5, 0);
    EXPECT_EQ(r(2), kData + 0x38);
    EXPECT_EQ(read64(&c, kData + 0x38), 0x400921FB54442D18ull);
    FMOVS_POSTINC(&c, 0, 2, 0);
    EXPECT_EQ(r(2), kData + 0x40);
    EXPECT_EQ(c.fr[0], 0x54442D18u);
    r(0) = 0x38;
    r(3) = kData;
    FMOVS_ST_R0(&c, 3, 0, 0);
    FMOVS_LD_R0(&c, 6, 3, 0);
    EXPECT_EQ(c.fr[7], 0x400921FBu);
    r(4) = kData + 4;
    EXPECT_THROW(FMOVS_LD(&c, 2, 4, 0), Sh4Fault); // pairs need 8-byte alignment

    FSCHG(&c, 0, 0, 0);
    EXPECT_EQ(c.fpscr & kFpscrSz, 0u);
    r(2) = kData + 0x40;
    FMOVS_PREDEC(&c, 2, 0, 0);
    EXPECT_EQ(r(2), kData + 0x3C);
    FMOVS_POSTINC(&c, 9, 2, 0);
    EXPECT_EQ(r(2), kData + 0x40);
    EXPECT_EQ(c.fr[9], 0x54442D18u);

    // FRCHG and an FPSCR write that flips FR swap the banks.
    c.fr[0] = 1, c.xf[0] = 2;
    FRCHG(&c, 0, 0, 0);
    EXPECT_EQ(c.fr[0], 2u);
    EXPECT_EQ(c.fpscr & kFpscrFr, kFpscrFr);
    r(1) = 0;
    LDS_FPSCR(&c, 0, 1, 0);
    EXPECT_EQ(c.fr[0], 1u);
    STS_FPSCR(&c, 5, 0, 0);
    EXPECT_EQ(r(5), 0u);

    FLDI1(&c, 10, 0, 0);
    FLDI0(&c, 11, 0, 0);
    EXPECT_EQ(c.fr[10], 0x3F800000u);
    EXPECT_EQ(c.fr[11], 0u);
    FLDS(&c, 0, 10, 0);
    FSTS(&c, 12, 0, 0);
    EXPECT_EQ(c.fr[12], 0x3F800000u);
}

// With FPSCR.SZ set, every memory form moves a pair as two 32-bit words: FR(2n) or
// XF(2n) at the address A, the odd register at A + 4.
TEST_F(FpuTest, PairMemoryFormsPutTheEvenRegisterAtTheAddress) {
    using Row = void (*)(Sh4Context*, uint32_t, uint32_t, uint32_t);
    enum class Address { Plain, PostIncrement, PreDecrement, IndexedByR0 };
    struct Case {
        const char* name;
        Row row;
        bool load;
        Address address;
        uint32_t reg; // the instruction's register field: even DRn, odd XDn-1
    };
    const Case cases[] = {
        {"fmov @r9,dr10", FMOVS_LD, true, Address::Plain, 10},
        {"fmov @r9,xd10", FMOVS_LD, true, Address::Plain, 11},
        {"fmov @r9+,dr10", FMOVS_POSTINC, true, Address::PostIncrement, 10},
        {"fmov @r9+,xd10", FMOVS_POSTINC, true, Address::PostIncrement, 11},
        {"fmov @(r0,r9),dr10", FMOVS_LD_R0, true, Address::IndexedByR0, 10},
        {"fmov @(r0,r9),xd10", FMOVS_LD_R0, true, Address::IndexedByR0, 11},
        {"fmov dr12,@r11", FMOVS_ST, false, Address::Plain, 12},
        {"fmov xd12,@r11", FMOVS_ST, false, Address::Plain, 13},
        {"fmov dr12,@-r11", FMOVS_PREDEC, false, Address::PreDecrement, 12},
        {"fmov xd12,@-r11", FMOVS_PREDEC, false, Address::PreDecrement, 13},
        {"fmov dr12,@(r0,r11)", FMOVS_ST_R0, false, Address::IndexedByR0, 12},
        {"fmov xd12,@(r0,r11)", FMOVS_ST_R0, false, Address::IndexedByR0, 13},
    };
    constexpr uint32_t kAt = kData + 0x80;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        sh4_set_fpscr(c, kFpscrSz);
        for (int i = 0; i < 16; ++i)
            c.fr[i] = c.xf[i] = 0;
        uint32_t* bank = (k.reg & 1u) ? c.xf : c.fr;
        const uint32_t even = k.reg & 14u;
        const uint32_t base = k.address == Address::IndexedByR0    ? kAt - 0x20
                              : k.address == Address::PreDecrement ? kAt + 8
                                                                   : kAt;
        r(0) = 0x20;
        const uint32_t addressReg = k.load ? 9 : 11;
        r(addressReg) = base;
        if (k.load) {
            write32(&c, kAt, 0xD98B001Au);
            write32(&c, kAt + 4, 0xAE3A8272u);
            k.row(&c, k.reg, addressReg, 0);
            EXPECT_EQ(bank[even], 0xD98B001Au);
            EXPECT_EQ(bank[even + 1], 0xAE3A8272u);
        } else {
            write32(&c, kAt, 0), write32(&c, kAt + 4, 0);
            bank[even] = 0x7456595Du;
            bank[even + 1] = 0x0D8AFAB5u;
            k.row(&c, addressReg, k.reg, 0);
            EXPECT_EQ(read32(&c, kAt), 0x7456595Du);
            EXPECT_EQ(read32(&c, kAt + 4), 0x0D8AFAB5u);
        }
        const uint32_t after = k.address == Address::PostIncrement  ? kAt + 8
                               : k.address == Address::PreDecrement ? kAt
                                                                    : base;
        EXPECT_EQ(r(addressReg), after);
    }
}

TEST_F(FpuTest, DenormalsFlushOnlyWithDn) {
    c.fr[1] = 0x00000001u, c.fr[2] = 0;
    FADD(&c, 1, 2, 0);
    EXPECT_EQ(c.fr[1], 0x00000001u);
    sh4_set_fpscr(c, kFpscrDn);
    FADD(&c, 1, 2, 0);
    EXPECT_EQ(c.fr[1], 0u);
    c.fr[1] = w32(1e-30f), c.fr[2] = w32(1e-10f); // the product is denormal
    FMUL(&c, 1, 2, 0);
    EXPECT_EQ(c.fr[1], 0u);
    c.fr[1] = w32(-1e-30f);
    FMUL(&c, 1, 2, 0);
    EXPECT_EQ(c.fr[1], 0x80000000u);
}

TEST_F(FpuTest, NanResultsAreTheSh4DefaultNan) {
    c.fr[1] = 0, c.fr[2] = 0x7F800000u; // 0 * inf
    FMUL(&c, 1, 2, 0);
    EXPECT_EQ(c.fr[1], 0x7FBFFFFFu);
    sh4_set_fpscr(c, kFpscrPr);
    setDouble(2, 0.0);
    setDouble(4, 0.0);
    FDIV(&c, 2, 4, 0);
    EXPECT_EQ((uint64_t(c.fr[2]) << 32) | c.fr[3], 0x7FF7FFFFFFFFFFFFull);
}

TEST_F(FpuTest, RoundToZeroMode) {
    sh4_set_fpscr(c, 1);
    c.fr[1] = w32(1.0f), c.fr[2] = w32(3.0f);
    FDIV(&c, 1, 2, 0);
    EXPECT_EQ(c.fr[1], 0x3EAAAAAAu);
    sh4_set_fpscr(c, 0);
    c.fr[1] = w32(1.0f);
    FDIV(&c, 1, 2, 0);
    EXPECT_EQ(c.fr[1], 0x3EAAAAABu);
    sh4_set_fpscr(c, 1);
    c.fpul = 16777217; // not representable: round to zero gives 2^24
    FLOAT(&c, 3, 0, 0);
    EXPECT_EQ(f32(c.fr[3]), 16777216.0f);
    c.fpul = uint32_t(-16777219);
    FLOAT(&c, 3, 0, 0);
    EXPECT_EQ(f32(c.fr[3]), -16777218.0f);
}

TEST_F(FpuTest, FmacRoundsOnce) {
    const float a = 1.0f + std::ldexp(1.0f, -12);
    c.fr[0] = w32(a), c.fr[1] = w32(a), c.fr[2] = w32(-(1.0f + std::ldexp(1.0f, -11)));
    FMAC(&c, 2, 1, 0);
    EXPECT_EQ(f32(c.fr[2]), std::ldexp(1.0f, -24));
    sh4_set_fpscr(c, kFpscrPr);
    EXPECT_THROW(FMAC(&c, 2, 1, 0), Sh4Fault);
}

TEST_F(FpuTest, VectorRows) {
    for (int i = 0; i < 4; ++i) {
        c.fr[4 + i] = w32(float(1 + i));
        c.fr[8 + i] = w32(float(5 + i));
    }
    FIPR(&c, 1, 2, 0); // FV8 . FV4 -> FR7
    EXPECT_EQ(f32(c.fr[7]), 70.0f);

    // XMTRX: scale by 2, 3, 4, 5 with a translation of 10 in the first row.
    for (int i = 0; i < 16; ++i)
        c.xf[i] = 0;
    c.xf[0] = w32(2.0f), c.xf[5] = w32(3.0f), c.xf[10] = w32(4.0f), c.xf[15] = w32(5.0f);
    c.xf[12] = w32(10.0f);
    for (int i = 0; i < 4; ++i)
        c.fr[12 + i] = w32(1.0f);
    FTRV(&c, 3, 0, 0);
    EXPECT_EQ(f32(c.fr[12]), 12.0f);
    EXPECT_EQ(f32(c.fr[13]), 3.0f);
    EXPECT_EQ(f32(c.fr[14]), 4.0f);
    EXPECT_EQ(f32(c.fr[15]), 5.0f);

    c.fpul = 0x4000; // a quarter turn
    FSCA(&c, 1, 0, 0);
    EXPECT_EQ(f32(c.fr[2]), 1.0f);
    EXPECT_LT(std::fabs(f32(c.fr[3])), 1e-6f);
    c.fpul = 0x18000; // bits above 16 do not count: half a turn
    FSCA(&c, 1, 0, 0);
    EXPECT_LT(std::fabs(f32(c.fr[2])), 1e-6f);
    EXPECT_EQ(f32(c.fr[3]), -1.0f);

    c.fr[6] = w32(4.0f);
    FSRRA(&c, 6, 0, 0);
    EXPECT_EQ(f32(c.fr[6]), 0.5f);

    sh4_set_fpscr(c, kFpscrPr);
    EXPECT_THROW(FIPR(&c, 1, 2, 0), Sh4Fault);
    EXPECT_THROW(FTRV(&c, 3, 0, 0), Sh4Fault);
}

// FIPR: the exact sum of the four products, rounded once in the mode of FPSCR.RM.
// The expected words were worked out with exact rational arithmetic.
TEST_F(FpuTest, InnerProductRoundsTheExactSumOnce) {
    constexpr uint32_t kMax = 0x7F7FFFFFu, kOne = 0x3F800000u;
    struct Case {
        const char* name;
        uint32_t a[4], b[4];
        uint32_t nearest, towardZero;
    };
    const Case cases[] = {
        // The sum is beyond FLT_MAX: infinity to nearest, FLT_MAX toward zero.
        {"2 FLT_MAX", {kMax, kMax, 0, 0}, {kOne, kOne, 0, 0}, 0x7F800000u, kMax},
        {"-2 FLT_MAX",
         {0xFF7FFFFFu, 0xFF7FFFFFu, 0, 0},
         {kOne, kOne, 0, 0},
         0xFF800000u,
         0xFF7FFFFFu},
        // A partial sum overflows, the exact one does not.
        {"FLT_MAX + FLT_MAX - FLT_MAX",
         {kMax, kMax, 0xFF7FFFFFu, 0},
         {kOne, kOne, kOne, 0},
         kMax,
         kMax},
        // 1 + 2^-24 + 2^-24: each half-ulp step alone would round away.
        {"1 + 2 half ulps",
         {kOne, 0x33800000u, 0x33800000u, 0},
         {kOne, kOne, kOne, 0},
         0x3F800001u,
         0x3F800001u},
        {"1 - 2^-60", {kOne, 0x30800000u, 0, 0}, {kOne, 0xB0800000u, 0, 0}, kOne, 0x3F7FFFFFu},
        {"-(1 + 2^-24 + 2^-25)",
         {0xBF800000u, 0xB3800000u, 0xB3000000u, 0},
         {kOne, kOne, kOne, 0},
         0xBF800001u,
         0xBF800000u},
        // 2^100 - 2^100 + 1 - 2^-149: the tiny product still decides toward zero.
        {"wide exponents",
         {0x71800000u, 0xF1800000u, kOne, 0x80000200u},
         {kOne, kOne, kOne, 0x3B000000u},
         kOne,
         0x3F7FFFFFu},
        {"0.1 0.2 0.3 0.4 . 0.5 0.6 0.7 0.8",
         {0x3DCCCCCDu, 0x3E4CCCCDu, 0x3E99999Au, 0x3ECCCCCDu},
         {0x3F000000u, 0x3F19999Au, 0x3F333333u, 0x3F4CCCCDu},
         0x3F333334u,
         0x3F333333u},
        {"mixed signs and scales",
         {0x40490FD0u, 0xC02DF84Du, 0x3FB504D5u, 0x42C80000u},
         {0x3A83126Fu, 0x40F8A3D7u, 0xBEAA7EFAu, 0x34210FB0u},
         0xC1ACB5E3u,
         0xC1ACB5E2u},
        // 2^-100 * 2^-40 is a denormal; a denormal operand times 2^100 is 2^-49.
        {"denormal result", {0x0D800000u, 0, 0, 0}, {0x2B800000u, 0, 0, 0}, 0x200u, 0x200u},
        {"denormal operand", {1u, 0, 0, 0}, {0x71800000u, 0, 0, 0}, 0x27000000u, 0x27000000u},
        // Exact zeros: -0 only when every product is -0.
        {"cancelling", {kOne, 0xBF800000u, 0, 0}, {kOne, kOne, 0, 0}, 0, 0},
        {"negative zeros",
         {0x80000000u, 0x80000000u, 0x80000000u, 0x80000000u},
         {kOne, kOne, kOne, kOne},
         0x80000000u,
         0x80000000u},
        // Infinities and NaNs.
        {"infinity", {0x7F800000u, kOne, 0, 0}, {kOne, kOne, 0, 0}, 0x7F800000u, 0x7F800000u},
        {"infinity times zero", {0x7F800000u, 0, 0, 0}, {0, 0, 0, 0}, 0x7FBFFFFFu, 0x7FBFFFFFu},
        {"opposite infinities",
         {0x7F800000u, 0xFF800000u, 0, 0},
         {kOne, kOne, 0, 0},
         0x7FBFFFFFu,
         0x7FBFFFFFu},
    };
    for (const Case& k : cases) {
        for (const uint32_t rm : {0u, 1u}) {
            SCOPED_TRACE(std::string(k.name) + (rm ? ", toward zero" : ", to nearest"));
            sh4_set_fpscr(c, rm);
            std::memcpy(&c.fr[4], k.a, 16); // FV4
            std::memcpy(&c.fr[8], k.b, 16); // FV8
            FIPR(&c, 2, 1, 0);
            EXPECT_EQ(c.fr[11], rm ? k.towardZero : k.nearest);
            EXPECT_EQ(0, std::memcmp(&c.fr[4], k.a, 16)); // FVm stays
        }
    }

    // DN (set at reset with round to zero, FPSCR 0x00040001) makes denormal operands
    // and results zeros; with FR set the same holds in the other bank.
    sh4_set_fpscr(c, 0x00240001u);
    const uint32_t tiny[4] = {0x0D800000u, 1u, 0, 0}, scale[4] = {0x2B800000u, 0x71800000u, 0, 0};
    std::memcpy(&c.fr[0], tiny, 16);
    std::memcpy(&c.fr[4], scale, 16);
    FIPR(&c, 1, 0, 0);
    EXPECT_EQ(c.fr[7], 0u);
    const uint32_t big[4] = {kMax, kMax, 0x40000000u, 0};
    std::memcpy(&c.fr[0], big, 16);
    FIPR(&c, 1, 0, 0);
    EXPECT_EQ(c.fr[7], kMax);
}

// FTRV: each element of XMTRX * FVn is one rounded inner product of a row (XF0-XF15
// in column order: element (i, j) is XF(i + 4j)).
TEST_F(FpuTest, TransformRoundsEachElementOnce) {
    constexpr uint32_t kMax = 0x7F7FFFFFu, kOne = 0x3F800000u;
    struct Case {
        uint32_t rows[4][4];
        uint32_t v[4];
        uint32_t nearest[4], towardZero[4];
    };
    const Case cases[] = {
        {{{kMax, kMax, 0xFF7FFFFFu, 0},
          {kOne, 0x33800000u, 0x33800000u, 0},
          {kOne, 0xA1800000u, 0, 0},
          {kMax, kMax, 0, 0}},
         {kOne, kOne, kOne, kOne},
         {kMax, 0x3F800001u, kOne, 0x7F800000u},
         {kMax, 0x3F800001u, 0x3F7FFFFFu, kMax}},
        {{{0x3DCCCCCDu, 0x3E4CCCCDu, 0x3E99999Au, 0x3ECCCCCDu},
          {0x40490FD0u, 0xC02DF84Du, 0x3FB504D5u, 0x42C80000u},
          {0xBFC00000u, 0x40100000u, 0x3A83126Fu, 0x40E00000u},
          {0, 0, 0, 0}},
         {0x3F000000u, 0x3F19999Au, 0x3F333333u, 0x3F4CCCCDu},
         {0x3F333334u, 0x42A1DC0Bu, 0x40C66C23u, 0},
         {0x3F333333u, 0x42A1DC0Bu, 0x40C66C22u, 0}},
    };
    for (const Case& k : cases) {
        for (const uint32_t rm : {0u, 1u}) {
            SCOPED_TRACE(rm ? "toward zero" : "to nearest");
            sh4_set_fpscr(c, rm);
            for (int i = 0; i < 4; ++i) {
                for (int j = 0; j < 4; ++j)
                    c.xf[i + 4 * j] = k.rows[i][j];
            }
            std::memcpy(&c.fr[12], k.v, 16);
            FTRV(&c, 3, 0, 0);
            const uint32_t* want = rm ? k.towardZero : k.nearest;
            for (int i = 0; i < 4; ++i)
                EXPECT_EQ(c.fr[12 + i], want[i]) << "element " << i;
        }
    }
}

TEST_F(FpuTest, StatusRegisterMovesThroughMemory) {
    r(1) = kData + 0x10;
    c.fpul = 0x12345678u;
    STSL_FPUL(&c, 1, 0, 0);
    sh4_set_fpscr(c, kFpscrPr | kFpscrDn);
    STSL_FPSCR(&c, 1, 0, 0);
    EXPECT_EQ(r(1), kData + 0x8);
    sh4_set_fpscr(c, 0);
    LDSL_FPSCR(&c, 0, 1, 0);
    EXPECT_EQ(c.fpscr, kFpscrPr | kFpscrDn);
    LDSL_FPUL(&c, 0, 1, 0);
    EXPECT_EQ(c.fpul, 0x12345678u);
    EXPECT_EQ(r(1), kData + 0x10);
}

} // namespace
} // namespace vk::test
