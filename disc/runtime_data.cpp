#include "disc/runtime_data.h"

#include "disc/boot_scramble.h"
#include "disc/extract_lane.h"
#include "disc/ip_bin.h"
#include "disc/iso9660.h"
#include "foundation/file_write.h"
#include "foundation/reserved_name.h"
#include "foundation/sha256.h"
#include "foundation/text.h"

#include <algorithm>
#include <deque>
#include <locale>
#include <map>
#include <optional>
#include <sstream>
#include <vector>

namespace vk::disc {

namespace fs = std::filesystem;

namespace {

constexpr uint32_t kCancelEvery = 16384;
// Sectors read from the image in one piece: 1 MiB of file data.
constexpr uint32_t kRunSectors = 512;
// Files extracted at a time, each by a lane of its own.
constexpr size_t kLanes = 3;

// Sector map values.
constexpr uint8_t kNoFileData = 0;
constexpr uint8_t kFileData = 1;
constexpr uint8_t kFileTail = 2; // last sector of a file, with other bytes after its end

struct Identified {
    std::string version;
    std::string bootHash;
    bool scrambled = false;
};

Identified identify(const Iso9660& iso, const IsoEntry& boot, const IpBin& ip,
                    std::span<const KnownBootExecutable> known) {
    const std::vector<uint8_t> stored = iso.readAll(boot);
    for (int pass = 0; pass < 2; ++pass) {
        const std::string digest = pass == 0 ? hash_bytes(stored.data(), stored.size()) : [&] {
            const std::vector<uint8_t> plain = descramble_boot_file(stored);
            return hash_bytes(plain.data(), plain.size());
        }();
        Identified found;
        for (const KnownBootExecutable& row : known) {
            if (digest == row.sha256) {
                found.version = row.label;
            }
        }
        if (!found.version.empty()) {
            found.bootHash = digest;
            found.scrambled = pass == 1;
            return found;
        }
    }
    throw RuntimeDataError("versao nao suportada: " + ip.productNumber + " " + ip.productVersion +
                           " (o executavel de boot nao tem o hash da versao recompilada)");
}

// The data track that holds the whole extent [lba, lba + count), if any.
const CdiTrack* data_track_holding(const CdiImage& image, uint64_t lba, uint64_t count) {
    for (const CdiTrack& t : image.tracks()) {
        if (t.mode != 0 && lba >= t.startLba && lba - t.startLba + count <= t.length) {
            return &t;
        }
    }
    return nullptr;
}

// What a hostile or damaged disc could make the extraction do, refused before the data
// folder is touched: names that leave the folder or reach a device, two files that would
// land on one name, and extents that lie in no data track (a 4 GiB "file" on a small
// image), whose sectors the prepared data could never give back. The extent may lie in
// any data track: on a data/data disc the file system of the last session names files
// that were written in the first. Files may share sectors (one extent under two names, an
// empty file at another's LBA): each file is extracted from the disc as stored, and the
// sector rebuild looks back for the covering file, so shared sectors come back as they are.
void check_files(const CdiImage& image, const Iso9660& iso) {
    std::map<std::string, std::string> names;
    for (const IsoEntry& e : iso.entries()) {
        if (e.isDir) {
            continue;
        }
        if (!is_safe_relative_path(e.path)) {
            throw RuntimeDataError("caminho invalido no disco: " + e.path);
        }
        const auto [it, fresh] = names.emplace(to_lower_ascii(e.path), e.path);
        if (!fresh) {
            throw RuntimeDataError("arquivo repetido no disco: " + e.path);
        }
        const uint64_t count = sectors_for_bytes(e.size);
        if (count > 0 && !data_track_holding(image, e.lba, count)) {
            throw RuntimeDataError("arquivo fora da faixa de dados do disco: " + e.path);
        }
    }
}

uint64_t map_size(const CdiImage& image) {
    uint64_t end = 0;
    for (const CdiTrack& t : image.tracks()) {
        end = std::max(end, uint64_t(t.startLba) + t.length);
    }
    if (end > kMaxDiscSectors) {
        throw RuntimeDataError("imagem com setores alem do tamanho de um disco real: LBA " +
                               std::to_string(end));
    }
    return end;
}

void prepare_folder(const fs::path& dataDir) {
    std::error_code ec;
    const fs::file_status link = fs::symlink_status(dataDir, ec);
    if (!ec && fs::is_symlink(link)) {
        throw RuntimeDataError("a pasta de dados nao pode ser um link: " + path_to_utf8(dataDir));
    }
    if (!ec && fs::exists(link)) {
        bool empty = false;
        if (fs::is_directory(link)) {
            std::error_code iterError;
            fs::directory_iterator it(dataDir, iterError);
            empty = !iterError && it == fs::directory_iterator();
        } else {
            std::error_code sizeError;
            const uintmax_t size = fs::file_size(dataDir, sizeError);
            empty = !sizeError && size == 0;
        }
        if (!empty) {
            throw RuntimeDataError("a pasta de dados precisa ser nova ou vazia: " +
                                   path_to_utf8(dataDir));
        }
    }
    std::error_code createError;
    fs::create_directories(dataDir / "disc", createError);
    if (createError) {
        throw RuntimeDataError("nao foi possivel criar " + path_to_utf8(dataDir) + " (" +
                               describe_error(createError) + ")");
    }
}

void report(const Progress& progress, double value, const std::string& text) {
    if (progress) {
        progress(value, text);
    }
}

void put_u32(OutputFile& out, uint32_t v) {
    const char bytes[4] = {char(v & 0xFF), char(v >> 8 & 0xFF), char(v >> 16 & 0xFF),
                           char(v >> 24 & 0xFF)};
    out.write(bytes, 4);
}

} // namespace

RuntimeDataError write_error(const std::string& what, const std::error_code& code) {
    return RuntimeDataError(what + " (" + describe_error(code) + ")", code);
}

void throw_if_cancelled(const std::atomic<bool>* cancel) {
    if (cancel && cancel->load()) {
        throw RuntimeDataError("cancelado");
    }
}

bool is_safe_relative_path(const std::string& path) {
    if (path.empty() || path.front() == '/' || path.find('\\') != std::string::npos ||
        path.find(':') != std::string::npos) {
        return false;
    }
    size_t start = 0;
    while (start < path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos) {
            end = path.size();
        }
        const std::string part = path.substr(start, end - start);
        if (part.empty() || part == "." || part == ".." || is_windows_reserved_name(part)) {
            return false;
        }
        start = end + 1;
    }
    return true;
}

std::string hash_file(const fs::path& path) {
    return vk::sha256_file_or_empty_input(path);
}

std::string hash_bytes(const uint8_t* bytes, size_t count) {
    Sha256 hasher;
    hasher.update(bytes, count);
    return hasher.hexDigest();
}

uint32_t sectors_for_bytes(uint32_t bytes) {
    // In 64 bits: a size near 4 GiB must not wrap to a count of nothing.
    return static_cast<uint32_t>((uint64_t(bytes) + kSectorBytes - 1) / kSectorBytes);
}

fs::path utf8_to_path(const std::string& text) {
    return path_from_utf8(text);
}

std::string to_lower_ascii(std::string text) {
    const std::locale& classic = std::locale::classic();
    for (char& c : text) {
        c = std::tolower(c, classic);
    }
    return text;
}

PrepareResult prepare_runtime_data(CdiImage& image, const fs::path& dataDir,
                                   const Progress& progress, const std::atomic<bool>* cancel) {
    return detail::prepare_runtime_data(image, dataDir, progress, cancel, kKnownBootExecutables);
}

namespace detail {

PrepareResult prepare_runtime_data(CdiImage& image, const fs::path& dataDir,
                                   const Progress& progress, const std::atomic<bool>* cancel,
                                   std::span<const KnownBootExecutable> known) {
    PrepareResult result;
    const CdiTrack& dataTrack = image.dataTrack();
    std::vector<uint8_t> ipBytes(16 * kSectorBytes);
    for (uint32_t k = 0; k < 16; ++k) {
        image.readSector(dataTrack.startLba + k, ipBytes.data() + k * kSectorBytes);
    }
    const IpBin ip = parse_ip_bin(ipBytes.data(), ipBytes.size());
    const Iso9660 iso(image, dataTrack.startLba + 16);
    const IsoEntry* boot = iso.find(ip.bootFileName);
    if (!boot || boot->isDir) {
        throw RuntimeDataError("executavel de boot " + ip.bootFileName + " nao encontrado");
    }
    const Identified id = identify(iso, *boot, ip, known);
    result.version = id.version;
    check_files(image, iso);
    std::vector<uint8_t> map(map_size(image), kNoFileData);
    prepare_folder(dataDir);

    // Files, streamed from the image in runs of sectors. kLanes files are under way at a
    // time, their runs read in turn, each written and hashed by a lane of its own.
    std::vector<const IsoEntry*> files;
    uint64_t totalBytes = 0;
    for (const IsoEntry& e : iso.entries()) {
        if (!e.isDir) {
            files.push_back(&e);
            totalBytes += e.size;
        }
    }
    std::vector<fs::path> targets;
    std::vector<std::string> digests(files.size());
    {
        struct Extraction {
            const IsoEntry* entry = nullptr;
            uint32_t sectors = 0;
            uint32_t done = 0;
            bool tail = false;
        };
        std::deque<ExtractLane> lanes; // a deque: lanes can be neither copied nor moved
        for (size_t k = 0; k < kLanes; ++k) {
            lanes.emplace_back(size_t(kRunSectors) * kSectorBytes);
        }
        Extraction under[kLanes];
        const auto throw_if_not_written = [&] {
            std::optional<ExtractLane::Failure> first;
            for (ExtractLane& lane : lanes) {
                const std::optional<ExtractLane::Failure> failed = lane.failedFile();
                first = failed && (!first || failed->file < first->file) ? failed : first;
            }
            if (first) {
                throw write_error("falha ao gravar " + path_to_utf8(targets[first->file]),
                                  first->code);
            }
        };
        const auto finish = [&](size_t k) {
            Extraction& x = under[k];
            const IsoEntry& e = *x.entry;
            lanes[k].endFile();
            for (uint64_t j = 0; j < x.sectors && e.lba + j < map.size(); ++j) {
                uint8_t& mark = map[e.lba + j];
                mark = mark == kNoFileData ? kFileData : mark;
            }
            const uint64_t last = uint64_t(e.lba) + x.sectors - 1;
            if (x.tail && last < map.size()) {
                map[last] = kFileTail;
            }
            ++result.fileCount;
            result.fileBytes += e.size;
            report(progress,
                   totalBytes == 0 ? 0.7 : 0.7 * double(result.fileBytes) / double(totalBytes),
                   "arquivos do disco: " + std::to_string(result.fileCount));
            x.entry = nullptr;
        };
        // One run of sectors of the file under way in lane k.
        const auto step = [&](size_t k) {
            Extraction& x = under[k];
            if (x.done < x.sectors) {
                const IsoEntry& e = *x.entry;
                const uint32_t count = std::min(x.sectors - x.done, kRunSectors);
                uint8_t* run = lanes[k].freeBuffer();
                image.readSectors(e.lba + x.done, count, run);
                const uint64_t offset = uint64_t(x.done) * kSectorBytes;
                const size_t bytes = static_cast<size_t>(
                    std::min<uint64_t>(e.size - offset, uint64_t(count) * kSectorBytes));
                lanes[k].write(run, bytes);
                x.done += count;
                // A last sector with bytes after the file's end cannot be rebuilt from the
                // file.
                if (x.done == x.sectors) {
                    x.tail = std::any_of(run + bytes, run + size_t(count) * kSectorBytes,
                                         [](uint8_t b) { return b != 0; });
                }
            }
            if (x.done == x.sectors) {
                finish(k);
            }
        };
        const auto start = [&](size_t k) {
            const IsoEntry& e = *files[targets.size()];
            throw_if_not_written();
            // A cancellation lets the other files under way finish first: a file being
            // copied is never cut short by it.
            if (cancel && cancel->load()) {
                for (size_t other = 0; other < kLanes; ++other) {
                    while (under[other].entry) {
                        step(other);
                    }
                }
                throw_if_cancelled(cancel);
            }
            if (!is_safe_relative_path(e.path)) {
                throw RuntimeDataError("caminho invalido no disco: " + e.path);
            }
            const fs::path target = dataDir / "disc" / utf8_to_path(e.path);
            fs::create_directories(target.parent_path());
            lanes[k].beginFile(targets.size(), target);
            targets.push_back(target);
            under[k] = {&e, sectors_for_bytes(e.size), 0, false};
        };
        for (bool going = true; going;) {
            going = false;
            for (size_t k = 0; k < kLanes; ++k) {
                if (!under[k].entry && targets.size() < files.size()) {
                    start(k);
                }
                if (under[k].entry) {
                    going = true;
                    step(k);
                }
            }
        }
        for (ExtractLane& lane : lanes) {
            for (auto& [number, digest] : lane.digests()) {
                digests[number] = std::move(digest);
            }
        }
        throw_if_not_written();
    }
    std::string fileLines;
    for (size_t k = 0; k < files.size(); ++k) {
        const IsoEntry& e = *files[k];
        fileLines += "file " + std::to_string(e.lba) + " " + std::to_string(e.size) + " " +
                     digests[k] + " " + e.path + "\n";
    }

    // Everything else of the data tracks that is not blank: descriptors, directories,
    // IP.BIN, padding with content. Runs of sectors without file data are read in one
    // piece, never across a progress point.
    const fs::path idxPath = dataDir / "disc_meta.idx";
    const fs::path binPath = dataDir / "disc_meta.bin";
    {
        OutputFile idx(idxPath);
        OutputFile bin(binPath);
        uint64_t totalSectors = 0;
        for (const CdiTrack& t : image.tracks()) {
            totalSectors += t.mode != 0 ? t.length : 0;
        }
        const auto markOf = [&](uint64_t lba) { return lba < map.size() ? map[lba] : kNoFileData; };
        std::vector<uint8_t> run(size_t(kRunSectors) * kSectorBytes);
        uint64_t j = 0;
        for (const CdiTrack& t : image.tracks()) {
            if (t.mode == 0) {
                continue;
            }
            const uint64_t end = uint64_t(t.startLba) + t.length;
            for (uint64_t lba = t.startLba; lba < end;) {
                if (j % kCancelEvery == 0) {
                    throw_if_cancelled(cancel);
                    report(progress, 0.7 + 0.3 * double(j) / double(totalSectors),
                           "setores do sistema e diretorios");
                }
                const uint64_t limit =
                    std::min<uint64_t>({end - lba, kRunSectors, kCancelEvery - j % kCancelEvery});
                uint64_t count = 0;
                while (count < limit && markOf(lba + count) != kFileData) {
                    ++count;
                }
                if (count == 0) {
                    ++lba;
                    ++j;
                    continue;
                }
                image.readSectors(static_cast<uint32_t>(lba), static_cast<uint32_t>(count),
                                  run.data());
                for (uint64_t k = 0; k < count; ++k) {
                    const uint8_t* sector = run.data() + k * kSectorBytes;
                    if (markOf(lba + k) == kNoFileData &&
                        std::all_of(sector, sector + kSectorBytes,
                                    [](uint8_t b) { return b == 0; })) {
                        continue;
                    }
                    put_u32(idx, static_cast<uint32_t>(lba + k));
                    bin.write(sector, kSectorBytes);
                    ++result.metaSectors;
                }
                lba += count;
                j += count;
            }
        }
        const std::error_code idxError = idx.close();
        const std::error_code binError = bin.close();
        if (idxError || binError) {
            throw write_error("falha ao gravar os setores do sistema em " + path_to_utf8(dataDir),
                              idxError ? idxError : binError);
        }
    }

    {
        std::ostringstream out;
        out.imbue(std::locale::classic());
        out << "vk-runtime-data " << kManifestFormat << "\n"
            << "# Dados do Varnok preparados pelo Builder a partir do CDI do usuario. Nao "
               "publique.\n"
            << "version " << result.version << "\n"
            << "boot " << ip.bootFileName << " " << id.bootHash << " " << (id.scrambled ? 1 : 0)
            << " " << dataTrack.startLba << "\n"
            << "meta " << hash_file(idxPath) << " " << hash_file(binPath) << "\n";
        for (const CdiTrack& t : image.tracks()) {
            out << "track " << t.number << " " << t.session << " " << t.startLba << " " << t.length
                << " " << (t.mode != 0 ? 1 : 0) << "\n";
        }
        out << fileLines;
        const fs::path manifest = dataDir / "disc.manifest";
        if (const std::error_code ec = replace_file_contents(manifest, out.str())) {
            throw write_error("falha ao gravar " + path_to_utf8(manifest), ec);
        }
    }
    report(progress, 1.0, "dados prontos");
    return result;
}

} // namespace detail

} // namespace vk::disc
