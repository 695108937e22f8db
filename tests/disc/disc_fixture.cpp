/*
 * Builds ISO9660 file systems in memory and writes them into CDI images for disc tests. IsoLayout
 * keeps a map from LBA to 2048-byte sector; pvd, directory and bytes write into it, and a later
 * write to the same LBA replaces the earlier one. simple_layout and tree_layout compose these:
 * boot bytes at startLba, the descriptor at startLba + 16, the root at startLba + 20, then folders
 * and files. write_data_disc wraps a layout into an optional audio track plus a data track whose
 * fill copies mapped sectors by LBA.
 */
#include "tests/disc/disc_fixture.h"

#include "tools/mkdisc/ip_bin_writer.h"

#include <algorithm>
#include <cstring>

namespace vk::test {

namespace {

// Little-endian copy in p[0..3] and big-endian copy in p[4..7], the both-endian form ISO9660
// records use.
void both_endian32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        p[i] = static_cast<uint8_t>(v >> (8 * i));
        p[7 - i] = static_cast<uint8_t>(v >> (8 * i));
    }
}

} // namespace

std::vector<uint8_t> dir_record(uint32_t lba, uint32_t size, bool isDir, const std::string& name) {
    // 33 fixed bytes plus the name, padded to an even length: a 3-byte name gives 37 & ~1 = 36,
    // and a 1-byte name gives 34.
    const size_t length = (33 + name.size() + 1) & ~size_t(1);
    std::vector<uint8_t> r(length, 0);
    r[0] = static_cast<uint8_t>(length);
    both_endian32(&r[2], lba);
    both_endian32(&r[10], size);
    // Flag 2 marks a directory.
    r[25] = isDir ? 2 : 0;
    r[28] = 1;
    r[32] = static_cast<uint8_t>(name.size());
    std::memcpy(&r[33], name.data(), name.size());
    return r;
}

void IsoLayout::pvd(uint32_t lba, uint32_t rootLba, uint32_t rootBytes,
                    const std::string& volumeId) {
    Sector& s = sectors_[lba];
    s.fill(0);
    s[0] = 1;
    std::memcpy(&s[1], "CD001", 5);
    s[6] = 1;
    std::fill(s.begin() + 40, s.begin() + 72, ' ');
    std::memcpy(&s[40], volumeId.data(), std::min<size_t>(volumeId.size(), 32));
    // The root record uses the one-byte name 0, as self entries do, and fills the 34 bytes at
    // offset 156.
    const std::vector<uint8_t> root = dir_record(rootLba, rootBytes, true, std::string(1, '\0'));
    std::memcpy(&s[156], root.data(), 34);
}

void IsoLayout::directory(uint32_t lba, uint32_t parentLba,
                          const std::vector<std::vector<uint8_t>>& records, uint32_t sectors) {
    std::vector<std::vector<uint8_t>> all;
    // Self entry (name 0) and parent entry (name 1) come first. The parent's size is always
    // written as 2048.
    all.push_back(dir_record(lba, sectors * 2048, true, std::string(1, '\0')));
    all.push_back(dir_record(parentLba, 2048, true, std::string(1, '\1')));
    all.insert(all.end(), records.begin(), records.end());
    uint32_t current = lba;
    size_t offset = 0;
    sectors_[current].fill(0);
    for (const std::vector<uint8_t>& r : all) {
        // A record that would cross a 2048-byte boundary starts the next sector, because records
        // never span sectors.
        if (offset + r.size() > 2048) {
            ++current;
            offset = 0;
            sectors_[current].fill(0);
        }
        std::memcpy(&sectors_[current][offset], r.data(), r.size());
        offset += r.size();
    }
    // try_emplace adds any of the declared sectors not yet written as zeros without touching
    // filled ones.
    for (uint32_t k = lba; k < lba + sectors; ++k) {
        sectors_.try_emplace(k, Sector{});
    }
}

void IsoLayout::bytes(uint32_t lba, const std::vector<uint8_t>& data) {
    // Consecutive sectors from lba; the last partial sector is zero-padded, and empty data writes
    // nothing.
    for (size_t done = 0; done < data.size(); done += 2048, ++lba) {
        Sector& s = sectors_[lba];
        s.fill(0);
        std::memcpy(s.data(), data.data() + done, std::min<size_t>(2048, data.size() - done));
    }
}

void write_data_disc(const std::filesystem::path& path, const IsoLayout& layout,
                     const DataDisc& disc) {
    mkdisc::CdiLayout cdi;
    cdi.version = disc.version;
    uint32_t session = 1;
    if (disc.audioSectors > 0) {
        mkdisc::TrackSpec audio;
        audio.session = session++;
        audio.mode = 0;
        audio.sectorSize = 2352;
        audio.pregap = 150;
        audio.length = disc.audioSectors;
        // Each audio sector is filled with the low byte of its index.
        audio.fill = [](uint32_t index, uint8_t* out) {
            std::memset(out, static_cast<int>(index & 0xFF), 2352);
        };
        cdi.tracks.push_back(audio);
    }
    mkdisc::TrackSpec data;
    data.session = session;
    data.mode = disc.mode;
    data.sectorSize = disc.sectorSize;
    data.pregap = 150;
    data.length = disc.length;
    data.startLba = disc.startLba;
    // The fill holds a pointer into layout, so layout must outlive write_cdi; sectors missing from
    // the map keep whatever the writer passes in.
    const std::map<uint32_t, Sector>* sectors = &layout.sectors();
    const uint32_t start = disc.startLba;
    data.fill = [sectors, start](uint32_t index, uint8_t* out) {
        const auto it = sectors->find(start + index);
        if (it != sectors->end()) {
            std::memcpy(out, it->second.data(), 2048);
        }
    };
    cdi.tracks.push_back(data);
    mkdisc::write_cdi(path, cdi);
}

IsoLayout simple_layout(uint32_t startLba, const std::vector<SimpleFile>& files,
                        const std::string& bootName) {
    IsoLayout layout;
    mkdisc::IpBinFields fields;
    fields.bootFileName = bootName;
    layout.bytes(startLba, mkdisc::make_ip_bin(fields));
    // The root goes 20 sectors into the track; the descriptor at +16 points at it and gives it one
    // sector.
    const uint32_t root = startLba + 20;
    layout.pvd(startLba + 16, root, 2048, "VARNOK_TEST");
    std::vector<std::vector<uint8_t>> records;
    // Files start two sectors after the root and are packed back to back, each rounded up to whole
    // sectors: a 3000-byte file takes 2.
    uint32_t next = root + 2;
    for (const SimpleFile& f : files) {
        records.push_back(
            dir_record(next, static_cast<uint32_t>(f.data.size()), false, f.name + ";1"));
        layout.bytes(next, f.data);
        next += static_cast<uint32_t>((f.data.size() + 2047) / 2048);
    }
    // The root is its own parent.
    layout.directory(root, root, records);
    return layout;
}

std::vector<uint8_t> pattern_bytes(size_t count, uint32_t seed) {
    std::vector<uint8_t> out(count);
    uint32_t x = seed * 2654435761u + 1;
    for (uint8_t& b : out) {
        // Linear congruential step; each output byte is bits 24..31 of the new state, so one seed
        // always yields the same bytes.
        x = x * 1664525u + 1013904223u;
        b = static_cast<uint8_t>(x >> 24);
    }
    return out;
}

} // namespace vk::test

namespace vk::test {

IsoLayout tree_layout(uint32_t startLba, const std::vector<TreeFile>& files,
                      const std::string& bootName, uint32_t gap) {
    IsoLayout layout;
    mkdisc::IpBinFields fields;
    fields.bootFileName = bootName;
    layout.bytes(startLba, mkdisc::make_ip_bin(fields));
    const uint32_t root = startLba + 20;
    layout.pvd(startLba + 16, root, 2048, "VARNOK_TEST");

    // Folders in first-seen order, each with its parent and its records.
    std::vector<std::string> folders = {""};
    std::map<std::string, uint32_t> folderLba = {{"", root}};
    for (const TreeFile& f : files) {
        for (size_t slash = f.path.find('/'); slash != std::string::npos;
             slash = f.path.find('/', slash + 1)) {
            const std::string folder = f.path.substr(0, slash);
            // Each new folder prefix takes the next LBA after the root in first-seen order, one
            // sector each. For "a/b/c.bin" that gives "a" at root + 1 and "a/b" at root + 2.
            if (folderLba.emplace(folder, root + uint32_t(folders.size())).second) {
                folders.push_back(folder);
            }
        }
    }
    std::map<std::string, std::vector<std::vector<uint8_t>>> records;
    const auto parent_of = [](const std::string& p) {
        const size_t slash = p.rfind('/');
        return slash == std::string::npos ? std::string() : p.substr(0, slash);
    };
    const auto name_of = [](const std::string& p) {
        const size_t slash = p.rfind('/');
        return slash == std::string::npos ? p : p.substr(slash + 1);
    };
    // Subfolder records are added to their parents before any file records.
    for (size_t i = 1; i < folders.size(); ++i) {
        records[parent_of(folders[i])].push_back(
            dir_record(folderLba[folders[i]], 2048, true, name_of(folders[i])));
    }
    // Files auto-placed after the last folder sector.
    uint32_t next = root + uint32_t(folders.size());
    for (const TreeFile& f : files) {
        // A non-negative f.lba pins the file and leaves next unchanged; sizeOverride lets the
        // recorded size differ from the stored bytes.
        const uint32_t lba = f.lba >= 0 ? uint32_t(f.lba) : next;
        const uint32_t size =
            f.sizeOverride >= 0 ? uint32_t(f.sizeOverride) : uint32_t(f.data.size());
        records[parent_of(f.path)].push_back(dir_record(lba, size, false, name_of(f.path) + ";1"));
        if (!f.data.empty()) {
            std::vector<uint8_t> bytes = f.data;
            // Tail bytes are stored after the data but not counted in the recorded size; a file
            // with empty data stores no sectors, tail included.
            bytes.insert(bytes.end(), f.tail.begin(), f.tail.end());
            layout.bytes(lba, bytes);
        }
        if (f.lba < 0) {
            // Each auto-placed file advances next by its sector count plus gap.
            next += uint32_t((f.data.size() + 2047) / 2048) + gap;
        }
    }
    for (const std::string& folder : folders) {
        // The root is its own parent; any other folder points at its parent's LBA.
        const uint32_t lba = folderLba[folder];
        layout.directory(lba, folder.empty() ? root : folderLba[parent_of(folder)],
                         records[folder]);
    }
    return layout;
}

} // namespace vk::test
