// mkdisc: writes a test disc as a CDI image. An optional audio session comes first and
// the data session after it, as on a real two-session disc; the data track holds our own
// IP.BIN in its first 16 sectors and an ISO9660 file system that genisoimage masters at
// the track's start LBA, with the boot executable (plain or scrambled) at its root and
// any folder of files beside it.
//
// With --first-files the first session is a data track instead of audio (the data/data
// layout): it holds an ISO9660 file system of that folder at LBA 0, and the second
// session's file system, mastered as its continuation (genisoimage -M), lists those
// files at their extents in the first track beside its own files. Both tracks share the
// sector size and mode.
//
// mkdisc --out DISC.cdi --boot FILE [--scramble] [--boot-name 1ST_READ.BIN]
//        [--files DIR] [--first-files DIR] [--cdi 2|3|3.5] [--sector 2048|2336|2352]
//        [--mode 1|2] [--data-lba N] [--audio-sectors N] [--postgap N] [--volume ID]
//        [--disc N] [--variant extra,shifted,long]
#include "tools/mkdisc/boot_scramble.h"
#include "tools/mkdisc/cdi_writer.h"
#include "tools/mkdisc/ip_bin_writer.h"

#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <spawn.h>
#include <stdexcept>
#include <string>
#include <sys/wait.h>
#include <vector>

extern char** environ;

namespace fs = std::filesystem;

namespace {

struct Options {
    fs::path out, boot, files, firstFiles;
    bool scramble = false;
    std::string bootName = "1ST_READ.BIN";
    std::string cdi = "3.5";
    uint32_t sector = 2352;
    uint32_t mode = 0; // 0: by sector size
    uint32_t dataLba = 11702;
    uint32_t audioSectors = 300;
    uint32_t postgap = 0;
    std::string volume = "VARNOK";
    int disc = 1;
    std::string variant;
};

[[noreturn]] void usage(const std::string& why) {
    std::cerr << "mkdisc: " << why
              << "\nusage: mkdisc --out DISC.cdi --boot FILE [--scramble] [--boot-name NAME]"
                 " [--files DIR] [--first-files DIR] [--cdi 2|3|3.5]"
                 " [--sector 2048|2336|2352] [--mode 1|2]"
                 " [--data-lba N] [--audio-sectors N] [--postgap N] [--volume ID]"
                 " [--disc N] [--variant extra,shifted,long]\n";
    std::exit(2);
}

Options parse(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--scramble") {
            o.scramble = true;
            continue;
        }
        if (i + 1 >= argc) {
            usage("missing value for " + a);
        }
        const std::string v = argv[++i];
        if (a == "--out") {
            o.out = v;
        } else if (a == "--boot") {
            o.boot = v;
        } else if (a == "--boot-name") {
            o.bootName = v;
        } else if (a == "--files") {
            o.files = v;
        } else if (a == "--first-files") {
            o.firstFiles = v;
        } else if (a == "--cdi") {
            o.cdi = v;
        } else if (a == "--sector") {
            o.sector = static_cast<uint32_t>(std::stoul(v));
        } else if (a == "--mode") {
            o.mode = static_cast<uint32_t>(std::stoul(v));
        } else if (a == "--data-lba") {
            o.dataLba = static_cast<uint32_t>(std::stoul(v));
        } else if (a == "--audio-sectors") {
            o.audioSectors = static_cast<uint32_t>(std::stoul(v));
        } else if (a == "--postgap") {
            o.postgap = static_cast<uint32_t>(std::stoul(v));
        } else if (a == "--volume") {
            o.volume = v;
        } else if (a == "--disc") {
            o.disc = std::stoi(v);
        } else if (a == "--variant") {
            o.variant = v;
        } else {
            usage("unknown option " + a);
        }
    }
    if (o.out.empty() || o.boot.empty()) {
        usage("--out and --boot are required");
    }
    if (o.sector != 2048 && o.sector != 2336 && o.sector != 2352) {
        usage("sector size must be 2048, 2336 or 2352");
    }
    if (o.cdi != "2" && o.cdi != "3" && o.cdi != "3.5") {
        usage("CDI version must be 2, 3 or 3.5");
    }
    if (o.mode == 0) {
        o.mode = o.sector == 2048 ? 1 : 2;
    }
    if (o.sector == 2336 && o.mode != 2) {
        usage("2336-byte sectors are mode 2");
    }
    return o;
}

std::vector<uint8_t> read_bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw std::runtime_error("cannot read " + path.string());
    }
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

void write_bytes(const fs::path& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    if (!out.flush()) {
        throw std::runtime_error("cannot write " + path.string());
    }
}

// Runs a program; its error output goes to `log` and is shown only when it fails, which
// keeps genisoimage's usual warning about -C without -M out of the test output.
void run(const std::vector<std::string>& args, const fs::path& log) {
    std::vector<char*> argv;
    for (const std::string& a : args) {
        argv.push_back(const_cast<char*>(a.c_str()));
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        throw std::runtime_error("cannot start " + args[0]);
    }
    int status = 0;
    if (waitpid(pid, &status, 0) < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::ifstream in(log);
        std::cerr << in.rdbuf();
        throw std::runtime_error(args[0] + " failed");
    }
}

// Links each file of `from` into `to` (copying when a link is impossible), so a large
// test folder costs no second copy.
void stage_tree(const fs::path& from, const fs::path& to) {
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(from)) {
        const fs::path target = to / fs::relative(e.path(), from);
        if (e.is_directory()) {
            fs::create_directories(target);
            continue;
        }
        fs::create_directories(target.parent_path());
        std::error_code ec;
        fs::create_hard_link(e.path(), target, ec);
        if (ec) {
            fs::copy_file(e.path(), target);
        }
    }
}

// The header variants asked for, on every track.
void apply_variant(const Options& o, mkdisc::TrackSpec& track) {
    track.extraBytes = o.variant.find("extra") != std::string::npos;
    track.shifted = o.variant.find("shifted") != std::string::npos;
    track.longTail = o.variant.find("long") != std::string::npos;
}

// A data track of the disc's sector size and mode whose sectors are those of `iso`.
mkdisc::TrackSpec iso_track(const Options& o, const fs::path& iso, uint32_t session,
                            uint32_t startLba) {
    mkdisc::TrackSpec track;
    track.session = session;
    track.mode = o.mode;
    track.sectorSize = o.sector;
    track.pregap = 150;
    track.length = static_cast<uint32_t>((fs::file_size(iso) + 2047) / 2048);
    track.startLba = startLba;
    apply_variant(o, track);
    auto stream = std::make_shared<std::ifstream>(iso, std::ios::binary);
    track.fill = [stream](uint32_t, uint8_t* out) {
        // Sectors are asked for in order, so the ISO is simply read front to back.
        stream->read(reinterpret_cast<char*>(out), 2048);
    };
    return track;
}

mkdisc::TrackSpec audio_track(const Options& o, uint32_t session) {
    mkdisc::TrackSpec audio;
    audio.session = session;
    audio.mode = 0;
    audio.sectorSize = 2352;
    audio.pregap = 150;
    audio.length = o.audioSectors;
    audio.startLba = 0;
    apply_variant(o, audio);
    audio.fill = [](uint32_t index, uint8_t* out) {
        for (uint32_t k = 0; k < 2352; ++k) {
            out[k] = static_cast<uint8_t>((index * 7 + k * 13) & 0xFF);
        }
    };
    return audio;
}

void make_disc(const Options& o) {
    const fs::path work = o.out.string() + ".work";
    fs::remove_all(work);
    const fs::path stage = work / "stage";
    fs::create_directories(stage);
    if (!o.files.empty()) {
        stage_tree(o.files, stage);
    }
    std::vector<uint8_t> boot = read_bytes(o.boot);
    if (o.scramble) {
        boot = mkdisc::scramble_boot_file(boot);
    }
    write_bytes(stage / o.bootName, boot);

    mkdisc::IpBinFields fields;
    fields.bootFileName = o.bootName;
    fields.deviceInfo = "0000 CD-ROM" + std::to_string(o.disc) + "/2";
    fields.title = "VARNOK DEMO DISC " + std::to_string(o.disc);
    write_bytes(work / "ip.bin", mkdisc::make_ip_bin(fields));

    mkdisc::CdiLayout layout;
    layout.version = o.cdi == "2"   ? mkdisc::CdiVersion::V2
                     : o.cdi == "3" ? mkdisc::CdiVersion::V3
                                    : mkdisc::CdiVersion::V35;
    std::vector<std::string> continuation;
    if (!o.firstFiles.empty()) {
        const fs::path firstStage = work / "first";
        fs::create_directories(firstStage);
        stage_tree(o.firstFiles, firstStage);
        const fs::path firstIso = work / "first.iso";
        run({"genisoimage", "-quiet", "-V", o.volume, "-l", "-o", firstIso.string(),
             firstStage.string()},
            work / "genisoimage-first.log");
        layout.tracks.push_back(iso_track(o, firstIso, 1, 0));
        if (layout.tracks.back().length > o.dataLba) {
            throw std::runtime_error("the first session runs into the data LBA");
        }
        continuation = {"-M", firstIso.string()};
    } else if (o.audioSectors > 0) {
        layout.tracks.push_back(audio_track(o, 1));
    }

    const fs::path iso = work / "track.iso";
    std::vector<std::string> args = {"genisoimage", "-quiet", "-C",
                                     "0," + std::to_string(o.dataLba)};
    args.insert(args.end(), continuation.begin(), continuation.end());
    args.insert(args.end(), {"-V", o.volume, "-G", (work / "ip.bin").string(), "-l", "-o",
                             iso.string(), stage.string()});
    run(args, work / "genisoimage.log");

    mkdisc::TrackSpec data =
        iso_track(o, iso, static_cast<uint32_t>(layout.tracks.size()) + 1, o.dataLba);
    data.postgap = o.postgap;
    layout.tracks.push_back(data);
    mkdisc::write_cdi(o.out, layout);
    layout.tracks.clear(); // closes the ISO streams before the work folder goes
    fs::remove_all(work);
}

} // namespace

int main(int argc, char** argv) {
    const Options options = parse(argc, argv);
    try {
        make_disc(options);
    } catch (const std::exception& e) {
        std::cerr << "mkdisc: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
