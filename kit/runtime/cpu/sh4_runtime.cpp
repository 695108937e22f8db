/*
 * Holds the process-wide state that generated SH-4 code calls back into: the sorted function table
 * with a 1024-line cache in front of it, the sorted reentry list, and the machine whose VBlank
 * clock sh4_event advances. sh4_set_function_table must run before any dispatch, and it empties
 * the cache so pointers from an earlier table are not returned. Calls and non-local transfers
 * cooperate through c->redirect and c->pc: sh4_transfer sets both, and sh4_after_call decides
 * whether a returning frame resumes or keeps unwinding. Every fault helper ends in sh4_fault,
 * which throws Sh4Fault.
 */
#include "cpu/sh4_runtime.h"

#include "cpu/sh4_machine.h"
#include "cpu/sh4_ops.h"
#include "mods/mod_api.h"

#include <algorithm>
#include <cfenv>
#include <cstdio>
#include <cstdlib>
#include <utility>
#include <vector>

namespace vk {
namespace {

const Sh4FuncEntry* g_table = nullptr;
size_t g_rows = 0;
std::vector<uint32_t> g_reentry;

// Direct-mapped cache in front of the binary search: function pointers and callbacks
// reach the same few entries again and again.
struct CacheLine {
    // All-ones marks an empty line, and sh4_forget_dispatch_cache puts it back in every line.
    uint32_t phys = 0xFFFFFFFFu;
    Sh4Func function = nullptr;
};
CacheLine g_cache[1024];

std::string hex(uint32_t v) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%08X", v);
    return buf;
}

// The binary search accepts only an exact match, so an address inside a function yields nullptr. A
// mod slot registered for that address takes precedence over the generated function.
Sh4Func lookup(uint32_t phys) {
    const Sh4FuncEntry* end = g_table + g_rows;
    const Sh4FuncEntry* it = std::lower_bound(
        g_table, end, phys, [](const Sh4FuncEntry& e, uint32_t p) { return e.address < p; });
    if (it == end || it->address != phys)
        return nullptr;
    if (Sh4Func* slot = mods::find_slot(phys))
        return *slot;
    return it->function;
}

} // namespace

Machine g_machine;

void sh4_set_function_table(const Sh4FuncEntry* table, size_t rows) {
    g_table = table;
    g_rows = rows;
    sh4_forget_dispatch_cache();
}

void sh4_set_reentry_points(const uint32_t* points, size_t count) {
    g_reentry.assign(points, points + count);
    std::sort(g_reentry.begin(), g_reentry.end());
}

bool sh4_is_reentry_point(uint32_t address) {
    return std::binary_search(g_reentry.begin(), g_reentry.end(), address);
}

void sh4_forget_dispatch_cache() {
    for (CacheLine& line : g_cache)
        line = CacheLine{};
}

Sh4Func sh4_find_function(uint32_t target) {
    if (target >= 0xE0000000u)
        return nullptr;
    const uint32_t phys = sh4_phys(target);
    CacheLine& line = g_cache[(phys >> 1) & 1023u];
    if (line.phys == phys)
        return line.function;
    Sh4Func f = lookup(phys);
    if (f)
        line = CacheLine{phys, f};
    return f;
}

void sh4_dispatch(Sh4Context* c, uint32_t from, uint32_t target) {
    Sh4Func f = sh4_find_function(target);
    // sh4_fault throws, so a null f is never called.
    if (VK_UNLIKELY(!f))
        sh4_fault(c, "desvio de " + hex(from) + " para " + hex(target) +
                         ", que nao e o inicio de nenhuma funcao conhecida");
    f(c);
}

bool sh4_after_call(Sh4Context* c, uint32_t ret) {
    // A callee that came back elsewhere (it changed PR) starts a transfer there.
    if (c->redirect == 0)
        c->redirect = c->pc;
    // Comparing physical addresses lets a return through another mirror of the same code count as
    // a normal return.
    if (sh4_phys(c->redirect) == sh4_phys(ret)) {
        c->redirect = 0;
        c->pc = ret;
        return true;
    }
    // kPcUnwinding makes each generated frame return in turn until one can continue at
    // c->redirect.
    c->pc = kPcUnwinding;
    return false;
}

void sh4_transfer(Sh4Context* c, uint32_t target) {
    c->redirect = target;
    c->pc = kPcUnwinding;
}

void sh4_fault(Sh4Context* c, const std::string& what) {
    // The message ends with the entry of the last function started, which locates the failure when
    // the faulting address alone is not enough.
    throw Sh4Fault(what + " (ultima funcao iniciada: " + hex(c->lastFunction) + ")");
}

void sh4_unreachable(Sh4Context* c, uint32_t address) {
    sh4_fault(c, "a execucao chegou a " + hex(address) + ", fora do codigo traduzido");
}

void sh4_illegal(Sh4Context* c, uint32_t address, uint32_t word) {
    char buf[80];
    std::snprintf(buf, sizeof buf, "instrucao ilegal 0x%04X em 0x%08X", word & 0xFFFFu, address);
    sh4_fault(c, buf);
}

void sh4_bad_target(Sh4Context* c, uint32_t from, uint32_t target, uint32_t expected) {
    sh4_fault(c, "o desvio em " + hex(from) + " foi para " + hex(target) +
                     ", mas a analise previu " + hex(expected));
}

void sh4_stack_exhausted(Sh4Context* c, uint32_t entry) {
    sh4_fault(c, "chamadas aninhadas demais (pilha do host esgotada) ao entrar em " + hex(entry));
}

void sh4_not_the_cpu() {
    std::fprintf(stderr, "Varnok: codigo gerado chamado com um contexto que nao e g_cpu\n");
    std::abort();
}

void sh4_check_code(Sh4Context* c, const uint32_t* pcs, const uint16_t* words, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        // Compares each translated halfword with memory as it is now, so code overwritten after
        // translation faults instead of running stale host code; the first mismatch stops the
        // check.
        const uint32_t now = read16(c, pcs[i]);
        if (now != words[i]) {
            char buf[120];
            std::snprintf(
                buf, sizeof buf,
                "o codigo em 0x%08X nao e o traduzido (0x%04X na memoria, 0x%04X traduzido)",
                pcs[i], now, words[i]);
            sh4_fault(c, buf);
        }
    }
}

uint32_t sh4_get_sr(const Sh4Context& c) {
    // T, S, Q and M live in separate fields and are packed back into bits 0, 1, 8 and 9 here.
    return c.sr | (c.m << 9) | (c.q << 8) | (c.s << 1) | c.t;
}

void sh4_set_sr(Sh4Context& c, uint32_t value) {
    value &= kSrWritable;
    // Bank 1 is in use only in privileged mode: with MD clear, RB selects nothing.
    const auto bank1 = [](uint32_t sr) { return (sr & (kSrMd | kSrRb)) == (kSrMd | kSrRb); };
    // Registers 0-7 are swapped only when the active bank actually changes, so rewriting SR with
    // the same MD and RB leaves them alone.
    if (bank1(value) != bank1(c.sr)) {
        for (int i = 0; i < 8; ++i)
            std::swap(c.r[i], c.rbank[i]);
    }
    c.t = value & 1u;
    c.s = (value >> 1) & 1u;
    c.q = (value >> 8) & 1u;
    c.m = (value >> 9) & 1u;
    // The four unpacked bits are cleared from c.sr so each is kept in one place only; sh4_get_sr
    // joins them again.
    c.sr = value & ~0x00000303u;
}

void sh4_swap_float_banks(Sh4Context& c) {
    for (int i = 0; i < 16; ++i)
        std::swap(c.fr[i], c.xf[i]);
}

void sh4_event(Sh4Context* c) {
    Machine& mc = g_machine;
    // A loop, not a single check, because cycles may have passed several periods: each VBlank is
    // counted and hooked in order. The limit is tested before the hook, so the hook never sees the
    // VBlank that reaches it.
    while (c->cycles >= mc.nextVblank) {
        ++mc.vblanks;
        mc.nextVblank += mc.vblankPeriod;
        if (mc.vblankLimit != 0 && mc.vblanks >= mc.vblankLimit)
            throw VblankLimitReached{mc.vblanks};
        if (mc.vblankHook)
            mc.vblankHook(mc.vblanks);
    }
    // sh4_poll compares cycles against this deadline, so generated code calls back in only at the
    // next VBlank.
    c->deadline = mc.nextVblank;
}

void sh4_wait(Sh4Context* c) {
    // Moving cycles forward guarantees that the following sh4_event handles at least one VBlank.
    if (c->cycles < g_machine.nextVblank)
        c->cycles = g_machine.nextVblank;
    sh4_event(c);
}

void sh4_trapa(Sh4Context* c, uint32_t imm) {
    char buf[120];
    std::snprintf(buf, sizeof buf,
                  "trapa #0x%02X em 0x%08X: o runtime nao entrega excecoes ao programa",
                  imm & 0xFFu, c->pc);
    sh4_fault(c, buf);
}

void sh4_pref(Sh4Context* c, uint32_t address) {
    Machine& mc = g_machine;
    // Bit 5 picks one of two store queues; the destination takes address bits 5-25 plus QACR bits
    // 2-4 moved to bits 26-28. Example: address 0xE0000020 with qacr[1] = 0x10 writes the 32 bytes
    // of queue 1 to 0x10000020.
    const uint32_t q = (address >> 5) & 1u;
    const uint32_t target = (address & 0x03FFFFE0u) | ((mc.qacr[q] & 0x1Cu) << 24);
    for (uint32_t i = 0; i < 8; ++i)
        write32(c, target + 4 * i, mc.storeQueue[q][i]);
}

void sh4_branch_as_op(Sh4Context* c, const char* name) {
    sh4_fault(c, std::string("a linha de desvio ") + name + " foi chamada como operacao");
}

void sh4_fpu_reserved(Sh4Context* c, const char* name) {
    sh4_fault(c, std::string(name) + " com FPSCR.PR " + ((c->fpscr & kFpscrPr) ? "1" : "0") +
                     ": forma reservada da FPU");
}

// Round-to-zero arithmetic. The operands pass through volatile objects so that the
// compiler cannot move the operation outside the window in which the host rounds
// toward zero.
namespace fpu {
namespace {

struct RoundTowardZero {
    // Captured before switching, so the destructor restores whatever mode was in force, even when
    // the operation throws.
    int old = std::fegetround();
    RoundTowardZero() { std::fesetround(FE_TOWARDZERO); }
    ~RoundTowardZero() { std::fesetround(old); }
};

template <class T>
T round_toward_zero(Op op, T a, T b, T acc) {
    volatile T va = a, vb = b, vacc = acc, result = 0;
    {
        RoundTowardZero rz;
        // The result is stored inside the scope and read only after the destructor restored the
        // mode. Mac goes through fma, so multiply and add round once.
        result = op == Op::Mac ? T(std::fma(T(va), T(vb), T(vacc))) : plain(op, T(va), T(vb));
    }
    return result;
}

} // namespace

void binary_slow(Sh4Context* c, Op op, uint32_t n, uint32_t m) {
    // FPSCR.PR selects the double-precision path; otherwise the single-precision registers are
    // read and written.
    if (c->fpscr & kFpscrPr)
        set_dr(c, n, out64(c, arith64(c, op, dr(c, n), dr(c, m))));
    else
        c->fr[n] = out32(c, arith32(c, op, in32(c, c->fr[n]), in32(c, c->fr[m])));
}

float rz32(Op op, float a, float b, float acc) {
    return round_toward_zero(op, a, b, acc);
}

double rz64(Op op, double a, double b) {
    return round_toward_zero(op, a, b, 0.0);
}

float rz_from_int(int32_t v) {
    volatile int32_t vv = v;
    volatile float result = 0.0f;
    {
        RoundTowardZero rz;
        // Integers needing more than 24 bits of mantissa are truncated toward zero here rather
        // than rounded to nearest.
        result = static_cast<float>(vv);
    }
    return result;
}

float rz_narrow(double d) {
    volatile double vd = d;
    volatile float result = 0.0f;
    {
        RoundTowardZero rz;
        // Narrowing a double likewise truncates toward zero instead of rounding to nearest.
        result = static_cast<float>(vd);
    }
    return result;
}

} // namespace fpu
} // namespace vk
