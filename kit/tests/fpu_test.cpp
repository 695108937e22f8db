// FPU rows in both precisions and both transfer sizes, and where the SH-4 differs
// from the host's IEEE arithmetic.
#include "kit_test.h"

#include <cmath>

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
}

TEST_F(FpuTest, MovesOfBothSizesAndBanks) {
    c.fr[3] = 0x11111111u;
    FMOV(&c, 4, 3, 0);
    EXPECT_EQ(c.fr[4], 0x11111111u);

    // Pair moves: a 64-bit access is little-endian, its high word in the even
    // register; odd register numbers name XD of the other bank.
    write64(&c, kData, 0x400921FB54442D18ull);
    sh4_set_fpscr(c, kFpscrSz);
    r(1) = kData;
    FMOVS_LD(&c, 2, 1, 0);
    EXPECT_EQ(c.fr[2], 0x400921FBu);
    EXPECT_EQ(c.fr[3], 0x54442D18u);
    FMOV(&c, 5, 2, 0); // DR2 -> XD4
    EXPECT_EQ(c.xf[4], 0x400921FBu);
    EXPECT_EQ(c.xf[5], 0x54442D18u);
    r(2) = kData + 0x40;
    FMOVS_PREDEC(&c, 2, 5, 0);
    EXPECT_EQ(r(2), kData + 0x38);
    EXPECT_EQ(read64(&c, kData + 0x38), 0x400921FB54442D18ull);
    FMOVS_POSTINC(&c, 0, 2, 0);
    EXPECT_EQ(r(2), kData + 0x40);
    EXPECT_EQ(c.fr[0], 0x400921FBu);
    r(0) = 0x38;
    r(3) = kData;
    FMOVS_ST_R0(&c, 3, 0, 0);
    FMOVS_LD_R0(&c, 6, 3, 0);
    EXPECT_EQ(c.fr[7], 0x54442D18u);
    r(4) = kData + 4;
    EXPECT_THROW(FMOVS_LD(&c, 2, 4, 0), Sh4Fault); // pairs need 8-byte alignment

    FSCHG(&c, 0, 0, 0);
    EXPECT_EQ(c.fpscr & kFpscrSz, 0u);
    r(2) = kData + 0x40;
    FMOVS_PREDEC(&c, 2, 0, 0);
    EXPECT_EQ(r(2), kData + 0x3C);
    FMOVS_POSTINC(&c, 9, 2, 0);
    EXPECT_EQ(r(2), kData + 0x40);
    EXPECT_EQ(c.fr[9], 0x400921FBu);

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
