// The disc merge (vk::disc) first, then the manifest check (vk::builder); see
// disc_merge.h for why the two live together.
#include "disc/disc_merge.h"

#include "disc/runtime_reader.h"
#include "foundation/file_write.h"
#include "foundation/sha256.h"
#include "foundation/text.h"

#include <charconv>
#include <fstream>
#include <map>
#include <set>
#include <vector>

namespace vk::disc {

namespace fs = std::filesystem;

namespace {

// Each manifest's version must equal its label exactly, disc 1 first; verify_file_manifest looks
// for the same labels in its header lines.
const char kDisc1Label[] = "varnok_v1006_a";
const char kDisc2Label[] = "varnok_v1006_b";
// Disc 2 files that share a path with disc 1 but differ in content go under this folder, so both
// copies survive in one tree.
const char kVariantFolder[] = "_DISCO2";

// One line of the new manifest: disc 1's files keep their own path, and moved files take the path
// they were given in disc 1's tree.
struct Listed {
    uint64_t size;
    std::string sha256;
    std::string path;
};

} // namespace

// Parent folders are created with errors ignored, so a failure there surfaces as the rename's
// error. symlink_status also sees a dangling link at the target, which then counts as existing.
// The move is a rename, so source and target must be on one file system.
void move_file(const fs::path& source, const fs::path& target) {
    std::error_code ignored;
    fs::create_directories(target.parent_path(), ignored);
    std::error_code ec;
    const fs::file_status status = fs::symlink_status(target, ec);
    if (!ec && fs::exists(status)) {
        throw RuntimeDataError("juncao dos discos: destino ja existe: " + to_utf8(target));
    }
    fs::rename(source, target, ec);
    if (ec) {
        throw RuntimeDataError("juncao dos discos: " + to_utf8(source) + " -> " + to_utf8(target) +
                                   ": " + describe_error(ec),
                               ec);
    }
}

// Both manifests load and the labels are checked before any file moves, so a wrong pair of discs
// leaves both trees untouched.
MergeResult merge_discs(const fs::path& disc1Dir, const fs::path& disc2Dir) {
    const DiscManifest m1 = load_manifest(disc1Dir);
    const DiscManifest m2 = load_manifest(disc2Dir);
    if (m1.version != kDisc1Label || m2.version != kDisc2Label) {
        throw RuntimeDataError(std::string("juncao dos discos: esperado o disco 1 (") +
                               kDisc1Label + ") e o disco 2 (" + kDisc2Label + "), recebido " +
                               m1.version + " e " + m2.version);
    }
    MergeResult result;
    result.disc1Version = m1.version;
    result.disc2Version = m2.version;

    // Keys are upper-cased, so paths differing only in ASCII case count as one file. The pointers
    // into m1.files stay valid because m1 does not change afterwards.
    std::map<std::string, const ManifestFile*> disc1;
    std::vector<Listed> listed;
    for (const ManifestFile& f : m1.files) {
        disc1[to_upper_ascii(f.path)] = &f;
        listed.push_back({f.size, f.sha256, f.path});
    }
    const std::string bootKey = to_upper_ascii(m2.bootName);
    for (const ManifestFile& f : m2.files) {
        const std::string key = to_upper_ascii(f.path);
        if (key == bootKey) {
            continue; // disc 2's own boot executable is never merged
        }
        // A file counts as the same only when both its digest and its size match. Example: a disc
        // 2 path with equal content stays in disc2Dir and is not listed; with other content it
        // moves to "_DISCO2/<path>"; a path disc 1 lacks moves to <path>.
        const auto same = disc1.find(key);
        if (same != disc1.end() && same->second->sha256 == f.sha256 &&
            same->second->size == f.size) {
            ++result.identical;
            continue;
        }
        const std::string target =
            same == disc1.end() ? f.path : std::string(kVariantFolder) + "/" + f.path;
        // The target keeps disc 2's spelling of the path. A throw here leaves the earlier moves in
        // place and the manifest unwritten.
        move_file(disc2Dir / "disc" / utf8_to_path(f.path),
                  disc1Dir / "disc" / utf8_to_path(target));
        listed.push_back({f.size, f.sha256, target});
        ++(same == disc1.end() ? result.added : result.variants);
    }

    // The manifest is written only after every move succeeds, listing disc 1's files first and
    // then the moved ones in disc 2's order.
    const fs::path manifest = disc1Dir / "arquivos.manifest";
    std::string text = "vk-arquivos 1\n"
                       "# Arquivos do Varnok (discos 1 e 2 juntos) preparados pelo Builder. Nao "
                       "publique.\n"
                       "disco1 " +
                       m1.version + "\ndisco2 " + m2.version + "\n";
    for (const Listed& l : listed) {
        // The "0" is the number parse_file_line reads and skips.
        text += "file 0 " + std::to_string(l.size) + " " + l.sha256 + " " + l.path + "\n";
    }
    if (const std::error_code ec = write_file(manifest, text)) {
        throw write_error("juncao dos discos: nao foi possivel gravar " + to_utf8(manifest), ec);
    }
    return result;
}

} // namespace vk::disc

namespace vk::builder {

namespace fs = std::filesystem;

namespace {

// '\n' is absent because getline has already split the lines.
bool is_blank(char c) {
    return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\r';
}

struct Entry {
    uint64_t size;
    std::string hash, path;
};

// "file " then a skipped number, the size and a 64-character digest; false when a field is
// missing or malformed.
bool parse_file_line(const std::string& line, Entry& entry) {
    // Position 5 is just past "file ", which the caller has already matched.
    size_t pos = 5;
    const auto word = [&]() {
        while (pos < line.size() && is_blank(line[pos])) {
            ++pos;
        }
        const size_t start = pos;
        while (pos < line.size() && !is_blank(line[pos])) {
            ++pos;
        }
        return line.substr(start, pos - start);
    };
    // The whole word must be digits: an empty word (the line ended) or a value too large for 64
    // bits both fail.
    const auto number = [](const std::string& text, uint64_t& value) {
        const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
        return !text.empty() && ec == std::errc() && end == text.data() + text.size();
    };
    uint64_t skipped = 0;
    if (!number(word(), skipped) || !number(word(), entry.size)) {
        return false;
    }
    entry.hash = word();
    // Only the length is checked here; the text is compared with the computed digest later.
    if (entry.hash.size() != 64) {
        return false;
    }
    while (pos < line.size() && is_blank(line[pos])) {
        ++pos;
    }
    // The path runs to the end of the line, so it may contain spaces; only leading blanks are
    // skipped.
    entry.path = line.substr(pos);
    return true;
}

} // namespace

// Two passes: every line is parsed and checked first, then each listed file is hashed. The first
// problem found is returned as text, and an empty string means every file matched.
std::string verify_file_manifest(const fs::path& dataDir,
                                 const std::function<void(double)>& progress) {
    std::ifstream in(dataDir / "arquivos.manifest", std::ios::binary);
    if (!in) {
        return "falta arquivos.manifest";
    }
    bool format = false, disc1 = false, disc2 = false;
    std::vector<Entry> entries;
    std::set<std::string> seen;
    uint64_t total = 0;
    std::string line;
    while (std::getline(in, line)) {
        // Lines ending in CRLF are read the same way as LF lines.
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        // Header lines are matched exactly and may appear anywhere, in any order; any other line
        // that is not a "file " line, such as the comment, is ignored.
        format |= line == "vk-arquivos 1";
        disc1 |= line == "disco1 varnok_v1006_a";
        disc2 |= line == "disco2 varnok_v1006_b";
        if (line.size() <= 4 || line.compare(0, 5, "file ") != 0) {
            continue;
        }
        Entry entry;
        if (!parse_file_line(line, entry)) {
            return "manifesto invalido: " + line;
        }
        // The preparation's own rule: a name it wrote is read back, and one it would
        // have refused (a device among them) is refused here too.
        if (!disc::is_safe_relative_path(entry.path)) {
            return "caminho invalido no manifesto: " + entry.path;
        }
        // Duplicates are compared byte for byte, unlike merge_discs, which matches paths
        // case-insensitively.
        if (!seen.insert(entry.path).second) {
            return "arquivo repetido no manifesto: " + entry.path;
        }
        total += entry.size;
        entries.push_back(std::move(entry));
    }
    if (!format || !disc1 || !disc2) {
        return "arquivos.manifest sem o cabecalho dos dois discos";
    }
    if (entries.empty()) {
        return "arquivos.manifest sem arquivos";
    }
    // One 1 MiB block is reused for every file.
    std::vector<char> block(0x100000);
    uint64_t done = 0;
    for (const Entry& e : entries) {
        std::ifstream file(dataDir / "disc" / disc::utf8_to_path(e.path), std::ios::binary);
        if (!file) {
            return "falta " + e.path;
        }
        Sha256 hasher;
        uint64_t count = 0;
        // The last short read sets the stream's failure state, but its gcount bytes are still
        // hashed before the loop ends.
        while (file) {
            file.read(block.data(), static_cast<std::streamsize>(block.size()));
            const auto got = static_cast<size_t>(file.gcount());
            hasher.update(block.data(), got);
            count += got;
        }
        // The byte count catches a file that grew or shrank even before its digest is compared.
        if (count != e.size || hasher.hexDigest() != e.hash) {
            return "arquivo alterado ou corrompido: " + e.path;
        }
        done += e.size;
        // Progress is reported once per checked file as a fraction of the total bytes. Example:
        // sizes 100, 0 and 300 give 0.25, 0.25, then 1.0.
        if (progress) {
            // Files of no bytes at all count as done when they are checked.
            progress(total == 0 ? 1.0 : double(done) / double(total));
        }
    }
    return {};
}

} // namespace vk::builder
