// The control-flow machinery of sh4_gen.h, on small functions written in the shapes
// the recompiler emits: calls and returns, dispatch through every mirror, non-local
// transfers to re-entry points, faults with their SH-4 addresses, time, mods.
#include "kit_test.h"

#include "mods/mod_api.h"

#include <string>
#include <vector>

namespace vk::test {
namespace {

// Markers pushed by the functions under test in the order they ran; SetUp clears it.
std::vector<uint32_t> g_trace;

// f_8C001000: r0 = r4 + 1; rts.
void f_8C001000(Sh4Context* c) {
    VK_FN_ENTER(0x8C001000u);
    VK_CYCLES(2);
    {
        const uint32_t tgt = c->pr;
        vk::op::ADD_IMM(c, 4, 0, 1);
        vk::op::MOV(c, 0, 4, 0);
        VK_RET(0x8C001000u, tgt);
    }
}

// f_8C002000: calls f_8C001000 twice (bsr), then returns r0.
void f_8C002000(Sh4Context* c) {
    VK_FN_ENTER(0x8C002000u);
    // PR is pushed on the guest stack around both calls and popped before the return, which is why
    // r15 ends where it started.
    vk::op::STSL_PR(c, 15, 0, 0);
    c->pr = 0x8C002008u;
    VK_CALL(f_8C001000(c), 0x8C002008u);
    vk::op::MOV(c, 4, 0, 0);
    c->pr = 0x8C002010u;
    // The second call goes through dispatch at the 0xAC001000 mirror instead of a direct call.
    VK_CALL(::vk::sh4_dispatch(c, 0x8C00200Cu, 0xAC001000u), 0x8C002010u);
    vk::op::LDSL_PR(c, 0, 15, 0);
    {
        const uint32_t tgt = c->pr;
        VK_RET(0x8C002014u, tgt);
    }
}

// A setjmp/longjmp pair: f_8C003000 "saves" by recording r15 and PR, f_8C003100
// resumes the saved point with r0 = 1 (its RTS goes through VK_LONGJMP_RET).
uint32_t g_savedPr = 0;
void f_8C003000(Sh4Context* c) {
    VK_FN_ENTER(0x8C003000u);
    g_savedPr = c->pr;
    c->r[0] = 0;
    VK_RET(0x8C003002u, c->pr);
}
void f_8C003100(Sh4Context* c) {
    VK_FN_ENTER(0x8C003100u);
    c->r[0] = 1;
    VK_LONGJMP_RET(0x8C003102u, g_savedPr);
}
// A frame between the one that saved and the one that resumes.
void f_8C003200(Sh4Context* c) {
    VK_FN_ENTER(0x8C003200u);
    g_trace.push_back(0x3200);
    c->pr = 0x8C003208u;
    VK_CALL(f_8C003100(c), 0x8C003208u);
    g_trace.push_back(0xBAD); // never: the transfer unwinds this frame
    VK_RET(0x8C00320Au, c->pr);
}
// The function that calls setjmp: re-entry point 0x8C003308 after the call.
void f_8C003300(Sh4Context* c) {
    VK_FN_ENTER(0x8C003300u);
    c->pr = 0x8C003308u;
    // Reentrant, so a later longjmp to 0x8C003308 can land back in this frame through vk_reenter_.
    VK_CALL_REENTRANT(f_8C003000(c), 0x8C003308u);
L_8C003308:;
    g_trace.push_back(0x3300 + c->r[0]);
    if (c->r[0] == 0) {
        c->pr = 0x8C003310u;
        VK_CALL_REENTRANT(f_8C003200(c), 0x8C003310u);
    }
    VK_RET(0x8C003312u, 0x8C00FFF0u);
    return;
vk_reenter_:;
    // A redirect to this frame's own re-entry point is cleared and resumed at its label; any other
    // redirect returns so a frame further up can take it.
    switch (c->redirect) {
    case 0x8C003308u:
        c->redirect = 0;
        goto L_8C003308;
    default:
        return;
    }
}

// Returns to an address that is not its caller's: a frame further up expects it.
void f_8C004000(Sh4Context* c) {
    VK_FN_ENTER(0x8C004000u);
    // 0x8C004108 is what f_8C004100 expects after calling f_8C004050, so f_8C004050's frame is
    // passed over.
    VK_RET(0x8C004000u, 0x8C004108u);
}
void f_8C004050(Sh4Context* c) {
    VK_FN_ENTER(0x8C004050u);
    VK_CALL(f_8C004000(c), 0x8C004058u);
    g_trace.push_back(0xBAD);
    VK_RET(0x8C004060u, c->pr);
}
void f_8C004100(Sh4Context* c) {
    VK_FN_ENTER(0x8C004100u);
    VK_CALL(f_8C004050(c), 0x8C004108u);
    g_trace.push_back(0x4108);
    VK_RET(0x8C004110u, 0x8C00FFF0u);
}

// Calls itself (bsr) while r1 is not zero: the host stack grows with each call.
void f_8C005000(Sh4Context* c) {
    VK_FN_ENTER(0x8C005000u);
    VK_CYCLES(1);
    if (c->r[1] != 0) {
        c->pr = 0x8C005004u;
        VK_CALL(f_8C005000(c), 0x8C005004u);
    }
    VK_RET(0x8C005006u, c->pr);
}

void f_8C006000(Sh4Context* c) {
    VK_FN_ENTER(0x8C006000u);
    {
        const uint32_t tgt = c->r[1];
        // Faults unless the indirect target is the expected function; another mirror of the same
        // entry is accepted.
        VK_EXPECT_TARGET(0x8C006000u, tgt, 0x8C001000u);
        f_8C001000(c);
        return;
    }
}

// Entries use 0x0C... addresses; the dispatch test expects the 0x0C, 0x2C, 0x8C, 0xAC and 0xCC
// mirrors to find them.
const Sh4FuncEntry kTable[] = {
    {0x0C001000u, &f_8C001000}, {0x0C002000u, &f_8C002000}, {0x0C003000u, &f_8C003000},
    {0x0C003100u, &f_8C003100}, {0x0C003200u, &f_8C003200}, {0x0C003300u, &f_8C003300},
    {0x0C004000u, &f_8C004000}, {0x0C004050u, &f_8C004050}, {0x0C004100u, &f_8C004100},
    {0x0C005000u, &f_8C005000}, {0x0C006000u, &f_8C006000},
};
// SetUp passes a count of 1, so only 0x8C003308 is registered.
const uint32_t kReentry[] = {0x8C003308u, 0};

class ControlTest : public KitTest {
  protected:
    void SetUp() override {
        KitTest::SetUp();
        sh4_set_function_table(kTable, sizeof kTable / sizeof kTable[0]);
        sh4_set_reentry_points(kReentry, 1);
        // Empties the slot table so no slots from an earlier test remain.
        mods::set_slots(nullptr, 0);
        g_trace.clear();
        c.r[15] = kData + 0x1000;
    }

    // Runs f and returns its fault message, or "(sem falha)" when it ends without an Sh4Fault.
    std::string faultOf(void (*f)(Sh4Context*)) {
        try {
            f(&c);
        } catch (const Sh4Fault& e) {
            return e.what();
        }
        return "(sem falha)";
    }
};

TEST_F(ControlTest, CallsReturnThroughTheExpectedAddress) {
    c.r[4] = 40;
    c.pr = 0x8C000100u;
    // With r4 = 40, the first call gives r0 = 41, which is copied to r4, and the second call gives
    // 42. The final return leaves pc at the PR given, 0x8C000100.
    f_8C002000(&c);
    EXPECT_EQ(c.r[0], 42u);
    EXPECT_EQ(c.pc, 0x8C000100u);
    EXPECT_EQ(c.redirect, 0u);
    EXPECT_EQ(c.r[15], kData + 0x1000);
}

TEST_F(ControlTest, DispatchFindsFunctionsThroughEveryMirror) {
    for (uint32_t mirror : {0x0C001000u, 0x2C001000u, 0x8C001000u, 0xAC001000u, 0xCC001000u})
        EXPECT_EQ(sh4_find_function(mirror), &f_8C001000) << std::hex << mirror;
    // A mirror outside the listed ones and an address inside a function both find nothing, and
    // dispatching to the latter faults naming both addresses.
    EXPECT_EQ(sh4_find_function(0xEC001000u), nullptr);
    EXPECT_EQ(sh4_find_function(0x8C001002u), nullptr);
    try {
        sh4_dispatch(&c, 0x8C000010u, 0x8C001002u);
        FAIL();
    } catch (const Sh4Fault& e) {
        EXPECT_NE(std::string(e.what()).find("desvio de 0x8C000010 para 0x8C001002"),
                  std::string::npos)
            << e.what();
    }
}

TEST_F(ControlTest, LongjmpUnwindsToTheReentryPoint) {
    f_8C003300(&c);
    // The first pass, with r0 = 0, pushes 0x3300 and calls f_8C003200. f_8C003100 then sets r0 = 1
    // and returns to the saved PR 0x8C003308, unwinding f_8C003200 before its 0xBAD. The resumed
    // label pushes 0x3301 and skips the branch.
    EXPECT_EQ(g_trace, (std::vector<uint32_t>{0x3300, 0x3200, 0x3301}));
    EXPECT_EQ(c.redirect, 0u);
    EXPECT_EQ(c.pc, 0x8C00FFF0u);
    EXPECT_TRUE(sh4_is_reentry_point(0x8C003308u));
}

TEST_F(ControlTest, AReturnElsewhereContinuesInTheFrameThatExpectsIt) {
    f_8C004100(&c);
    // Only 0x4108: f_8C004050 does not continue after its call.
    EXPECT_EQ(g_trace, (std::vector<uint32_t>{0x4108}));
    EXPECT_EQ(c.redirect, 0u);
}

TEST_F(ControlTest, RunawayRecursionStopsWithTheAddress) {
    c.r[1] = 1;
    char here = 0;
    // The guard is put 256 KiB below this frame, so the endless recursion (r1 stays 1) faults
    // quickly.
    c.stackLimit = reinterpret_cast<uintptr_t>(&here) - (256u << 10);
    const std::string what = faultOf(f_8C005000);
    EXPECT_NE(what.find("chamadas aninhadas demais"), std::string::npos) << what;
    EXPECT_NE(what.find("0x8C005000"), std::string::npos) << what;
}

TEST_F(ControlTest, FaultsNameTheirAddresses) {
    c.r[1] = 0x8C001004u;
    std::string what = faultOf(f_8C006000);
    // 0x8C001004 lies inside f_8C001000, not at its entry, so the target check fails.
    EXPECT_NE(what.find("o desvio em 0x8C006000 foi para 0x8C001004"), std::string::npos) << what;
    c.r[1] = 0xAC001000u; // the same function through another mirror is fine
    EXPECT_EQ(faultOf(f_8C006000), "(sem falha)");

    what = faultOf([](Sh4Context* c) { sh4_unreachable(c, 0x8C0ABCDEu); });
    EXPECT_NE(what.find("0x8C0ABCDE"), std::string::npos) << what;
    what = faultOf([](Sh4Context* c) { sh4_illegal(c, 0x8C010010u, 0xFFFD); });
    EXPECT_NE(what.find("instrucao ilegal 0xFFFD em 0x8C010010"), std::string::npos) << what;
}

TEST_F(ControlTest, CodeGuardComparesTheTranslatedWords) {
    write16(&c, 0x8C000200u, 0x0009);
    write16(&c, 0x8C000202u, 0x000B);
    const uint32_t pcs[] = {0x8C000200u, 0x8C000202u};
    const uint16_t words[] = {0x0009, 0x000B};
    EXPECT_NO_THROW(sh4_check_code(&c, pcs, words, 2));
    // One guarded word changed in RAM to differ from the translated one makes the check throw.
    write16(&c, 0x8C000202u, 0x0008);
    EXPECT_THROW(sh4_check_code(&c, pcs, words, 2), Sh4Fault);
}

TEST_F(ControlTest, VblanksComeFromCyclesAndWaits) {
    Sh4Context* c = &this->c; // the macros work on the generated code's pointer
    VK_CYCLES(g_machine.vblankPeriod - 1);
    VK_POLL(0);
    EXPECT_EQ(g_machine.vblanks, 0u);
    // The VBlank comes once a full period of cycles is counted, not one cycle before.
    VK_CYCLES(1);
    VK_POLL(0);
    EXPECT_EQ(g_machine.vblanks, 1u);
    // A wait jumps to the next VBlank, so the cycles reach exactly two periods.
    VK_WAIT(0, 0);
    EXPECT_EQ(g_machine.vblanks, 2u);
    EXPECT_EQ(c->cycles, 2 * g_machine.vblankPeriod);
    g_machine.vblankLimit = 3;
    // With the limit at 3, the wait that would bring the third VBlank throws.
    EXPECT_THROW(VK_WAIT(0, 0), VblankLimitReached);
}

Sh4Func g_slot_8C001000 = &f_8C001000;
void replacement(Sh4Context* c) {
    g_trace.push_back(0x11);
    mods::call_original(0x8C001000u, c);
    c->r[0] += 100;
}
const mods::Slot kSlots[] = {{0x8C001000u, &g_slot_8C001000, &f_8C001000}};

TEST_F(ControlTest, ModsReplaceThroughSlotsAndDispatch) {
    mods::set_slots(kSlots, 1);
    // Replacing through the 0xAC001000 mirror still finds the slot stored at 0x8C001000.
    mods::replace(0xAC001000u, replacement);
    EXPECT_EQ(g_slot_8C001000, &replacement);
    c.r[4] = 1;
    sh4_dispatch(&c, 0, 0x8C001000u);
    // With r4 = 1, the original gives r0 = 2 and the replacement adds 100.
    EXPECT_EQ(c.r[0], 102u);
    EXPECT_EQ(g_trace, (std::vector<uint32_t>{0x11}));
    // An address with no slot is refused with runtime_error.
    EXPECT_THROW(mods::replace(0x8C002000u, replacement), std::runtime_error);
    // The slot is a global, so it is put back for the tests that follow.
    g_slot_8C001000 = &f_8C001000;
}

} // namespace
} // namespace vk::test
