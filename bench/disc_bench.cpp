// Speed of the disc code on a 700 MB test disc made by mkdisc (2352-byte mode 2 sectors
// after an audio session), each phase next to a plain tool on the same image in the same
// run: every data sector through CdiImage::readSector against `cat image`, the runtime
// data preparation against `cp image`, and the sector-by-sector verification against
// reading the image twice (the best of three rounds for both sides of each pair).
// Usage: disc_bench [scratch folder]
#include "disc/cdi_image.h"
#include "disc/runtime_data.h"
#include "disc/runtime_reader.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kRounds = 3;

namespace {

// Both sides of a pair, `a` first on even rounds and `b` first on odd ones.
void in_turn(int round, const std::function<void()>& a, const std::function<void()>& b) {
    if (round % 2 == 0) {
        a();
        b();
    } else {
        b();
        a();
    }
}

double seconds_of(const std::function<void()>& action) {
    const auto t0 = Clock::now();
    action();
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

void shell(const std::string& command) {
    if (std::system(command.c_str()) != 0) {
        std::fprintf(stderr, "failed: %s\n", command.c_str());
        std::exit(1);
    }
}

void write_random(const fs::path& path, size_t bytes, uint64_t seed) {
    std::vector<uint64_t> block(1 << 17);
    std::ofstream out(path, std::ios::binary);
    uint64_t x = seed * 0x9E3779B97F4A7C15ull + 1;
    for (size_t done = 0; done < bytes; done += block.size() * 8) {
        for (uint64_t& v : block) {
            x ^= x << 13;
            x ^= x >> 7;
            x ^= x << 17;
            v = x;
        }
        out.write(reinterpret_cast<const char*>(block.data()),
                  static_cast<std::streamsize>(std::min(bytes - done, block.size() * 8)));
    }
}

} // namespace

int main(int argc, char** argv) {
    const fs::path dir =
        (argc > 1 ? fs::path(argv[1]) : fs::temp_directory_path()) / "vk-disc-bench";
    fs::remove_all(dir);
    fs::create_directories(dir / "files/MOVIES");
    constexpr size_t kFile = size_t(20) << 20;
    for (int i = 0; i < 35; ++i) {
        write_random(dir / "files/MOVIES" / ("FILM" + std::to_string(i) + ".4XM"), kFile, i + 1);
    }
    for (int i = 0; i < 200; ++i) {
        write_random(dir / "files" / ("SMALL" + std::to_string(i) + ".DAT"), 3000 + 17 * i,
                     100 + i);
    }
    write_random(dir / "boot.bin", 2 << 20, 999);
    const fs::path image = dir / "disc.cdi";
    shell(std::string(VK_MKDISC) + " --out '" + image.string() + "' --boot '" +
          (dir / "boot.bin").string() + "' --files '" + (dir / "files").string() +
          "' --scramble --sector 2352 --cdi 3.5");
    fs::remove_all(dir / "files");

    const std::string bootDigest = vk::disc::hash_file(dir / "boot.bin");
    const vk::disc::KnownBootExecutable table[] = {
        {"varnok_v1006_a", "QZ-8827316", "V1.006", 2 << 20, bootDigest.c_str()}};
    const double imageMb = double(fs::file_size(image)) / 1e6;
    const std::string cat = "cat '" + image.string() + "' > /dev/null";
    shell(cat); // the same warm page cache for every reader

    vk::CdiImage disc(image);
    const vk::CdiTrack& track = disc.dataTrack();
    const double dataMb = double(track.length) * 2048 / 1e6;
    std::vector<uint8_t> sector(2048);
    const double readSeconds = seconds_of([&] {
        for (uint32_t lba = track.startLba; lba < track.startLba + track.length; ++lba) {
            disc.readSector(lba, sector.data());
        }
    });
    const double catSeconds = seconds_of([&] { shell(cat); });
    // The preparation and the verification hash on threads of their own beside the reader.
    std::printf("image %.0f MB, data track %.0f MB, %u processors\n", imageMb, dataMb,
                std::thread::hardware_concurrency());
    std::printf("readSector: %.0f MB/s of user data (%.2f s); cat: %.0f MB/s (%.2f s); "
                "ratio %.2f (goal <= 2)\n",
                dataMb / readSeconds, readSeconds, imageMb / catSeconds, catSeconds,
                readSeconds / catSeconds);

    // Preparation against `cp` and verification against two `cat`s, each pair measured
    // in turn a few times with the order swapped every round, the best time of each side
    // kept: both sides see the same warm image, and outputs of a round are removed and
    // flushed to disk before the next, so neither pays for the other's writes.
    const fs::path copy = dir / "copy.cdi";
    const fs::path data = dir / "data";
    const auto clear_outputs = [&] {
        fs::remove(copy);
        fs::remove_all(data);
        shell("sync");
    };
    double cpSeconds = 1e9, prepareSeconds = 1e9, filesSeconds = 0;
    for (int round = 0; round < kRounds; ++round) {
        clear_outputs();
        const auto cp = [&] {
            cpSeconds = std::min(cpSeconds, seconds_of([&] {
                                     shell("cp '" + image.string() + "' '" + copy.string() + "'");
                                 }));
        };
        const auto prepare = [&] {
            double files = 0;
            const auto start = Clock::now();
            const auto phase = [&](double, const std::string& text) {
                if (files == 0 && text == "setores do sistema e diretorios") {
                    files = std::chrono::duration<double>(Clock::now() - start).count();
                }
            };
            const double seconds = seconds_of(
                [&] { vk::disc::detail::prepare_runtime_data(disc, data, phase, nullptr, table); });
            if (seconds < prepareSeconds) {
                prepareSeconds = seconds;
                filesSeconds = files;
            }
        };
        in_turn(round, cp, prepare);
    }
    fs::remove(copy);
    std::printf("prepare: %.0f MB/s (best %.2f s of %d, %.2f s of it extracting files); "
                "cp of the image: %.0f MB/s (best %.2f s of %d); ratio %.2f (goal <= 2)\n",
                dataMb / prepareSeconds, prepareSeconds, kRounds, filesSeconds, imageMb / cpSeconds,
                cpSeconds, kRounds, prepareSeconds / cpSeconds);

    std::string verdict;
    double verifySeconds = 1e9, twiceSeconds = 1e9;
    for (int round = 0; round < kRounds && verdict.empty(); ++round) {
        const auto verify = [&] {
            verifySeconds =
                std::min(verifySeconds, seconds_of([&] {
                             verdict = vk::disc::verify_against_image(disc, data, {}, nullptr);
                         }));
        };
        const auto twice = [&] {
            twiceSeconds = std::min(twiceSeconds, seconds_of([&] {
                                        shell(cat);
                                        shell(cat);
                                    }));
        };
        in_turn(round, verify, twice);
    }
    std::printf("verify: %.0f MB/s (best %.2f s of %d); cat of the image twice: best %.2f s of "
                "%d; ratio %.2f (goal <= 2)%s\n",
                dataMb / verifySeconds, verifySeconds, kRounds, twiceSeconds, kRounds,
                verifySeconds / twiceSeconds,
                verdict.empty() ? "" : (" DIFFERENCE: " + verdict).c_str());
    fs::remove_all(dir);
    return verdict.empty() ? 0 : 1;
}
