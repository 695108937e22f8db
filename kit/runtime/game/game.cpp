/*
 * Parses the command line, then prints the version, checks the data folder or plays. Playing
 * copies the boot executable into guest RAM, runs the mods and an optional test hold, and sets the
 * CPU context and the machine's VBlank limit and clock. It then runs the program from its boot
 * entry on a large-stack thread. That thread records how the program ended in a Run, and report
 * turns the Run into the exit code.
 */
#include "game/game.h"

#include "cpu/sh4_gen.h"
#include "cpu/sh4_machine.h"
#include "game/boot.h"
#include "game/console_stop.h"
#include "game/large_stack.h"
#include "game/pacing.h"
#include "game/test_hold.h"
#include "game/test_misbehave.h"
#include "game/verify_data.h"
#include "mods/mod_api.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <exception>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace vk {
namespace {

// 512 MiB (536,870,912 bytes) of host stack for the game thread, since guest calls nest on the
// host stack; run_program places its guard kStackReserve above the low end.
constexpr size_t kStackBytes = size_t(512) << 20;
// Room the runtime keeps below the guard for fault reporting and unwinding.
constexpr size_t kStackReserve = size_t(8) << 20;
// Where the console's boot code leaves the stack pointer: the top of main RAM.
constexpr uint32_t kInitialStack = 0x8D000000u;

// What the command line asked for; rtcGiven tells an explicit --rtc 0 apart from no --rtc at all.
struct Options {
    bool version = false;
    bool verifyData = false;
    bool headless = false;
    uint32_t vblanks = 0;
    bool rtcGiven = false;
    uint32_t rtc = 0;
    std::filesystem::path data = "data";
};

void usage(std::FILE* to) {
    std::fputs("uso: Varnok [--data PASTA] [--version | --verify-data | [--headless] [--vblanks N] "
               "[--rtc T]]\n",
               to);
}

// Accepts only a whole decimal number that fits 32 bits: "60" passes, while "", "60x" (p stops
// before end), "-1" and "4294967296" (out of range) fail.
bool parse_u32(const char* text, uint32_t& out) {
    const char* end = text + std::strlen(text);
    auto [p, ec] = std::from_chars(text, end, out);
    return ec == std::errc() && p == end && p != text;
}

// 0 when parsed, else the exit code.
int parse(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Takes the next argument and moves i past it, so the loop does not read the value as an
        // option; it reports a missing value itself.
        auto value = [&](const char* name) -> const char* {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "Varnok: %s precisa de um valor\n", name);
                return nullptr;
            }
            return argv[++i];
        };
        if (a == "--version") {
            o.version = true;
        } else if (a == "--verify-data") {
            o.verifyData = true;
        } else if (a == "--headless") {
            o.headless = true;
        } else if (a == "--vblanks" || a == "--rtc") {
            const char* v = value(a.c_str());
            uint32_t n = 0;
            if (!v || !parse_u32(v, n)) {
                // A missing value was already reported inside value, so only a bad number is
                // printed here.
                if (v)
                    std::fprintf(stderr, "Varnok: valor invalido para %s: %s\n", a.c_str(), v);
                return 2;
            }
            if (a == "--vblanks") {
                o.vblanks = n;
            } else {
                o.rtc = n;
                o.rtcGiven = true;
            }
        } else if (a == "--data") {
            const char* v = value("--data");
            if (!v)
                return 2;
            // The bytes are read as UTF-8 through u8string, so a non-ASCII folder name means the
            // same on every host.
            o.data = std::filesystem::path(std::u8string(v, v + std::strlen(v)));
        } else if (a == "--help" || a == "-h") {
            usage(stdout);
            return -1;
        } else {
            std::fprintf(stderr, "Varnok: opcao desconhecida: %s\n", a.c_str());
            usage(stderr);
            return 2;
        }
    }
    return 0;
}

std::string hex(uint32_t v) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%08X", v);
    return buf;
}

std::string utf8(const std::filesystem::path& p) {
    const std::u8string u = p.u8string();
    return std::string(u.begin(), u.end());
}

// Copies the boot executable into RAM at its load address; empty or the problem.
std::string load_boot(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return "nao foi possivel abrir " + utf8(file);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const uint32_t phys = sh4_phys(kBootBase);
    // Addresses at or above 0xE0000000 are refused before the physical range is looked at.
    if (kBootBase >= 0xE0000000u || phys < kRamPhysical || phys >= kRamPhysical + kRamSize)
        return "endereco de carga " + hex(kBootBase) + " fora da RAM";
    // Kept in 64 bits so that offset plus a large file size cannot wrap round and slip past the
    // check.
    const uint64_t offset = phys - kRamPhysical;
    if (offset + bytes.size() > kRamSize)
        return "o executavel (" + std::to_string(bytes.size()) +
               " bytes) nao cabe na RAM a partir de " + hex(kBootBase);
    std::memcpy(g_ram + offset, bytes.data(), bytes.size());
    return {};
}

enum class Outcome { Exited, LimitReached, Stopped, Fault };

// Passed into the game thread and read back after it ends. outcome starts as Fault, so the fault
// handlers only fill message. vblanks is set for the limit and stop endings.
struct Run {
    Sh4Context* context;
    Outcome outcome = Outcome::Fault;
    uint32_t vblanks = 0;
    std::string message;
};

// Runs on the large-stack thread. The guard sits kStackReserve above the stack's low end, so
// nesting too deep faults while room is left to report it. Each dispatch starts with caller 0. A
// dispatch that comes back with redirect set is started again at that address. A plain return from
// the entry faults, and only the caught exceptions leave the loop.
void run_program(void* arg, uintptr_t stackLow) {
    Run& run = *static_cast<Run*>(arg);
    Sh4Context& c = *run.context;
    c.stackLimit = stackLow + kStackReserve;
    try {
        uint32_t target = kBootEntry;
        for (;;) {
            sh4_dispatch(&c, 0, target);
            if (c.redirect == 0)
                sh4_fault(&c, "o programa retornou do ponto de entrada (para " + hex(c.pc) + ")");
            // A transfer that no frame could take: start afresh at its target.
            target = c.redirect;
            c.redirect = 0;
        }
    } catch (const ProgramExit&) {
        run.outcome = Outcome::Exited;
    } catch (const VblankLimitReached& limit) {
        run.outcome = Outcome::LimitReached;
        run.vblanks = limit.vblanks;
    } catch (const StopRequested& stop) {
        run.outcome = Outcome::Stopped;
        run.vblanks = stop.vblanks;
    } catch (const Sh4Fault& fault) {
        run.message = fault.what();
    } catch (const std::exception& e) {
        run.message = e.what();
    }
}

// Flushes the program's output first so the status line follows it. BootNoOk hides the ok line,
// and BootOkExit1 turns the limit ending into exit code 1.
int report(const Run& run, const Sh4Context& context, Misbehaviour odd) {
    flush_output();
    switch (run.outcome) {
    case Outcome::Exited:
        return 0;
    case Outcome::LimitReached:
        if (odd != Misbehaviour::BootNoOk) {
            std::printf("ok: limite de VBlanks atingido (%u VBlanks, %llu ciclos)\n", run.vblanks,
                        static_cast<unsigned long long>(context.cycles));
        }
        std::fflush(stdout);
        return odd == Misbehaviour::BootOkExit1 ? 1 : 0;
    case Outcome::Stopped:
        std::printf("encerrado a pedido do jogador (%u VBlanks)\n", run.vblanks);
        std::fflush(stdout);
        return 0;
    case Outcome::Fault:
        break;
    }
    std::fprintf(stderr, "Varnok: falha do programa SH-4: %s\n", run.message.c_str());
    return 1;
}

int play(const Options& o) {
    const std::string problem = load_boot(o.data / "disc" / "1ST_READ.BIN");
    if (!problem.empty()) {
        std::fprintf(stderr, "Varnok: %s\n", problem.c_str());
        return 1;
    }
    try {
        // The generated function table is registered before the mods run, since mods find and
        // replace functions in it; a throw from either ends the run with 1.
        vkg::register_functions();
        mods::run_registered();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "Varnok: %s\n", e.what());
        return 1;
    }

    // Only a headless run with the variable set and non-empty holds, after loading and mods, so
    // the program is ready when the marker is released.
    if (const char* marker = std::getenv(kHoldVariable); o.headless && marker && *marker) {
        const std::string held = hold_while_marked(
            std::filesystem::path(std::u8string(marker, marker + std::strlen(marker))), kHoldLimit);
        if (!held.empty()) {
            std::fprintf(stderr, "Varnok: %s\n", held.c_str());
            return 1;
        }
    }

    // Misbehaviour is honoured only headless; an interactive run uses None.
    const Misbehaviour odd = o.headless ? requested_misbehaviour() : Misbehaviour::None;
    if (odd == Misbehaviour::BootWrites) {
        if (const char* problem = write_memory_card(); *problem != '\0') {
            std::fprintf(stderr, "Varnok: %s\n", problem);
            return 1;
        }
    }

    Sh4Context& context = g_cpu;
    // Set before the thread starts: the guest stack pointer, the first VBlank deadline, the VBlank
    // limit and the clock's start, which is --rtc or the host's time truncated to 32 bits.
    context.r[15] = kInitialStack;
    context.deadline = g_machine.nextVblank;
    g_machine.vblankLimit = o.vblanks;
    g_machine.rtcStart = o.rtcGiven ? o.rtc : static_cast<uint32_t>(std::time(nullptr));

    // Headless, the program's time runs as fast as the host can; otherwise at the
    // console's 60 VBlanks a second, until --vblanks or the player's Ctrl-C.
    if (!o.headless)
        start_real_time_pacing();

    Run run{&context, Outcome::Fault, 0, {}};
    // Blocks until the game thread ends; run is written by run_program in that thread and read
    // only afterwards.
    if (!run_with_large_stack(kStackBytes, run_program, &run)) {
        std::fprintf(stderr, "Varnok: nao foi possivel criar a thread do jogo\n");
        return 1;
    }
    const int code = report(run, context, odd);
    // Only the interactive run installed the console stop, through start_real_time_pacing, so only
    // it is told the run is done.
    if (!o.headless)
        console_stop_done();
    return code;
}

} // namespace

int game_main(int argc, char** argv) {
    Options o;
    if (const int code = parse(argc, argv, o); code != 0)
        return code < 0 ? 0 : code;
    const Misbehaviour odd = requested_misbehaviour();
    if (o.version && version_misbehaves(odd)) {
        std::printf("versao desconhecida\n");
        return 0;
    }
    if (o.verifyData && odd == Misbehaviour::VerifyData) {
        std::printf("dados com problema: diferenca pedida pelo teste\n");
        return 1;
    }
    if (o.version) {
        std::printf("Varnok %s (recompilado)\n", kGameVersion);
        std::printf("runtime: kit de fontes substituto, sem video e sem audio\n");
        return 0;
    }
    if (o.verifyData) {
        size_t files = 0;
        const std::string problem = verify_data(o.data, &files);
        if (!problem.empty()) {
            std::printf("dados com problema: %s\n", problem.c_str());
            return 1;
        }
        std::printf("dados conferem: %zu arquivos\n", files);
        return 0;
    }
    return play(o);
}

} // namespace vk
