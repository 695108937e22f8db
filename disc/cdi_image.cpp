/*
 * Opens a CDI disc image and reads its sectors. The constructor reads the 8-byte footer (a version
 * word and a header offset), places the header from it, reads at most kCdiMaxHeaderBytes of it and
 * hands them to parse_cdi_header for the track table. Each sector read finds the track holding the
 * LBA, turns it into a file offset past the sector framing and reads the user data. position_
 * records where the stream stands, so that consecutive reads skip forward instead of seeking; any
 * failed read sets it unknown.
 */
#include "disc/cdi_image.h"

#include "disc/byte_reader.h"
#include "foundation/text.h"

#include <algorithm>
#include <cstring>

namespace vk {

namespace {

// The footer's version word picks the layout: v2 stores an absolute header offset and shorter
// track records, v3 and v3.5 an offset counted back from the file's end.
constexpr uint32_t kVersion2 = 0x80000004;
constexpr uint32_t kVersion3 = 0x80000005;
constexpr uint32_t kVersion35 = 0x80000006;

// The ten-byte start mark that opens every track record, twice.
constexpr uint8_t kTrackMark[20] = {0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF,
                                    0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF};

// Indexed by sectorSizeCode, which is checked to be at most 2 before use.
constexpr uint32_t kSectorSizes[3] = {2048, 2336, 2352};
// Forward gaps up to this many bytes are read and discarded instead of seeking.
constexpr uint64_t kSkipInsteadOfSeek = 4096;

} // namespace

// The caller must pass an LBA inside this track, as trackFor ensures. Example: a mode 2 track of
// 2352-byte sectors with dataOffset 1000 and startLba 100 puts LBA 102 at 1000 + 2 * 2352 + 24 =
// 5728.
uint64_t CdiTrack::fileOffset(uint32_t lba) const {
    uint64_t userData = 0;
    switch (sectorSize) {
    case 2048:
        userData = 0;
        break;
    case 2336:
        userData = 8; // mode 2 subheader
        break;
    case 2352:
        userData = mode == 1 ? 16 : 24; // sync and header, plus the mode 2 subheader
        break;
    default:
        throw DiscError("tamanho de setor invalido: " + std::to_string(sectorSize));
    }
    return dataOffset + uint64_t(lba - startLba) * sectorSize + userData;
}

// Tracks of all sessions are taken in order, each stored right after the previous one's
// totalLength sectors, so dataOffset is counted from the start of the file; headerOffset bounds
// where that data may end.
std::vector<CdiTrack> parse_cdi_header(const uint8_t* data, size_t size, uint32_t version,
                                       uint64_t headerOffset) {
    const ByteReader in(data, size, "cabecalho CDI truncado");
    const bool oldLayout = version == kVersion2;
    std::vector<CdiTrack> tracks;

    const uint32_t sessions = in.u16(0);
    if (sessions < 1 || sessions > 99) {
        throw DiscError("numero de sessoes CDI invalido: " + std::to_string(sessions));
    }
    uint64_t pos = 2;
    uint64_t stored = 0; // bytes of track data before the current track
    for (uint32_t s = 1; s <= sessions; ++s) {
        const uint32_t count = in.u16(pos);
        if (count > 99) {
            throw DiscError("numero de faixas CDI invalido na sessao " + std::to_string(s));
        }
        pos += 2;
        for (uint32_t t = 0; t < count; ++t) {
            // A non-zero first word means the mark sits 12 bytes further on, otherwise 4.
            const uint64_t mark = in.u32(pos) != 0 ? pos + 12 : pos + 4;
            in.require(mark, sizeof kTrackMark, "marca de faixa CDI ausente");
            if (std::memcmp(in.bytes(mark, sizeof kTrackMark), kTrackMark, sizeof kTrackMark) !=
                0) {
                throw DiscError("marca de faixa CDI ausente");
            }
            CdiTrack track;
            // The name length is one byte, so a name has at most 255 bytes.
            const uint32_t nameLength = in.u8(mark + 24);
            const uint8_t* name = in.bytes(mark + 25, nameLength);
            track.fileName.assign(reinterpret_cast<const char*>(name), nameLength);
            const uint64_t afterName = mark + 25 + nameLength;
            // A zero-length require checks the position itself before fields are read relative to
            // it.
            in.require(afterName, 0);
            // The word at afterName + 19 selects between two record layouts, 8 bytes apart.
            const uint64_t block =
                in.u32(afterName + 19) == 0x80000000 ? afterName + 31 : afterName + 23;
            track.pregap = in.u32(block + 2);
            track.length = in.u32(block + 6);
            track.mode = in.u32(block + 16);
            if (track.mode > 2) {
                throw DiscError("modo de faixa CDI desconhecido: " + std::to_string(track.mode));
            }
            track.startLba = in.u32(block + 32);
            track.totalLength = in.u32(block + 36);
            track.sectorSizeCode = in.u32(block + 56);
            if (track.sectorSizeCode > 2) {
                throw DiscError("codigo de tamanho de setor CDI desconhecido: " +
                                std::to_string(track.sectorSizeCode));
            }
            track.sectorSize = kSectorSizes[track.sectorSizeCode];
            uint64_t end = block + 89;
            // Newer records are longer, and their length depends on the word at block + 94.
            if (!oldLayout) {
                end = in.u32(block + 94) == 0xFFFFFFFF ? block + 176 : block + 98;
            }
            in.require(end, 0);
            // 64-bit sums: lengths near 2^32 must not wrap into something that fits.
            if (uint64_t(track.totalLength) < uint64_t(track.pregap) + track.length) {
                throw DiscError("faixa CDI com comprimento inconsistente");
            }
            // Example: with 2352-byte sectors, a first track of pregap 150 and totalLength 1000
            // gets dataOffset 150 * 2352 = 352800, and a second with pregap 0 starts at 1000 *
            // 2352 = 2352000.
            track.dataOffset = stored + uint64_t(track.pregap) * track.sectorSize;
            stored += uint64_t(track.totalLength) * track.sectorSize;
            // The data of every track must end at or before the header.
            if (stored > headerOffset) {
                throw DiscError("faixa CDI ultrapassa o fim dos dados");
            }
            track.session = s;
            // Numbers count from 1 across all sessions, not within each session.
            track.number = static_cast<uint32_t>(tracks.size() + 1);
            tracks.push_back(std::move(track));
            pos = end;
        }
        // The session's closing bytes are skipped: 12 in the old layout, 13 otherwise.
        pos += oldLayout ? 12 : 13;
        in.require(pos, 0);
    }
    if (tracks.empty()) {
        throw DiscError("imagem CDI sem faixas");
    }
    return tracks;
}

CdiImage::CdiImage(const std::filesystem::path& path) : path_(path), buffer_(1 << 16) {
    // The 64 KiB buffer is a member, so it outlives the stream's use of it, and it is installed
    // before the file is opened.
    stream_.rdbuf()->pubsetbuf(buffer_.data(), static_cast<std::streamsize>(buffer_.size()));
    stream_.open(path, std::ios::binary);
    if (!stream_) {
        throw DiscError("falha ao abrir imagem '" + to_utf8(path) + "'");
    }
    stream_.seekg(0, std::ios::end);
    const std::streamoff end = stream_.tellg();
    fileSize_ = end > 0 ? static_cast<uint64_t>(end) : 0;
    // Smaller files are refused before the footer is read.
    if (fileSize_ < 40) {
        throw DiscError("arquivo pequeno demais para CDI");
    }
    uint8_t footer[8];
    stream_.seekg(static_cast<std::streamoff>(fileSize_ - 8));
    if (!stream_.read(reinterpret_cast<char*>(footer), 8)) {
        throw DiscError("rodape CDI ilegivel");
    }
    const ByteReader tail(footer, sizeof footer, "rodape CDI ilegivel");
    const uint32_t version = tail.u32(0);
    const uint32_t offset = tail.u32(4);
    switch (version) {
    case kVersion2:
        versionName_ = "CDI v2";
        headerOffset_ = offset;
        break;
    case kVersion3:
        versionName_ = "CDI v3";
        // Example: a 10,000,000-byte file with offset 5000 has its header at 9,995,000.
        headerOffset_ = fileSize_ - offset;
        break;
    case kVersion35:
        versionName_ = "CDI v3.5";
        headerOffset_ = fileSize_ - offset;
        break;
    default:
        throw DiscError("versao CDI nao reconhecida: " + std::to_string(version));
    }
    // An offset beyond the file size wraps to a huge value and fails here as well.
    if (offset == 0 || headerOffset_ >= fileSize_ - 8) {
        throw DiscError("offset de cabecalho CDI invalido");
    }
    const uint64_t available = fileSize_ - 8 - headerOffset_;
    // Only up to kCdiMaxHeaderBytes are read; a header cut short by that cap fails in parsing
    // through ByteReader's "truncado" message.
    std::vector<uint8_t> header(static_cast<size_t>(std::min(available, kCdiMaxHeaderBytes)));
    stream_.seekg(static_cast<std::streamoff>(headerOffset_));
    if (!stream_.read(reinterpret_cast<char*>(header.data()),
                      static_cast<std::streamsize>(header.size()))) {
        throw DiscError("cabecalho CDI ilegivel");
    }
    tracks_ = parse_cdi_header(header.data(), header.size(), version, headerOffset_);
}

// Searches from the last track back and returns the last one whose mode is non-zero.
const CdiTrack& CdiImage::dataTrack() const {
    const auto it = std::find_if(tracks_.rbegin(), tracks_.rend(),
                                 [](const CdiTrack& t) { return t.mode != 0; });
    if (it == tracks_.rend()) {
        throw DiscError("imagem CDI sem faixa de dados (boot)");
    }
    return *it;
}

// The first track in table order that holds the LBA wins.
const CdiTrack& CdiImage::trackFor(uint32_t lba) const {
    for (const CdiTrack& track : tracks_) {
        // The difference form cannot wrap where startLba + length would.
        if (lba >= track.startLba && lba - track.startLba < track.length) {
            return track;
        }
    }
    throw DiscError("LBA " + std::to_string(lba) + " fora de todas as faixas");
}

void CdiImage::seekTo(uint64_t offset) {
    // Clearing first drops the end-of-file or failure flags a previous short read left, which
    // would otherwise make the seek or skip do nothing.
    stream_.clear();
    // Walking a track in LBA order only skips the few bytes of sector framing between two
    // user-data blocks; reading past them keeps the stream's buffer instead of a seek
    // that would throw it away.
    if (offset != position_) {
        if (offset > position_ && offset - position_ <= kSkipInsteadOfSeek) {
            stream_.ignore(static_cast<std::streamsize>(offset - position_));
        } else {
            stream_.seekg(static_cast<std::streamoff>(offset));
        }
    }
}

void CdiImage::readSector(uint32_t lba, uint8_t* out) {
    const CdiTrack& track = trackFor(lba);
    const uint64_t offset = track.fileOffset(lba);
    seekTo(offset);
    stream_.read(reinterpret_cast<char*>(out), kSectorBytes);
    if (stream_.gcount() != static_cast<std::streamsize>(kSectorBytes)) {
        // After a short read the stream's place is unknown, so the next read seeks instead of
        // skipping.
        position_ = kUnknownPosition;
        throw DiscError("leitura truncada na LBA " + std::to_string(lba));
    }
    position_ = offset + kSectorBytes;
}

void CdiImage::readSectors(uint32_t lba, uint32_t count, uint8_t* out) {
    if (count == 0) {
        return;
    }
    const CdiTrack& track = trackFor(lba);
    const uint64_t first = track.fileOffset(lba);
    // The span runs from the first sector's user data to the end of the last one's, so the framing
    // between sectors is read as well.
    const uint64_t span = uint64_t(count - 1) * track.sectorSize + kSectorBytes;
    // Example: a track with startLba 100 and length 50 has 10 sectors left from LBA 140; a count
    // of 10 fits and 11 does not.
    bool inTrack = count <= track.length - (lba - track.startLba);
    // An earlier track holding part of the run is the one a single read takes there.
    for (const CdiTrack* t = tracks_.data(); t != &track; ++t) {
        if (t->startLba < uint64_t(lba) + count && lba < uint64_t(t->startLba) + t->length) {
            inTrack = false;
        }
    }
    // Framed sectors are read whole and their user data gathered afterwards: one read of
    // the run costs far less than one per sector.
    uint8_t* raw = out;
    // When the sector size equals kSectorBytes the user data is contiguous and is read straight
    // into out.
    if (inTrack && track.sectorSize != kSectorBytes) {
        run_.resize(static_cast<size_t>(span));
        raw = run_.data();
    }
    if (inTrack) {
        seekTo(first);
        stream_.read(reinterpret_cast<char*>(raw), static_cast<std::streamsize>(span));
        position_ = first + span;
    }
    if (!inTrack || stream_.gcount() != static_cast<std::streamsize>(span)) {
        // A run that leaves its track or comes up short goes sector by sector, so that
        // the error names the sector as a single read would.
        position_ = kUnknownPosition;
        for (uint64_t k = 0; k < count; ++k) {
            // lba + k is computed in 64 bits, so a run passing the largest 32-bit LBA throws
            // instead of wrapping to LBA 0.
            if (lba + k > 0xFFFFFFFFu) {
                throw DiscError("LBA " + std::to_string(lba + k) + " fora de todas as faixas");
            }
            readSector(static_cast<uint32_t>(lba + k), out + k * kSectorBytes);
        }
        return;
    }
    // raw starts at the first sector's user data, so sector k's data is at raw + k * sectorSize
    // and is copied to out + k * kSectorBytes.
    if (raw != out) {
        for (uint64_t k = 0; k < count; ++k) {
            std::memcpy(out + k * kSectorBytes, raw + k * track.sectorSize, kSectorBytes);
        }
    }
}

} // namespace vk
