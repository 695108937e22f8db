/*
 * Walks an ISO9660 tree depth first from the primary volume descriptor. Each entry is appended to
 * one list before its directory is entered, so a directory always precedes its contents. Walker
 * holds the state of one walk: the LBAs of the directories being walked, to catch loops, and a
 * running total of directory sectors, both checked before any reading. Names are cleaned and
 * checked as they are read, so a bad disc throws DiscError. Iso9660 runs the walk over a CdiImage,
 * then finds entries and streams or wholly reads a file's extent.
 */
#include "disc/iso9660.h"

#include "disc/byte_reader.h"
#include "foundation/reserved_name.h"
#include "foundation/text.h"

#include <algorithm>
#include <cstring>

namespace vk {

namespace {

// The root is depth 0, so at most 17 nested levels are walked.
constexpr int kMaxDepth = 16;
constexpr uint64_t kMaxDirectoryBytes = 0x800000;

bool is_name_byte(uint8_t b) {
    return (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') || b == '-' ||
           b == '.' || b == '_';
}

// Extent start plus sector index is summed in 64 bits; a result past 32 bits throws instead of
// wrapping, e.g. 0xFFFFFFFF + 1.
uint32_t checked_lba(uint64_t lba) {
    if (lba > 0xFFFFFFFFu) {
        throw DiscError("LBA " + std::to_string(lba) + " fora de todas as faixas");
    }
    return static_cast<uint32_t>(lba);
}

class Walker {
  public:
    Walker(const SectorReader& read, std::vector<IsoEntry>& entries)
        : read_(read), entries_(entries) {}

    void directory(uint32_t lba, uint32_t length, const std::string& prefix, int depth) {
        if (depth > kMaxDepth) {
            throw DiscError("aninhamento ISO9660 profundo demais");
        }
        if (length > kMaxDirectoryBytes) {
            throw DiscError("diretorio ISO9660 suspeitamente grande");
        }
        // A record that points back at a directory being walked would repeat its
        // subtree over and over.
        if (std::find(ancestors_.begin(), ancestors_.end(), lba) != ancestors_.end()) {
            throw DiscError("laco de diretorios ISO9660 na LBA " + std::to_string(lba));
        }
        // Rounded up: a length of 2049 reads 2 sectors, and a length of 0 reads none.
        const uint64_t sectors = (uint64_t(length) + kSectorBytes - 1) / kSectorBytes;
        // The total covers the whole walk, so many small directories trip the limit just as one
        // large one does.
        directorySectors_ += sectors;
        if (directorySectors_ > kIsoMaxDirectorySectors) {
            throw DiscError("diretorios ISO9660 grandes demais para um disco real");
        }
        // Only directories still open on the current path are here, so two siblings may share an
        // extent without counting as a loop.
        ancestors_.push_back(lba);
        uint8_t sector[kSectorBytes];
        for (uint64_t k = 0; k < sectors; ++k) {
            read_(checked_lba(lba + k), sector);
            records(sector, prefix, depth);
        }
        ancestors_.pop_back();
    }

  private:
    void records(const uint8_t* sector, const std::string& prefix, int depth) {
        const ByteReader in(sector, kSectorBytes, "registro ISO9660 corrompido");
        uint64_t offset = 0;
        // Records never cross a sector boundary: each sector is parsed on its own, and the first
        // zero length ends it.
        while (offset < kSectorBytes) {
            const uint64_t start = offset;
            const uint32_t recordLength = in.u8(start);
            if (recordLength == 0) {
                break; // the rest of the sector is padding
            }
            offset += recordLength;
            if (offset > kSectorBytes) {
                throw DiscError("registro de diretorio ISO9660 corrompido");
            }
            // 34 is the 33 fixed bytes before the name plus at least one name byte.
            if (recordLength < 34) {
                throw DiscError("registro ISO9660 corrompido");
            }
            const uint32_t nameLength = in.u8(start + 32);
            if (recordLength < 33 + nameLength) {
                throw DiscError("nome ISO9660 fora do registro");
            }
            const uint8_t* name = in.bytes(start + 33, nameLength);
            // Single-byte names 0 and 1 are the directory's own record and its parent's.
            if (nameLength == 1 && (name[0] == 0 || name[0] == 1)) {
                continue; // "." and ".."
            }
            IsoEntry entry;
            const std::string cleaned = clean_iso_name(name, nameLength);
            entry.path = prefix + cleaned;
            // Refused as the list is read, with the text the preparation gives such
            // paths: nothing after the walk ever sees a name Windows would not keep.
            if (is_windows_reserved_name(cleaned)) {
                throw DiscError("caminho invalido no disco: " + entry.path);
            }
            // The limit is checked after the prefix is joined, so it applies to the full path.
            if (entry.path.size() > kIsoMaxPathBytes) {
                throw DiscError("caminho ISO9660 longo demais: " + entry.path);
            }
            entry.lba = in.u32(start + 2);
            entry.size = in.u32(start + 10);
            entry.isDir = (in.u8(start + 25) & 2) != 0;
            // Checked before appending, so the list never grows past kIsoMaxEntries.
            if (entries_.size() >= kIsoMaxEntries) {
                throw DiscError("sistema de arquivos ISO9660 com entradas demais");
            }
            entries_.push_back(entry);
            if (entry.isDir) {
                // A directory's data length serves as the byte length of its extent.
                directory(entry.lba, entry.size, entry.path + "/", depth + 1);
            }
        }
    }

    const SectorReader& read_;
    std::vector<IsoEntry>& entries_;
    std::vector<uint32_t> ancestors_;
    uint64_t directorySectors_ = 0;
};

} // namespace

// Example: "README.TXT;1" becomes "README.TXT", "DIR." becomes "DIR", and "..." throws. Only one
// trailing dot is removed, so "A.." becomes "A.".
std::string clean_iso_name(const uint8_t* name, size_t length) {
    std::string text(reinterpret_cast<const char*>(name), length);
    const size_t version = text.find(';');
    if (version != std::string::npos) {
        text.resize(version);
    }
    if (!text.empty() && text.back() == '.') {
        text.pop_back();
    }
    // Names of dots alone ("..", and "..." which Windows trims to nothing) would name a
    // folder above the one the file belongs in.
    if (text.empty() || text.find_first_not_of('.') == std::string::npos) {
        throw DiscError("nome de arquivo ISO9660 invalido");
    }
    for (char c : text) {
        if (!is_name_byte(static_cast<uint8_t>(c))) {
            throw DiscError("caractere invalido em nome ISO9660: " + text);
        }
    }
    return text;
}

void walk_iso9660(const SectorReader& read, uint32_t pvdLba, std::vector<IsoEntry>& entries,
                  std::string& volumeId) {
    uint8_t pvd[kSectorBytes];
    read(pvdLba, pvd);
    if (pvd[0] != 1 || std::memcmp(pvd + 1, "CD001", 5) != 0) {
        throw DiscError("PVD ausente na LBA " + std::to_string(pvdLba));
    }
    // The 32 bytes at 40 are kept as they are, apart from trailing spaces and NUL bytes.
    volumeId.assign(reinterpret_cast<const char*>(pvd + 40), 32);
    while (!volumeId.empty() && (volumeId.back() == ' ' || volumeId.back() == '\0')) {
        volumeId.pop_back();
    }
    const ByteReader in(pvd, kSectorBytes, "PVD ausente na LBA " + std::to_string(pvdLba));
    Walker walker(read, entries);
    // The root directory record sits at byte 156, with its extent LBA at +2 and its length at +10.
    walker.directory(in.u32(156 + 2), in.u32(156 + 10), "", 0);
}

Iso9660::Iso9660(CdiImage& image, uint32_t pvdLba) : image_(&image) {
    const SectorReader read = [this](uint32_t lba, uint8_t* out) { image_->readSector(lba, out); };
    walk_iso9660(read, pvdLba, entries_, volumeId_);
}

const IsoEntry* Iso9660::find(const std::string& path) const {
    const std::string wanted = to_upper_ascii(path);
    for (const IsoEntry& entry : entries_) {
        // Sizes are compared first, so most entries are never upper-cased; the scan returns the
        // first match in walk order.
        if (entry.path.size() == wanted.size() && to_upper_ascii(entry.path) == wanted) {
            return &entry;
        }
    }
    return nullptr;
}

void Iso9660::read(const IsoEntry& entry,
                   const std::function<void(const uint8_t*, size_t)>& sink) const {
    if (entry.isDir) {
        throw DiscError("extent de diretorio nao tem leitura de arquivo");
    }
    uint8_t sector[kSectorBytes];
    uint64_t remaining = entry.size;
    // Consecutive sectors from the entry's LBA, with a short last chunk: a size of 5000 gives
    // 2048, 2048, then 904. A size of 0 never calls the sink.
    for (uint64_t lba = entry.lba; remaining > 0; ++lba) {
        image_->readSector(checked_lba(lba), sector);
        const size_t chunk = static_cast<size_t>(std::min<uint64_t>(remaining, kSectorBytes));
        sink(sector, chunk);
        remaining -= chunk;
    }
}

std::vector<uint8_t> Iso9660::readAll(const IsoEntry& entry) const {
    if (entry.isDir) {
        throw DiscError("extent de diretorio nao tem leitura de arquivo");
    }
    // The limit is checked before the buffer is allocated.
    if (entry.size > kIsoMaxReadAllBytes) {
        throw DiscError("arquivo grande demais para leitura inteira: " + entry.path + " (" +
                        std::to_string(entry.size) + " bytes)");
    }
    std::vector<uint8_t> bytes(entry.size);
    size_t offset = 0;
    read(entry, [&](const uint8_t* data, size_t count) {
        std::memcpy(bytes.data() + offset, data, count);
        offset += count;
    });
    return bytes;
}

} // namespace vk
