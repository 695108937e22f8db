/*
 * Reads back prepared runtime data and rebuilds disc sectors from it. load_manifest parses
 * disc.manifest and checks that every listed file and the meta pair exist with consistent sizes.
 * RuntimeData then checks the meta digests and serves each data-track sector from disc_meta.bin,
 * from the file covering it, or as zeros. Each file is hashed the first time it is opened. Calling
 * hashAhead() lets HashAhead hash files on two threads ahead of an ascending-LBA walk.
 * verify_against_image runs that walk against an image, and verify_runtime_data only re-hashes
 * every stored file.
 */
#include "disc/runtime_reader.h"

#include "foundation/byte_reader.h"
#include "foundation/sha256.h"
#include "foundation/text.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <condition_variable>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <thread>

namespace vk::disc {

namespace fs = std::filesystem;

namespace {

// The number of sectors between cancellation checks and progress reports in verify_against_image.
// Runs are clipped so that no run spans one of these points.
constexpr uint32_t kCheckEvery = 16384;
constexpr size_t kHashBlock = 0x100000;
// Image sectors the comparison reads in one piece.
constexpr uint64_t kCompareRun = 512;

// The six characters std::isspace accepts in the classic locale, tested here without depending on
// the current locale.
bool is_blank(char c) {
    return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\r' || c == '\n';
}

// Whitespace-separated fields of one manifest line.
class Fields {
  public:
    // Keeps a reference to `line`, so the line must outlive the Fields object, as it does inside
    // parse_line.
    explicit Fields(const std::string& line) : line_(line) {}

    // Returns the next run of non-blank characters. A missing word returns empty and clears ok_
    // instead of throwing, so parse_line reports a short line once, after all its fields are read.
    std::string word() {
        skipBlanks();
        const size_t start = pos_;
        while (pos_ < line_.size() && !is_blank(line_[pos_])) {
            ++pos_;
        }
        if (pos_ == start) {
            ok_ = false;
        }
        return line_.substr(start, pos_ - start);
    }

    // The whole word must be consumed. "12x", a sign on an unsigned type, or an overflowing value
    // all clear ok_. from_chars leaves `value` untouched on failure, so the result is then 0.
    template <typename T>
    T number() {
        const std::string text = word();
        T value{};
        const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
        if (ec != std::errc() || end != text.data() + text.size()) {
            ok_ = false;
        }
        return value;
    }

    // Returns everything after the leading blanks, including inner and trailing spaces, so a file
    // path may contain spaces. An empty rest does not clear ok_, but is_safe_relative_path rejects
    // an empty path.
    std::string rest() {
        skipBlanks();
        return line_.substr(pos_);
    }

    bool ok() const { return ok_; }

  private:
    void skipBlanks() {
        while (pos_ < line_.size() && is_blank(line_[pos_])) {
            ++pos_;
        }
    }

    const std::string& line_;
    size_t pos_ = 0;
    bool ok_ = true;
};

// A repeated scalar key overwrites the earlier value, while track and file lines append. Words
// after the expected fields are not checked, except in a file line, where they become part of the
// path.
void parse_line(DiscManifest& m, const std::string& line, uint64_t number) {
    Fields f(line);
    const std::string key = f.word();
    if (key == "vk-runtime-data") {
        m.format = f.number<int>();
    } else if (key == "version") {
        m.version = f.word();
    } else if (key == "boot") {
        m.bootName = f.word();
        m.bootHash = f.word();
        m.scrambled = f.number<int>() != 0;
        m.bootLba = f.number<uint32_t>();
    } else if (key == "meta") {
        m.metaIdxHash = f.word();
        m.metaBinHash = f.word();
    } else if (key == "track") {
        ManifestTrack t;
        t.number = f.number<uint32_t>();
        t.session = f.number<uint32_t>();
        t.start = f.number<uint32_t>();
        t.length = f.number<uint32_t>();
        t.isData = f.number<int>() != 0;
        m.tracks.push_back(t);
    } else if (key == "file") {
        ManifestFile file;
        file.lba = f.number<uint32_t>();
        file.size = f.number<uint32_t>();
        file.sha256 = f.word();
        file.path = f.rest();
        // The path is checked at parse time, so no later join with dataDir / "disc" can leave that
        // folder or reach a device name.
        if (!is_safe_relative_path(file.path)) {
            throw RuntimeDataError(manifest_line_error(number, "caminho invalido"));
        }
        m.files.push_back(std::move(file));
    } else {
        throw RuntimeDataError(manifest_line_error(number, "chave desconhecida " + key));
    }
    // This runs after the key's fields are stored, so a line with missing fields still throws
    // before anyone uses the manifest.
    if (!f.ok()) {
        throw RuntimeDataError(manifest_line_error(number, "campos faltando"));
    }
}

// Checks only existence and size; content is checked by digest later. Every problem is counted,
// but only the first five file paths are kept as examples, plus one entry for the meta pair.
void check_presence(const fs::path& dataDir, const DiscManifest& m) {
    uint64_t problems = 0;
    std::vector<std::string> examples;
    for (const ManifestFile& file : m.files) {
        std::error_code ec;
        const uintmax_t size = fs::file_size(dataDir / "disc" / utf8_to_path(file.path), ec);
        if (ec || size != file.size) {
            if (++problems <= 5) {
                examples.push_back(file.path + (ec ? " (ausente)" : " (tamanho diferente)"));
            }
        }
    }
    std::error_code idxError, binError;
    const uintmax_t idxSize = fs::file_size(dataDir / "disc_meta.idx", idxError);
    const uintmax_t binSize = fs::file_size(dataDir / "disc_meta.bin", binError);
    // Each kept sector has a 4-byte LBA in idx and a kSectorBytes record in bin. For example, a
    // 12-byte idx means 3 sectors, so bin must be 3 * kSectorBytes bytes.
    if (idxError || binError || idxSize % 4 != 0 || binSize != idxSize / 4 * kSectorBytes) {
        ++problems;
        examples.push_back("disc_meta.idx/disc_meta.bin (ausente ou inconsistente)");
    }
    if (problems > 0) {
        std::string text = "dados do jogo incompletos em " + path_to_utf8(dataDir) + ": " +
                           std::to_string(problems) + " problema(s), por exemplo:";
        for (const std::string& e : examples) {
            text += "\n  " + e;
        }
        throw RuntimeDataError(text + "\n" + reinstall_hint());
    }
}

// Rounds up to whole 2048-byte sectors in 64 bits: size 0 gives 0, 2048 gives 1, 2049 gives 2.
// Zero-sized files therefore cover no sector.
uint64_t file_sectors(const ManifestFile& f) {
    return (uint64_t(f.size) + 2047) / 2048;
}

void report(const Progress& progress, double value, const std::string& text) {
    if (progress) {
        progress(value, text);
    }
}

// SHA-256 of the rest of the file, read in 1 MiB blocks; given up (an empty text) when
// `stop` is set.
std::string hash_contents(SectorFile& file, const std::atomic<bool>* stop = nullptr) {
    Sha256 hasher;
    std::vector<char> block(kHashBlock);
    std::ifstream& in = file.stream();
    // Hashes from the stream's current position. The last short read is hashed through gcount()
    // and then ends the loop, leaving eof/fail set until rewind() clears them.
    while (in) {
        if (stop && stop->load()) {
            return {};
        }
        in.read(block.data(), static_cast<std::streamsize>(block.size()));
        hasher.update(block.data(), static_cast<size_t>(in.gcount()));
    }
    return hasher.hexDigest();
}

} // namespace

// The buffer is installed before the file is opened. position_ starts at 0 to match the fresh
// stream.
bool SectorFile::open(const fs::path& path) {
    stream_.rdbuf()->pubsetbuf(buffer_.data(), static_cast<std::streamsize>(buffer_.size()));
    stream_.open(path, std::ios::binary);
    position_ = 0;
    return static_cast<bool>(stream_);
}

// position_ tracks where the stream stands, so consecutive reads skip seekg. Reading offset 20480
// and then 22528 with count 2048 seeks only once. clear() drops the eof/fail bits a short read
// leaves behind.
bool SectorFile::readAt(uint64_t offset, uint8_t* out, size_t count) {
    if (offset != position_) {
        stream_.clear();
        stream_.seekg(static_cast<std::streamoff>(offset));
    }
    stream_.read(reinterpret_cast<char*>(out), static_cast<std::streamsize>(count));
    if (stream_.gcount() != static_cast<std::streamsize>(count)) {
        // After a short read the true position is unknown, so the next call is forced to seek.
        position_ = kUnknown;
        return false;
    }
    position_ = offset + count;
    return true;
}

// Needed after hashing, which reads the stream to its end without updating position_.
void SectorFile::rewind() {
    stream_.clear();
    stream_.seekg(0);
    position_ = 0;
}

const std::string& reinstall_hint() {
    static const std::string hint =
        "Gere a instalacao de novo com o Varnok Builder (a partir do seu CDI).";
    return hint;
}

// `line` counts every physical line from 1, including comments and blank lines, as counted by
// load_manifest.
std::string manifest_line_error(uint64_t line, const std::string& what) {
    return "disc.manifest invalido (linha " + std::to_string(line) + ": " + what + "). " +
           reinstall_hint();
}

// Order of checks: every line is parsed first, then the format, then the required keys, then file
// presence. A line that fails to parse is reported before any format mismatch.
DiscManifest load_manifest(const fs::path& dataDir) {
    std::ifstream in(dataDir / "disc.manifest", std::ios::binary);
    if (!in) {
        throw RuntimeDataError("dados do jogo nao encontrados em " + path_to_utf8(dataDir) +
                               " (falta disc.manifest). " + reinstall_hint());
    }
    DiscManifest m;
    std::string line;
    uint64_t number = 0;
    while (std::getline(in, line)) {
        ++number;
        // Accepts CRLF line endings.
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        // Only an empty line or one starting exactly with '#' is skipped. A line of spaces reaches
        // parse_line with an empty key and fails as an unknown key.
        if (line.empty() || line.front() == '#') {
            continue;
        }
        parse_line(m, line, number);
    }
    if (m.format != kManifestFormat) {
        throw RuntimeDataError("dados do jogo em formato " + std::to_string(m.format) +
                               "; este executavel usa o formato " +
                               std::to_string(kManifestFormat) + ". " + reinstall_hint());
    }
    // A manifest with no file lines is accepted; tracks, boot and meta are not optional.
    if (m.tracks.empty() || m.bootName.empty() || m.metaIdxHash.empty() || m.metaBinHash.empty()) {
        throw RuntimeDataError("disc.manifest incompleto. " + reinstall_hint());
    }
    check_presence(dataDir, m);
    return m;
}

// The data files hashed on two threads of their own, in LBA order and a few files ahead
// of a walk over the disc in that order. SHA-256 is the slowest part of the walk; this
// way it is done before the walk needs a file, and on two files at once. Each file is
// handed over open, through the very stream that was hashed, so that what the walk reads
// afterwards is what was checked.
class RuntimeData::HashAhead {
  public:
    // `file` stands at its end after hashing; openFile rewinds it once the digest matches.
    struct Checked {
        std::unique_ptr<SectorFile> file; // read to its end
        std::string digest;
    };

    // The threads start at once and read data_.fileOrder_ and data_.manifest_, so both must
    // already be complete, as they are when hashAhead() runs after construction.
    explicit HashAhead(const RuntimeData& data) : data_(data) {
        for (std::thread& t : threads_) {
            t = std::thread([this] { run(); });
        }
    }
    HashAhead(const HashAhead&) = delete;
    HashAhead& operator=(const HashAhead&) = delete;
    // stop_ is set under the lock so that waiting threads see it. Threads in the middle of hashing
    // see it through the atomic and abandon the file before the joins.
    ~HashAhead() {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        wake_.notify_all();
        for (std::thread& t : threads_) {
            t.join();
        }
    }

    // The file at `place` of fileOrder_, once hashed; nothing when the walk has already
    // gone past it. Files before it are no longer wanted.
    std::optional<Checked> take(size_t place) {
        // Example: with claimed_ 3, take(7) drops ready places 3 to 6 and sets claimed_ to 7, so
        // workers skip ahead, then waits for place 7. A stored nullopt (a failed check) also ends
        // the wait, and the caller then opens the file itself. Afterwards claimed_ is 8, letting
        // workers move on to place 11.
        std::unique_lock lock(mutex_);
        if (place < claimed_) {
            return std::nullopt;
        }
        claimed_ = place;
        ready_.erase(ready_.begin(), ready_.lower_bound(place));
        wake_.notify_all();
        wake_.wait(lock, [&] { return ready_.count(place) != 0; });
        std::optional<Checked> checked = std::move(ready_[place]);
        ready_.erase(place);
        claimed_ = place + 1;
        wake_.notify_all();
        return checked;
    }

  private:
    // Workers hash at most this many places from claimed_: with claimed_ 5, places 5 to 8.
    static constexpr size_t kAhead = 4;

    // The wait predicate also moves next_ up to claimed_, so places the walk skipped are never
    // hashed. next_++ under the lock gives the two threads distinct places. Hashing runs unlocked,
    // and a result the walk has already passed is dropped.
    void run() {
        std::unique_lock lock(mutex_);
        for (;;) {
            wake_.wait(lock, [&] {
                next_ = std::max(next_, claimed_);
                return stop_ || (next_ < data_.fileOrder_.size() && next_ < claimed_ + kAhead);
            });
            if (stop_) {
                return;
            }
            const size_t place = next_++;
            lock.unlock();
            std::optional<Checked> checked = check(data_.fileOrder_[place]);
            lock.lock();
            if (place >= claimed_) {
                ready_[place] = std::move(checked);
                wake_.notify_all();
            }
        }
    }

    // Nothing for a file the walk never opens (it covers no sector) or on any failure:
    // the walk then opens and hashes the file itself and reports what it finds.
    std::optional<Checked> check(uint64_t index) const {
        // A zero-sized file covers no sector, so coveringFile never returns it and openFile never
        // asks for it.
        const ManifestFile& f = data_.manifest_.files[index];
        if (f.size == 0) {
            return std::nullopt;
        }
        try {
            Checked checked{std::make_unique<SectorFile>(), {}};
            if (!checked.file->open(data_.dataDir_ / "disc" / utf8_to_path(f.path))) {
                return std::nullopt;
            }
            checked.digest = hash_contents(*checked.file, &stop_);
            return checked;
        } catch (const std::exception&) {
            return std::nullopt;
        }
    }

    const RuntimeData& data_;
    // Keyed by place in fileOrder_. A nullopt value means the check failed, and it still wakes
    // take().
    std::map<size_t, std::optional<Checked>> ready_;
    size_t claimed_ = 0;             // the walk wants no place before this one
    size_t next_ = 0;                // the next place to hash
    std::atomic<bool> stop_ = false; // also read while hashing, without the lock
    std::mutex mutex_;
    std::condition_variable wake_;
    std::thread threads_[2];
};

// load_manifest has already checked presence and sizes. The meta digests are checked before the
// LBAs are read.
RuntimeData::RuntimeData(const fs::path& dataDir)
    : dataDir_(dataDir), manifest_(load_manifest(dataDir)) {
    const fs::path idxPath = dataDir / "disc_meta.idx";
    const fs::path binPath = dataDir / "disc_meta.bin";
    if (hash_file(idxPath) != manifest_.metaIdxHash ||
        hash_file(binPath) != manifest_.metaBinHash) {
        throw RuntimeDataError("setores de sistema alterados ou corrompidos. " + reinstall_hint());
    }
    verified_.assign(manifest_.files.size(), false);
    {
        std::ifstream idx(idxPath, std::ios::binary);
        uint8_t v[4];
        // Stops at the first incomplete 4-byte record; check_presence has made the idx size a
        // multiple of 4.
        while (idx.read(reinterpret_cast<char*>(v), sizeof v)) {
            metaLbas_.push_back(ByteCursor(ByteView(v, sizeof v)).u32());
        }
    }
    // readSector looks LBAs up with lower_bound, and the position found is also the record's index
    // in disc_meta.bin.
    if (!std::is_sorted(metaLbas_.begin(), metaLbas_.end())) {
        throw RuntimeDataError("disc_meta.idx fora de ordem. " + reinstall_hint());
    }
    if (!metaBin_.open(binPath)) {
        throw RuntimeDataError("nao foi possivel abrir " + path_to_utf8(binPath));
    }
    fileOrder_.resize(manifest_.files.size());
    for (uint64_t i = 0; i < fileOrder_.size(); ++i) {
        fileOrder_[i] = i;
    }
    // Sorted by LBA, then by size. At a shared LBA the larger file comes later and is met first by
    // coveringFile's backward scan: (100, 0 bytes) sorts before (100, 5000 bytes). Ties in both
    // keys land in an unspecified order.
    std::sort(fileOrder_.begin(), fileOrder_.end(), [&](uint64_t a, uint64_t b) {
        const ManifestFile& fa = manifest_.files[a];
        const ManifestFile& fb = manifest_.files[b];
        return fa.lba != fb.lba ? fa.lba < fb.lba : fa.size < fb.size;
    });
    // reach_[k] is the furthest end sector among the files at places 0..k. For files (lba 100, 3
    // sectors) and (101, 1 sector), both reach values are 103.
    reach_.resize(fileOrder_.size());
    uint64_t reach = 0;
    for (size_t k = 0; k < fileOrder_.size(); ++k) {
        const ManifestFile& f = manifest_.files[fileOrder_[k]];
        reach = std::max(reach, f.lba + file_sectors(f));
        reach_[k] = reach;
    }
}

// upper_bound finds the first file starting after lba, and the scan walks back from there. With
// the files above and lba 102, place 1 covers only 101, and place 0 covers 100 to 102, so it is
// returned. The scan stops once reach_ shows that no earlier file gets that far.
const ManifestFile* RuntimeData::coveringFile(uint32_t lba, uint64_t& index) const {
    const auto after = std::upper_bound(
        fileOrder_.begin(), fileOrder_.end(), lba,
        [&](uint32_t value, uint64_t i) { return value < manifest_.files[i].lba; });
    // Nearest first, however many files start inside the one that covers the sector;
    // stop where no earlier file reaches this far.
    for (size_t k = static_cast<size_t>(after - fileOrder_.begin()); k-- > 0;) {
        if (reach_[k] <= lba) {
            break;
        }
        const ManifestFile& f = manifest_.files[fileOrder_[k]];
        // Unsigned subtraction is safe here because upper_bound guarantees f.lba <= lba.
        if (lba - f.lba < file_sectors(f)) {
            index = fileOrder_[k];
            return &f;
        }
    }
    return nullptr;
}

// Returns false only for an LBA in no track or in a non-data track; when tracks overlap, the last
// match wins. Meta is checked before files. Preparation keeps a file's last sector in
// disc_meta.bin when it holds bytes past the file's end, so that sector comes back whole.
bool RuntimeData::readSector(uint32_t lba, uint8_t* out) {
    const ManifestTrack* track = nullptr;
    for (const ManifestTrack& t : manifest_.tracks) {
        if (t.start <= lba && lba - t.start < t.length) {
            track = &t;
        }
    }
    if (!track || !track->isData) {
        return false;
    }
    const auto meta = std::lower_bound(metaLbas_.begin(), metaLbas_.end(), lba);
    if (meta != metaLbas_.end() && *meta == lba) {
        const uint64_t at = uint64_t(meta - metaLbas_.begin()) * kSectorBytes;
        if (!metaBin_.readAt(at, out, kSectorBytes)) {
            throw RuntimeDataError("falha ao ler " + path_to_utf8(dataDir_ / "disc_meta.bin") +
                                   ". " + reinstall_hint());
        }
        return true;
    }
    uint64_t index = 0;
    const ManifestFile* file = coveringFile(lba, index);
    // A sector in neither meta nor a file is blank, since preparation drops only blank sectors
    // that belong to no file.
    if (!file) {
        std::memset(out, 0, kSectorBytes);
        return true;
    }
    // Example: a 5000-byte file at its third sector gives offset 4096 and count 904, so the last
    // 1144 bytes are zero-filled.
    const uint64_t offset = uint64_t(lba - file->lba) * kSectorBytes;
    const uint64_t count = std::min<uint64_t>(file->size - offset, kSectorBytes);
    if (!openFile(index).readAt(offset, out, static_cast<size_t>(count))) {
        throw RuntimeDataError("falha ao ler o arquivo de dados " + file->path + ". " +
                               reinstall_hint());
    }
    std::memset(out + count, 0, kSectorBytes - count);
    return true;
}

// Keeps a small most-recently-used cache: a hit moves to the back, and a miss evicts the front
// once the cache is full. verified_ makes each file hashed at most once per RuntimeData, even
// after eviction. The returned reference lasts until that entry is evicted.
SectorFile& RuntimeData::openFile(uint64_t index) {
    const auto cached = std::find_if(openFiles_.begin(), openFiles_.end(),
                                     [&](const auto& entry) { return entry.first == index; });
    if (cached != openFiles_.end()) {
        std::rotate(cached, cached + 1, openFiles_.end());
        return *openFiles_.back().second;
    }
    const ManifestFile& file = manifest_.files[index];
    std::unique_ptr<SectorFile> opened;
    std::string digest;
    // The background hash is used only for files not yet verified, through placeOf_, which
    // hashAhead() built.
    if (ahead_ && !verified_[index]) {
        if (std::optional<HashAhead::Checked> checked = ahead_->take(placeOf_[index])) {
            opened = std::move(checked->file);
            digest = std::move(checked->digest);
        }
    }
    if (!opened) {
        opened = std::make_unique<SectorFile>();
        if (!opened->open(dataDir_ / "disc" / utf8_to_path(file.path))) {
            throw RuntimeDataError("arquivo de dados do jogo ausente: " + file.path + ". " +
                                   reinstall_hint());
        }
        if (!verified_[index]) {
            digest = hash_contents(*opened);
        }
    }
    if (!verified_[index]) {
        if (digest != file.sha256) {
            throw RuntimeDataError("arquivo de dados do jogo alterado ou corrompido: " + file.path +
                                   ". " + reinstall_hint());
        }
        // Hashing left the stream at its end, so it is returned to offset 0 before readAt uses it.
        opened->rewind();
        verified_[index] = true;
    }
    if (openFiles_.size() >= kOpenFileCache) {
        openFiles_.erase(openFiles_.begin());
    }
    openFiles_.emplace_back(index, std::move(opened));
    return *openFiles_.back().second;
}

// Can be called more than once. placeOf_ inverts fileOrder_ (placeOf_[fileOrder_[p]] = p), so
// openFile can turn a manifest index into a place for take().
void RuntimeData::hashAhead() {
    if (ahead_) {
        return;
    }
    placeOf_.resize(fileOrder_.size());
    for (size_t place = 0; place < fileOrder_.size(); ++place) {
        placeOf_[fileOrder_[place]] = place;
    }
    ahead_ = std::make_unique<HashAhead>(*this);
}

// Defined here, where HashAhead is complete, as std::unique_ptr requires for destroying ahead_.
RuntimeData::~RuntimeData() = default;

// Returns an empty string when every data-track sector matches, otherwise the first difference as
// text. Cancellation and read failures throw. Only the track counts are compared directly;
// positions and lengths show up through the sector comparison.
std::string verify_against_image(CdiImage& image, const fs::path& dataDir, const Progress& progress,
                                 const std::atomic<bool>* cancel) {
    RuntimeData data(dataDir);
    if (data.manifest().tracks.size() != image.tracks().size()) {
        return "numero de faixas diferente";
    }
    // The walk goes in ascending LBA order, the order HashAhead hashes in.
    data.hashAhead();
    uint64_t total = 0;
    for (const CdiTrack& t : image.tracks()) {
        total += t.mode != 0 ? t.length : 0;
    }
    std::vector<uint8_t> fromImage(size_t(kCompareRun) * kSectorBytes);
    uint8_t rebuilt[kSectorBytes];
    uint64_t j = 0;
    for (const CdiTrack& t : image.tracks()) {
        if (t.mode == 0) {
            continue;
        }
        const uint64_t end = uint64_t(t.startLba) + t.length;
        for (uint64_t lba = t.startLba; lba < end;) {
            if (j % kCheckEvery == 0) {
                throw_if_cancelled(cancel);
                report(progress, double(j) / double(total), "conferindo setores");
            }
            // The image is read a run of sectors at a time, never across a progress
            // point. A run that fails to read goes sector by sector, so that the sectors
            // before the one that fails are still compared first.
            const uint64_t count =
                std::min<uint64_t>({end - lba, kCompareRun, kCheckEvery - j % kCheckEvery});
            bool runRead = true;
            try {
                image.readSectors(static_cast<uint32_t>(lba), static_cast<uint32_t>(count),
                                  fromImage.data());
            } catch (const DiscError&) {
                runRead = false;
            }
            for (uint64_t k = 0; k < count; ++k) {
                const uint32_t sector = static_cast<uint32_t>(lba + k);
                uint8_t* imageSector = fromImage.data() + k * kSectorBytes;
                if (!runRead) {
                    // A failure of this single-sector read is not caught and leaves the function.
                    image.readSector(sector, imageSector);
                }
                if (!data.readSector(sector, rebuilt)) {
                    return "setor " + std::to_string(sector) + " ausente nos dados";
                }
                if (std::memcmp(imageSector, rebuilt, kSectorBytes) != 0) {
                    return "setor " + std::to_string(sector) + " diferente da imagem";
                }
            }
            lba += count;
            j += count;
        }
    }
    return {};
}

// Checks digests only, without an image, and returns the first mismatch. Missing files are thrown
// by load_manifest's presence check rather than returned. Progress is measured in file bytes.
std::string verify_runtime_data(const fs::path& dataDir, const Progress& progress) {
    const DiscManifest m = load_manifest(dataDir);
    if (hash_file(dataDir / "disc_meta.idx") != m.metaIdxHash) {
        return "arquivo alterado ou corrompido: disc_meta.idx";
    }
    if (hash_file(dataDir / "disc_meta.bin") != m.metaBinHash) {
        return "arquivo alterado ou corrompido: disc_meta.bin";
    }
    uint64_t total = 0, done = 0;
    for (const ManifestFile& f : m.files) {
        total += f.size;
    }
    for (const ManifestFile& f : m.files) {
        if (hash_file(dataDir / "disc" / utf8_to_path(f.path)) != f.sha256) {
            return "arquivo alterado ou corrompido: " + f.path;
        }
        done += f.size;
        // A manifest whose files are all empty reports 1.0 rather than dividing by zero.
        report(progress, total == 0 ? 1.0 : double(done) / double(total), f.path);
    }
    return {};
}

} // namespace vk::disc
