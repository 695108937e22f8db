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

// What every step of one preparation reads from and reports to.
struct Preparation {
    CdiImage& image;
    const fs::path& dataDir;
    const Progress& progress;
    const std::atomic<bool>* cancel;
    PrepareResult& result;
};

// IP.BIN: the first 16 sectors of the data track.
IpBin read_ip_bin(CdiImage& image, const CdiTrack& dataTrack) {
    std::vector<uint8_t> ipBytes(16 * kSectorBytes);
    for (uint32_t k = 0; k < 16; ++k) {
        image.readSector(dataTrack.startLba + k, ipBytes.data() + k * kSectorBytes);
    }
    return parse_ip_bin(ipBytes.data(), ipBytes.size());
}

const IsoEntry& find_boot_file(const Iso9660& iso, const IpBin& ip) {
    const IsoEntry* boot = iso.find(ip.bootFileName);
    if (!boot || boot->isDir) {
        throw RuntimeDataError("executavel de boot " + ip.bootFileName + " nao encontrado");
    }
    return *boot;
}

// The files of the disc in walk order, the order of the manifest's file lines.
std::vector<const IsoEntry*> files_of(const Iso9660& iso) {
    std::vector<const IsoEntry*> files;
    for (const IsoEntry& e : iso.entries()) {
        if (!e.isDir) {
            files.push_back(&e);
        }
    }
    return files;
}

// The files, streamed from the image in runs of sectors. kLanes files are under way at a
// time, their runs read in turn, each written and hashed by a lane of its own. Each
// finished file marks its sectors in the sector map.
class FileExtraction {
  public:
    FileExtraction(const Preparation& prep, std::vector<uint8_t>& map,
                   const std::vector<const IsoEntry*>& files)
        : prep_(prep), map_(map), files_(files) {
        for (const IsoEntry* e : files) {
            totalBytes_ += e->size;
        }
        for (size_t k = 0; k < kLanes; ++k) {
            lanes_.emplace_back(size_t(kRunSectors) * kSectorBytes);
        }
    }

    // The digest of each file, in the order of the files.
    std::vector<std::string> extract() {
        for (bool going = true; going;) {
            going = false;
            for (size_t k = 0; k < kLanes; ++k) {
                if (!under_[k].entry && targets_.size() < files_.size()) {
                    start(k);
                }
                if (under_[k].entry) {
                    going = true;
                    step(k);
                }
            }
        }
        std::vector<std::string> digests(files_.size());
        for (ExtractLane& lane : lanes_) {
            for (auto& [number, digest] : lane.digests()) {
                digests[number] = std::move(digest);
            }
        }
        throwIfNotWritten();
        return digests;
    }

  private:
    struct Extraction {
        const IsoEntry* entry = nullptr;
        uint32_t sectors = 0;
        uint32_t done = 0;
        bool tail = false;
    };

    void throwIfNotWritten() {
        std::optional<ExtractLane::Failure> first;
        for (ExtractLane& lane : lanes_) {
            const std::optional<ExtractLane::Failure> failed = lane.failedFile();
            first = failed && (!first || failed->file < first->file) ? failed : first;
        }
        if (first) {
            throw write_error("falha ao gravar " + path_to_utf8(targets_[first->file]),
                              first->code);
        }
    }

    // A cancellation lets the other files under way finish first: a file being copied is
    // never cut short by it.
    void throwIfCancelled() {
        if (prep_.cancel && prep_.cancel->load()) {
            for (size_t other = 0; other < kLanes; ++other) {
                while (under_[other].entry) {
                    step(other);
                }
            }
            throw_if_cancelled(prep_.cancel);
        }
    }

    // The next file, begun in lane k.
    void start(size_t k) {
        const IsoEntry& e = *files_[targets_.size()];
        throwIfNotWritten();
        throwIfCancelled();
        if (!is_safe_relative_path(e.path)) {
            throw RuntimeDataError("caminho invalido no disco: " + e.path);
        }
        const fs::path target = prep_.dataDir / "disc" / utf8_to_path(e.path);
        fs::create_directories(target.parent_path());
        lanes_[k].beginFile(targets_.size(), target);
        targets_.push_back(target);
        under_[k] = {&e, sectors_for_bytes(e.size), 0, false};
    }

    // One run of sectors of the file under way in lane k.
    void step(size_t k) {
        Extraction& x = under_[k];
        if (x.done < x.sectors) {
            const IsoEntry& e = *x.entry;
            const uint32_t count = std::min(x.sectors - x.done, kRunSectors);
            uint8_t* run = lanes_[k].freeBuffer();
            prep_.image.readSectors(e.lba + x.done, count, run);
            const uint64_t offset = uint64_t(x.done) * kSectorBytes;
            const size_t bytes = static_cast<size_t>(
                std::min<uint64_t>(e.size - offset, uint64_t(count) * kSectorBytes));
            lanes_[k].write(run, bytes);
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
    }

    void finish(size_t k) {
        Extraction& x = under_[k];
        const IsoEntry& e = *x.entry;
        lanes_[k].endFile();
        markSectors(x);
        PrepareResult& result = prep_.result;
        ++result.fileCount;
        result.fileBytes += e.size;
        report(prep_.progress,
               totalBytes_ == 0 ? 0.7 : 0.7 * double(result.fileBytes) / double(totalBytes_),
               "arquivos do disco: " + std::to_string(result.fileCount));
        x.entry = nullptr;
    }

    void markSectors(const Extraction& x) {
        const IsoEntry& e = *x.entry;
        for (uint64_t j = 0; j < x.sectors && e.lba + j < map_.size(); ++j) {
            uint8_t& mark = map_[e.lba + j];
            mark = mark == kNoFileData ? kFileData : mark;
        }
        const uint64_t last = uint64_t(e.lba) + x.sectors - 1;
        if (x.tail && last < map_.size()) {
            map_[last] = kFileTail;
        }
    }

    const Preparation& prep_;
    std::vector<uint8_t>& map_;
    const std::vector<const IsoEntry*>& files_;
    uint64_t totalBytes_ = 0;
    std::deque<ExtractLane> lanes_; // a deque: lanes can be neither copied nor moved
    Extraction under_[kLanes];
    std::vector<fs::path> targets_;
};

std::string file_lines(const std::vector<const IsoEntry*>& files,
                       const std::vector<std::string>& digests) {
    std::string lines;
    for (size_t k = 0; k < files.size(); ++k) {
        const IsoEntry& e = *files[k];
        lines += "file " + std::to_string(e.lba) + " " + std::to_string(e.size) + " " + digests[k] +
                 " " + e.path + "\n";
    }
    return lines;
}

uint64_t data_track_sectors(const CdiImage& image) {
    uint64_t total = 0;
    for (const CdiTrack& t : image.tracks()) {
        total += t.mode != 0 ? t.length : 0;
    }
    return total;
}

// Everything else of the data tracks that is not blank: descriptors, directories, IP.BIN,
// padding with content, kept in disc_meta.idx (LBAs) and disc_meta.bin (sectors). Runs of
// sectors without file data are read in one piece, never across a progress point.
class SystemSectors {
  public:
    SystemSectors(const Preparation& prep, const std::vector<uint8_t>& map)
        : prep_(prep), map_(map), idx_(prep.dataDir / "disc_meta.idx"),
          bin_(prep.dataDir / "disc_meta.bin"), totalSectors_(data_track_sectors(prep.image)),
          sectors_(size_t(kRunSectors) * kSectorBytes) {}

    void write() {
        for (const CdiTrack& t : prep_.image.tracks()) {
            if (t.mode != 0) {
                writeTrack(t);
            }
        }
        const std::error_code idxError = idx_.close();
        const std::error_code binError = bin_.close();
        if (idxError || binError) {
            throw write_error("falha ao gravar os setores do sistema em " +
                                  path_to_utf8(prep_.dataDir),
                              idxError ? idxError : binError);
        }
    }

  private:
    uint8_t markOf(uint64_t lba) const { return lba < map_.size() ? map_[lba] : kNoFileData; }

    void writeTrack(const CdiTrack& t) {
        const uint64_t end = uint64_t(t.startLba) + t.length;
        for (uint64_t lba = t.startLba; lba < end;) {
            if (done_ % kCancelEvery == 0) {
                throw_if_cancelled(prep_.cancel);
                report(prep_.progress, 0.7 + 0.3 * double(done_) / double(totalSectors_),
                       "setores do sistema e diretorios");
            }
            const uint64_t limit =
                std::min<uint64_t>({end - lba, kRunSectors, kCancelEvery - done_ % kCancelEvery});
            uint64_t count = 0;
            while (count < limit && markOf(lba + count) != kFileData) {
                ++count;
            }
            if (count == 0) {
                ++lba;
                ++done_;
                continue;
            }
            keepRun(lba, count);
            lba += count;
            done_ += count;
        }
    }

    // The sectors of a run without file data, each kept unless it is blank and belongs to
    // no file.
    void keepRun(uint64_t lba, uint64_t count) {
        prep_.image.readSectors(static_cast<uint32_t>(lba), static_cast<uint32_t>(count),
                                sectors_.data());
        for (uint64_t k = 0; k < count; ++k) {
            const uint8_t* sector = sectors_.data() + k * kSectorBytes;
            if (markOf(lba + k) == kNoFileData &&
                std::all_of(sector, sector + kSectorBytes, [](uint8_t b) { return b == 0; })) {
                continue;
            }
            put_u32(idx_, static_cast<uint32_t>(lba + k));
            bin_.write(sector, kSectorBytes);
            ++prep_.result.metaSectors;
        }
    }

    const Preparation& prep_;
    const std::vector<uint8_t>& map_;
    OutputFile idx_;
    OutputFile bin_;
    const uint64_t totalSectors_;
    std::vector<uint8_t> sectors_;
    uint64_t done_ = 0; // data-track sectors passed, the measure of progress
};

void write_system_sectors(const Preparation& prep, const std::vector<uint8_t>& map) {
    SystemSectors(prep, map).write();
}

void write_manifest(const Preparation& prep, const IpBin& ip, const Identified& id,
                    const std::string& fileLines) {
    const CdiImage& image = prep.image;
    std::ostringstream out;
    out.imbue(std::locale::classic());
    out << "vk-runtime-data " << kManifestFormat << "\n"
        << "# Dados do Varnok preparados pelo Builder a partir do CDI do usuario. Nao "
           "publique.\n"
        << "version " << prep.result.version << "\n"
        << "boot " << ip.bootFileName << " " << id.bootHash << " " << (id.scrambled ? 1 : 0) << " "
        << image.dataTrack().startLba << "\n"
        << "meta " << hash_file(prep.dataDir / "disc_meta.idx") << " "
        << hash_file(prep.dataDir / "disc_meta.bin") << "\n";
    for (const CdiTrack& t : image.tracks()) {
        out << "track " << t.number << " " << t.session << " " << t.startLba << " " << t.length
            << " " << (t.mode != 0 ? 1 : 0) << "\n";
    }
    out << fileLines;
    const fs::path manifest = prep.dataDir / "disc.manifest";
    if (const std::error_code ec = replace_file_contents(manifest, out.str())) {
        throw write_error("falha ao gravar " + path_to_utf8(manifest), ec);
    }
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
    const Preparation prep{image, dataDir, progress, cancel, result};
    const CdiTrack& dataTrack = image.dataTrack();
    const IpBin ip = read_ip_bin(image, dataTrack);
    const Iso9660 iso(image, dataTrack.startLba + 16);
    const Identified id = identify(iso, find_boot_file(iso, ip), ip, known);
    result.version = id.version;
    check_files(image, iso);
    std::vector<uint8_t> map(map_size(image), kNoFileData);
    prepare_folder(dataDir);
    const std::vector<const IsoEntry*> files = files_of(iso);
    const std::vector<std::string> digests = FileExtraction(prep, map, files).extract();
    write_system_sectors(prep, map);
    write_manifest(prep, ip, id, file_lines(files, digests));
    report(progress, 1.0, "dados prontos");
    return result;
}

} // namespace detail

} // namespace vk::disc
