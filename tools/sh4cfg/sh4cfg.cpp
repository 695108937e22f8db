// sh4cfg: writes the recompiler configuration of an SH-4 test program, so that any
// program built by tests/sh4/toolchain/build can be recompiled.
//
// Usage: sh4cfg [-o OUT.toml] [--pointed-functions] [--setjmp SYMBOL]... [--longjmp SYMBOL]...
//               PROGRAM.elf PROGRAM.bin
//   PROGRAM.elf  the linked SH-4 ELF (little-endian, 32-bit)
//   PROGRAM.bin  its raw binary (objcopy -O binary); must match the ELF's sections
//   -o OUT.toml  where to write (default: standard output)
//   --pointed-functions  also list under `functions` every function symbol whose
//                address an aligned word of the binary holds (function pointers in
//                data and literal pools): for runs that must not depend on the
//                discovery heuristics, which reject a leaf like `rts ; neg r4,r0`
//   --setjmp, --longjmp  function symbols listed under threads.setjmp / threads.longjmp
// Exit status: 0 written, 1 unreadable or inconsistent input, 2 bad command line.
//
// What it writes: load.base (the address of the binary's first byte, the lowest
// loaded section), load.entry (the ELF entry), input.sha256 of the binary, and one
// `jump_tables` entry {insn, table, count} per gcc switch table. gcc compiles a switch
// on the SH-4 into
//     mov #n,rB ; cmp/hi rB,rX ; bt default      (the bound check, a little before)
//     mova table,r0 ; add rX,rX ; mov.w @(r0,rX),rX ; braf rX
// (other instructions may sit in between; the compare may also stand before a
// conditional branch to the MOVA), with entries relative to the BRAF's PC + 4. The
// recompiler's own recognition wants the MOVA right before the load, so these tables
// need their entry; tables in that own shape get none.
//
// Without optimisation gcc compiles a switch into
//     mova table,r0 ; shll2 rX ; mov.l @(r0,rX),rX ; braf rX
// with 32-bit entries, again relative to the BRAF's PC + 4, the table often right
// after the BRAF's slot or after the function's literal words.
//
// Three kinds of gcc table cannot be described by an entry: byte entries (mov.b,
// optionally extu.b), 32-bit entries (the recompiler reads a BRAF's entries as 16-bit),
// and a table that starts right after the BRAF's delay slot (an entry whose table is
// the BRAF + 4 means a table of BRA/NOP stubs). For those the
// tool lists every case target under `functions` (the run-time dispatch of the BRAF
// then reaches them) and the table bytes under `data_ranges`. libgcc's helpers call
// each other through the GOT (`add r12,rA ; jsr @rA`), which the recompiler cannot
// follow: those targets are listed under `functions` too. Each such case is reported
// on standard error, one line each; a BRAF whose case count cannot be found is
// reported and left out.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/sha256.h"
#include "recomp/image.h"
#include "recomp/opcode.h"

namespace {

using vk::recomp::Insn;
namespace row = vk::recomp::row;

struct Section {
    std::string name;
    uint32_t type = 0;
    uint32_t flags = 0;
    uint32_t addr = 0;
    uint32_t offset = 0;
    uint32_t size = 0;
    uint32_t link = 0;
};

struct Elf {
    uint32_t entry = 0;
    std::vector<Section> sections;
    std::map<std::string, uint32_t> symbols; // function and object symbols by name
    std::set<uint32_t> functionSymbols;      // addresses of STT_FUNC symbols
};

constexpr uint32_t kProgbits = 1, kSymtab = 2, kNobits = 8;
constexpr uint32_t kAlloc = 2, kExec = 4;

class Reader {
  public:
    explicit Reader(const std::string& bytes) : b_(bytes) {}
    bool ok(uint64_t off, uint64_t len) const { return off + len <= b_.size(); }
    uint32_t u8(uint64_t off) const { return ok(off, 1) ? uint8_t(b_[off]) : 0; }
    uint32_t u16(uint64_t off) const { return u8(off) | (u8(off + 1) << 8); }
    uint32_t u32(uint64_t off) const { return u16(off) | (u16(off + 2) << 16); }
    std::string str(uint64_t off) const {
        std::string s;
        while (ok(off, 1) && b_[off] != '\0') {
            s += b_[off++];
        }
        return s;
    }

  private:
    const std::string& b_;
};

std::optional<std::string> slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::optional<Elf> parse_elf(const std::string& bytes, std::string& error) {
    const Reader r(bytes);
    if (!r.ok(0, 52) ||
        bytes.compare(0, 4,
                      "\x7f"
                      "ELF") != 0 ||
        r.u8(4) != 1 || r.u8(5) != 1 || r.u16(18) != 42) {
        error = "nao e um ELF SH-4 de 32 bits little-endian";
        return std::nullopt;
    }
    Elf elf;
    elf.entry = r.u32(24);
    const uint32_t shoff = r.u32(32), shentsize = r.u16(46), shnum = r.u16(48),
                   shstrndx = r.u16(50);
    if (shentsize < 40 || !r.ok(shoff, uint64_t(shentsize) * shnum) || shstrndx >= shnum) {
        error = "tabela de secoes invalida";
        return std::nullopt;
    }
    for (uint32_t i = 0; i < shnum; ++i) {
        const uint64_t h = shoff + uint64_t(i) * shentsize;
        Section s;
        s.name = std::to_string(r.u32(h)); // resolved below
        s.type = r.u32(h + 4);
        s.flags = r.u32(h + 8);
        s.addr = r.u32(h + 12);
        s.offset = r.u32(h + 16);
        s.size = r.u32(h + 20);
        s.link = r.u32(h + 24);
        elf.sections.push_back(s);
    }
    const uint32_t names = elf.sections[shstrndx].offset;
    for (Section& s : elf.sections) {
        s.name = r.str(names + std::stoul(s.name));
    }
    for (const Section& s : elf.sections) {
        if (s.type != kSymtab || s.link >= elf.sections.size()) {
            continue;
        }
        const uint32_t strings = elf.sections[s.link].offset;
        for (uint64_t off = s.offset; off + 16 <= uint64_t(s.offset) + s.size && r.ok(off, 16);
             off += 16) {
            const std::string name = r.str(strings + r.u32(off));
            const uint32_t type = r.u8(off + 12) & 15;
            if (!name.empty() && (type == 1 || type == 2 || type == 0)) {
                elf.symbols.emplace(name, r.u32(off + 4));
                if (type == 2) {
                    elf.functionSymbols.insert(r.u32(off + 4));
                }
            }
        }
    }
    return elf;
}

std::string hex(uint32_t v) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%08X", v);
    return buf;
}

struct Table {
    uint32_t insn = 0;
    uint32_t table = 0;
    uint32_t count = 0;
    unsigned entrySize = 2; // 1 for byte tables, 4 for gcc's -O0 tables
    bool unsignedEntries = false;
};

class Scanner {
  public:
    explicit Scanner(const vk::recomp::Image& image) : image_(image) {}

    std::optional<Insn> at(uint32_t a) const {
        if ((a & 1) != 0 || !image_.contains(a, 2)) {
            return std::nullopt;
        }
        const Insn insn = vk::recomp::decode(image_.read16(a));
        return insn.valid() ? std::optional<Insn>(insn) : std::nullopt;
    }

    // The gcc switch shape ending in the BRAF at i, or nothing. `why` says what is
    // missing when the load and the MOVA were found but no bound.
    std::optional<Table> match(uint32_t i, const Insn& braf, std::string& why) const {
        const unsigned x = braf.n;
        Table t;
        t.insn = i;
        // Back to the load of the entry into rX, through an extu.b/extu.w of rX.
        uint32_t p = i;
        std::optional<Insn> load;
        for (int k = 0; k < 6; ++k) {
            p -= 2;
            const auto insn = at(p);
            if (!insn || (insn->info().flags & vk::recomp::kFlagBranch) != 0) {
                return std::nullopt;
            }
            if ((vk::recomp::registers_written(*insn) & (1u << x)) == 0) {
                continue;
            }
            if ((insn->op == row::EXTUB || insn->op == row::EXTUW) && insn->n == x &&
                insn->m == x) {
                t.unsignedEntries = true;
                continue;
            }
            if ((insn->op == row::MOVL_LD_R0 || insn->op == row::MOVW_LD_R0 ||
                 insn->op == row::MOVB_LD_R0) &&
                insn->n == x) {
                load = insn;
            }
            break;
        }
        if (!load) {
            return std::nullopt;
        }
        t.entrySize = load->op == row::MOVL_LD_R0 ? 4 : load->op == row::MOVW_LD_R0 ? 2 : 1;
        // Back to the MOVA that puts the table address into R0.
        uint32_t mova = 0;
        for (int k = 0; k < 8 && mova == 0; ++k) {
            p -= 2;
            const auto insn = at(p);
            if (!insn || (insn->info().flags & vk::recomp::kFlagBranch) != 0) {
                return std::nullopt;
            }
            if ((vk::recomp::registers_written(*insn) & 1u) == 0) {
                continue;
            }
            if (insn->op != row::MOVA) {
                return std::nullopt;
            }
            mova = p;
            t.table = insn->target(p);
        }
        if (mova == 0) {
            return std::nullopt;
        }
        // The bound check: cmp/hi rB,rI (or cmp/hs) a little before the MOVA, or before
        // the conditional branch that jumps to it when gcc placed a return in between.
        if (const auto count = boundBefore(mova)) {
            t.count = *count;
            return t;
        }
        for (uint32_t b = mova >= 4096 ? mova - 4096 : 0; b < mova; b += 2) {
            const auto br = at(b);
            if (br && (br->info().flags & vk::recomp::kFlagConditional) != 0) {
                const uint32_t target = br->target(b);
                if (target <= mova && mova - target <= 8) {
                    if (const auto count = boundBefore(b)) {
                        t.count = *count;
                        return t;
                    }
                }
            }
        }
        why = "limite de casos nao encontrado";
        return std::nullopt;
    }

    // The case count from a compare among the 12 instructions before `from`, its bound
    // register set from a constant up to 12 instructions before the compare.
    std::optional<uint32_t> boundBefore(uint32_t from) const {
        for (int k = 1; k <= 12; ++k) {
            const uint32_t c = from - 2 * k;
            const auto cmp = at(c);
            if (!cmp) {
                return std::nullopt;
            }
            if (cmp->op != row::CMPHI && cmp->op != row::CMPHS) {
                continue;
            }
            for (int j = 1; j <= 12; ++j) {
                const uint32_t w = c - 2 * j;
                const auto set = at(w);
                if (!set || (vk::recomp::registers_written(*set) & (1u << cmp->m)) == 0) {
                    continue;
                }
                int64_t bound = -1;
                if (set->op == row::MOV_IMM && set->n == cmp->m) {
                    bound = set->imm;
                } else if (set->op == row::MOVW_PC && set->n == cmp->m &&
                           image_.contains(set->target(w), 2)) {
                    bound = int16_t(image_.read16(set->target(w)));
                } else if (set->op == row::MOVL_PC && set->n == cmp->m &&
                           image_.contains(set->target(w), 4)) {
                    const uint32_t a = set->target(w);
                    bound = int32_t(image_.read16(a) | (uint32_t(image_.read16(a + 2)) << 16));
                }
                if (bound < 0) {
                    return std::nullopt;
                }
                return static_cast<uint32_t>(cmp->op == row::CMPHI ? bound + 1 : bound);
            }
            return std::nullopt;
        }
        return std::nullopt;
    }

    std::optional<uint32_t> literal32(uint32_t a) const {
        if (!image_.contains(a, 4)) {
            return std::nullopt;
        }
        return uint32_t(image_.read16(a)) | (uint32_t(image_.read16(a + 2)) << 16);
    }

    bool inText(const Elf& elf, uint32_t a) const {
        for (const Section& s : elf.sections) {
            if ((s.flags & kExec) != 0 && a >= s.addr && a - s.addr < s.size) {
                return (a & 1) == 0;
            }
        }
        return false;
    }

    uint32_t entryTarget(const Table& t, uint32_t k) const {
        const uint32_t f = t.table + t.entrySize * k;
        int32_t value = 0;
        if (t.entrySize == 4) {
            value = int32_t(image_.read16(f) | (uint32_t(image_.read16(f + 2)) << 16));
        } else if (t.entrySize == 2) {
            value =
                t.unsignedEntries ? int32_t(image_.read16(f)) : int32_t(int16_t(image_.read16(f)));
        } else {
            const uint16_t half = image_.read16(f & ~1u);
            const uint8_t byte = uint8_t((f & 1) != 0 ? half >> 8 : half);
            value = t.unsignedEntries ? int32_t(byte) : int32_t(int8_t(byte));
        }
        return t.insn + 4 + uint32_t(value);
    }

  private:
    const vk::recomp::Image& image_;
};

std::string digest(const std::string& bytes) {
    vk::Sha256 hash;
    hash.update(bytes.data(), bytes.size());
    return hash.hexDigest();
}

// libgcc's position-independent helpers call each other through the GOT: r12 holds
// _GLOBAL_OFFSET_TABLE_ and a call is `mov.l lit,rA ; ... add r12,rA ; ... jsr @rA`.
// The recompiler cannot follow the ADD, so the targets go into the configuration.
std::vector<uint32_t> got_relative_calls(const Elf& elf, const Scanner& scanner) {
    std::set<uint32_t> found;
    const auto got = elf.symbols.find("_GLOBAL_OFFSET_TABLE_");
    if (got == elf.symbols.end()) {
        return {};
    }
    for (const Section& s : elf.sections) {
        if ((s.flags & kExec) == 0 || s.type != kProgbits) {
            continue;
        }
        for (uint32_t a = s.addr & ~1u; a + 2 <= s.addr + s.size; a += 2) {
            const auto call = scanner.at(a);
            if (!call || (call->op != row::JSR && call->op != row::JMP)) {
                continue;
            }
            const unsigned r = call->n;
            bool added = false;
            for (uint32_t p = a - 2; p + 16 >= a && p >= s.addr; p -= 2) {
                const auto insn = scanner.at(p);
                if (!insn || (insn->info().flags & vk::recomp::kFlagBranch) != 0 ||
                    (vk::recomp::registers_written(*insn) & (1u << r)) == 0) {
                    if (!insn || (insn->info().flags & vk::recomp::kFlagBranch) != 0) {
                        break;
                    }
                    continue;
                }
                if (!added && insn->op == row::ADD && insn->n == r && insn->m == 12) {
                    added = true;
                    continue;
                }
                if (added && insn->op == row::MOVL_PC && insn->n == r) {
                    const auto value = scanner.literal32(insn->target(p));
                    const uint32_t target = got->second + value.value_or(0);
                    if (value && scanner.inText(elf, target)) {
                        found.insert(target);
                    }
                }
                break;
            }
        }
    }
    return {found.begin(), found.end()};
}

int usage() {
    std::fputs("uso: sh4cfg [-o SAIDA.toml] [--pointed-functions] [--setjmp SIMBOLO]... "
               "[--longjmp SIMBOLO]... "
               "PROGRAMA.elf PROGRAMA.bin\n",
               stderr);
    return 2;
}

struct Options {
    std::string outPath; // empty: standard output
    std::vector<std::string> setjmps, longjmps;
    bool pointed = false;
    std::string elfPath, binPath;
};

// Nothing for a bad command line.
std::optional<Options> parse_arguments(int argc, char** argv) {
    Options options;
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--pointed-functions") {
            options.pointed = true;
        } else if ((arg == "-o" || arg == "--setjmp" || arg == "--longjmp") && i + 1 < argc) {
            const std::string value = argv[++i];
            if (arg == "-o") {
                options.outPath = value;
            } else {
                (arg == "--setjmp" ? options.setjmps : options.longjmps).push_back(value);
            }
        } else if (!arg.empty() && arg[0] == '-') {
            return std::nullopt;
        } else {
            files.push_back(arg);
        }
    }
    if (files.size() != 2) {
        return std::nullopt;
    }
    options.elfPath = files[0];
    options.binPath = files[1];
    return options;
}

// The raw binary as the image of the loaded sections: it starts at the lowest of them
// and must hold every one of them byte for byte. Nothing, reported, when it does not.
std::optional<vk::recomp::Image> load_image(const Elf& elf, const std::string& elfBytes,
                                            const std::string& binBytes, const Options& options) {
    std::optional<uint32_t> base;
    for (const Section& s : elf.sections) {
        if ((s.flags & kAlloc) != 0 && s.type != kNobits && s.size != 0 &&
            (!base || s.addr < *base)) {
            base = s.addr;
        }
    }
    if (!base) {
        std::fprintf(stderr, "sh4cfg: %s: nenhuma secao carregada\n", options.elfPath.c_str());
        return std::nullopt;
    }
    vk::recomp::Image image;
    image.base = *base;
    image.bytes.assign(binBytes.begin(), binBytes.end());
    for (const Section& s : elf.sections) {
        if ((s.flags & kAlloc) == 0 || s.type != kProgbits || s.size == 0) {
            continue;
        }
        const uint64_t at = uint64_t(s.addr) - *base;
        if (at + s.size > image.bytes.size() || uint64_t(s.offset) + s.size > elfBytes.size() ||
            std::memcmp(image.bytes.data() + at, elfBytes.data() + s.offset, s.size) != 0) {
            std::fprintf(stderr, "sh4cfg: %s nao corresponde a secao %s de %s\n",
                         options.binPath.c_str(), s.name.c_str(), options.elfPath.c_str());
            return std::nullopt;
        }
    }
    return image;
}

struct SwitchTables {
    std::vector<Table> described;     // go under jump_tables
    std::vector<Table> undescribable; // their cases go under functions, their bytes under
                                      // data_ranges
};

// Every gcc switch table of the executable sections, except those in the shape the
// recompiler finds by itself. A BRAF whose table is only half found is reported.
SwitchTables find_switch_tables(const Elf& elf, const Scanner& scanner) {
    SwitchTables found;
    for (const Section& s : elf.sections) {
        if ((s.flags & kExec) == 0 || s.type != kProgbits) {
            continue;
        }
        for (uint32_t a = s.addr & ~1u; a + 2 <= s.addr + s.size; a += 2) {
            const auto insn = scanner.at(a);
            if (!insn || insn->op != row::BRAF) {
                continue;
            }
            // MOVA right before the load: the recompiler finds this table by itself.
            const auto mova = scanner.at(a - 4), load = scanner.at(a - 2);
            if (mova && mova->op == row::MOVA && load && load->op == row::MOVW_LD_R0 &&
                load->n == insn->n) {
                continue;
            }
            std::string why;
            const auto t = scanner.match(a, *insn, why);
            if (!t) {
                if (!why.empty()) {
                    std::fprintf(stderr, "sh4cfg: braf em %s: tabela sem descricao (%s)\n",
                                 hex(a).c_str(), why.c_str());
                }
                continue;
            }
            // A configured table right after the BRAF's slot reads as a stub table, so
            // such a table cannot be described either.
            const bool describable =
                t->entrySize == 2 && !t->unsignedEntries && t->table != t->insn + 4;
            (describable ? found.described : found.undescribable).push_back(*t);
        }
    }
    return found;
}

// The addresses of the named symbols, in order, for a TOML list; false, reported, when
// one is missing.
bool symbol_list(const Elf& elf, const std::vector<std::string>& names, const Options& options,
                 std::string& text) {
    for (const std::string& n : names) {
        const auto it = elf.symbols.find(n);
        if (it == elf.symbols.end()) {
            std::fprintf(stderr, "sh4cfg: simbolo %s nao existe em %s\n", n.c_str(),
                         options.elfPath.c_str());
            return false;
        }
        text += (text.empty() ? "" : ", ") + hex(it->second);
    }
    return true;
}

// The threads section, when setjmp or longjmp symbols were asked for; false when one
// is missing.
bool write_threads(std::ostringstream& o, const Elf& elf, const Options& options) {
    std::string sj, lj;
    if (!symbol_list(elf, options.setjmps, options, sj) ||
        !symbol_list(elf, options.longjmps, options, lj)) {
        return false;
    }
    if (!sj.empty() || !lj.empty()) {
        o << "\n[threads]\nsetjmp = [" << sj << "]\nlongjmp = [" << lj << "]\n";
    }
    return true;
}

// Each table that cannot be described, as a data range; returns the case targets, which
// the caller lists as functions.
std::set<uint32_t> write_undescribable_tables(std::ostringstream& o,
                                              const std::vector<Table>& tables,
                                              const Scanner& scanner) {
    std::set<uint32_t> caseEntries;
    for (const Table& t : tables) {
        const bool atSlot = t.table == t.insn + 4 && t.entrySize == 2;
        std::fprintf(
            stderr,
            "sh4cfg: braf em %s: tabela de %u entradas de %u byte(s)%s%s nao descritivel; alvos "
            "listados como funcoes\n",
            hex(t.insn).c_str(), t.count, t.entrySize, t.unsignedEntries ? " sem sinal" : "",
            atSlot ? " logo apos o slot" : "");
        o << "\n# Case table of the BRAF at " << hex(t.insn) << " (" << t.entrySize
          << "-byte entries" << (atSlot ? ", right after the slot" : "")
          << "): its bytes are data, its cases are reached through dispatch.\n";
        o << "[[data_ranges]]\nstart = " << hex(t.table & ~1u)
          << "\nend = " << hex((t.table + t.entrySize * t.count + 1) & ~1u) << "\n";
        for (uint32_t k = 0; k < t.count; ++k) {
            caseEntries.insert(scanner.entryTarget(t, k));
        }
    }
    return caseEntries;
}

// Every function whose address some aligned word of the binary holds, unless already
// listed: the analysis would find most of them by itself, but rejects the tiniest
// leaves.
void write_pointed_functions(std::ostringstream& o, const Elf& elf, const vk::recomp::Image& image,
                             const std::set<uint32_t>& listed) {
    std::set<uint32_t> targets;
    for (size_t at = 0; at + 4 <= image.bytes.size(); at += 4) {
        const uint32_t v = uint32_t(image.bytes[at]) | uint32_t(image.bytes[at + 1]) << 8 |
                           uint32_t(image.bytes[at + 2]) << 16 |
                           uint32_t(image.bytes[at + 3]) << 24;
        if (elf.functionSymbols.count(v) != 0 && v != elf.entry && listed.count(v) == 0) {
            targets.insert(v);
        }
    }
    for (uint32_t e : targets) {
        o << "\n# Its address is stored in the program.\n[[functions]]\naddress = " << hex(e)
          << "\n";
    }
}

// The whole configuration; nothing when a symbol asked for is missing.
std::optional<std::string> configuration(const Elf& elf, const vk::recomp::Image& image,
                                         const std::string& binBytes, const Scanner& scanner,
                                         const SwitchTables& tables,
                                         const std::vector<uint32_t>& gotCalls,
                                         const Options& options) {
    std::ostringstream o;
    o << "# Written by sh4cfg from " << std::filesystem::path(options.elfPath).filename().string()
      << "\n\n";
    o << "[input]\nsha256 = [\"" << digest(binBytes) << "\"]\n\n";
    o << "[load]\nbase = " << hex(image.base) << "\nentry = " << hex(elf.entry) << "\n";
    if (!write_threads(o, elf, options)) {
        return std::nullopt;
    }
    for (const Table& t : tables.described) {
        o << "\n[[jump_tables]]\ninsn = " << hex(t.insn) << "\ntable = " << hex(t.table)
          << "\ncount = " << t.count << "\n";
    }
    const std::set<uint32_t> caseEntries =
        write_undescribable_tables(o, tables.undescribable, scanner);
    for (uint32_t e : caseEntries) {
        o << "\n[[functions]]\naddress = " << hex(e) << "\n";
    }
    for (uint32_t e : gotCalls) {
        if (caseEntries.count(e) != 0) {
            continue;
        }
        std::fprintf(stderr, "sh4cfg: chamada relativa ao GOT para %s listada como funcao\n",
                     hex(e).c_str());
        o << "\n# Called through the GOT (r12) by libgcc.\n[[functions]]\naddress = " << hex(e)
          << "\n";
    }
    if (options.pointed) {
        std::set<uint32_t> listed(caseEntries.begin(), caseEntries.end());
        listed.insert(gotCalls.begin(), gotCalls.end());
        write_pointed_functions(o, elf, image, listed);
    }
    return o.str();
}

// The exit status: 0 written, 1 not.
int write_output(const std::string& outPath, const std::string& text) {
    if (outPath.empty()) {
        std::cout << text;
        return std::cout.good() ? 0 : 1;
    }
    std::ofstream out(outPath, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out.flush()) {
        std::fprintf(stderr, "sh4cfg: nao foi possivel gravar %s\n", outPath.c_str());
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    const auto options = parse_arguments(argc, argv);
    if (!options) {
        return usage();
    }
    const auto elfBytes = slurp(options->elfPath);
    const auto binBytes = slurp(options->binPath);
    if (!elfBytes || !binBytes) {
        std::fprintf(stderr, "sh4cfg: nao foi possivel ler %s\n",
                     (!elfBytes ? options->elfPath : options->binPath).c_str());
        return 1;
    }
    std::string error;
    const auto elf = parse_elf(*elfBytes, error);
    if (!elf) {
        std::fprintf(stderr, "sh4cfg: %s: %s\n", options->elfPath.c_str(), error.c_str());
        return 1;
    }
    const auto image = load_image(*elf, *elfBytes, *binBytes, *options);
    if (!image) {
        return 1;
    }
    const Scanner scanner(*image);
    const SwitchTables tables = find_switch_tables(*elf, scanner);
    const std::vector<uint32_t> gotCalls = got_relative_calls(*elf, scanner);
    const auto text = configuration(*elf, *image, *binBytes, scanner, tables, gotCalls, *options);
    if (!text) {
        return 1;
    }
    return write_output(options->outPath, *text);
}
