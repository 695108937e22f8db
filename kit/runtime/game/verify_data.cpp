/*
 * Reads the whole manifest, collecting header flags and unique file entries. Only then does it
 * open each listed file under DIR/disc, hashing it in 1 MiB chunks and comparing its length and
 * SHA-256 with the entry. The first problem ends the check as a message.
 */
#include "game/verify_data.h"

#include "game/sha256.h"

#include <cstdint>
#include <fstream>
#include <set>
#include <sstream>
#include <vector>

namespace vk {
namespace {

struct Listed {
    uint64_t size;
    std::string hash;
    std::string path;
};

std::filesystem::path from_utf8(const std::string& s) {
    return std::filesystem::path(std::u8string(s.begin(), s.end()));
}

// Rejects empty and absolute paths, root or drive names, any colon and any ".." anywhere: "a/../b"
// and "x..y.bin" both fail.
bool safe_relative(const std::string& p) {
    if (p.empty() || p[0] == '/' || p[0] == '\\' || p.find("..") != std::string::npos)
        return false;
    const std::filesystem::path fp = from_utf8(p);
    return !fp.has_root_name() && !fp.has_root_directory() && p.find(':') == std::string::npos;
}

} // namespace

std::string verify_data(const std::filesystem::path& dataDir, size_t* files) {
    std::ifstream in(dataDir / "arquivos.manifest", std::ios::binary);
    if (!in)
        return "falta arquivos.manifest";
    bool magic = false, disc1 = false, disc2 = false;
    std::vector<Listed> listed;
    std::set<std::string> seen;
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line == "vk-arquivos 1")
            magic = true;
        else if (line == "disco1 varnok_v1006_a")
            disc1 = true;
        else if (line == "disco2 varnok_v1006_b")
            disc2 = true;
        // Every line not starting with "file " is skipped here, header lines included.
        if (line.size() <= 4 || line.compare(0, 5, "file ") != 0)
            continue;
        std::istringstream fields(line.substr(5));
        uint64_t lba = 0, size = 0;
        std::string hash;
        // Fields are lba, size and digest in that order; a missing field or a digest not 64
        // characters long fails the whole check.
        if (!(fields >> lba >> size >> hash) || hash.size() != 64)
            return "manifesto invalido: " + line;
        std::string path;
        // The rest of the line after leading spaces is the path, so it may contain spaces.
        std::getline(fields >> std::ws, path);
        if (!safe_relative(path))
            return "caminho invalido no manifesto: " + path;
        if (!seen.insert(path).second)
            return "arquivo repetido no manifesto: " + path;
        listed.push_back({size, hash, path});
    }
    if (!magic || !disc1 || !disc2)
        return "arquivos.manifest sem o cabecalho dos dois discos";
    if (listed.empty())
        return "arquivos.manifest sem arquivos";

    std::vector<char> buf(1u << 20);
    for (const Listed& f : listed) {
        std::ifstream file(dataDir / "disc" / from_utf8(f.path), std::ios::binary);
        if (!file)
            return "falta " + f.path;
        Sha256 sha;
        uint64_t count = 0;
        while (file) {
            file.read(buf.data(), static_cast<std::streamsize>(buf.size()));
            const std::streamsize got = file.gcount();
            if (got <= 0)
                break;
            sha.update(buf.data(), static_cast<size_t>(got));
            count += static_cast<uint64_t>(got);
        }
        // Compared as text with Sha256's lower-case hex, so an upper-case digest in the manifest
        // does not match.
        if (count != f.size || sha.hex() != f.hash)
            return "arquivo alterado ou corrompido: " + f.path;
    }
    // files may be null and is written only on success.
    if (files)
        *files = listed.size();
    return {};
}

} // namespace vk
