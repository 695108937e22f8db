// Throughput of vk::sha256_file against sha256sum on the same 256 MiB file, in one
// run. Usage: sha256_bench [scratch folder]
#include "foundation/sha256.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

int main(int argc, char** argv) {
    // The scratch folder comes from the first argument, or else the system temp folder. The test
    // file and its .sum file sit directly inside it.
    const fs::path dir = argc > 1 ? fs::path(argv[1]) : fs::temp_directory_path();
    const fs::path file = dir / "vk-sha256-bench.bin";
    constexpr size_t kSize = size_t(256) << 20;
    {
        // One 1 MiB chunk of pseudo-random bytes, written 256 times, makes the 256 MiB file
        // without generating every byte.
        std::vector<char> chunk(1 << 20);
        std::mt19937 rng(1);
        for (char& ch : chunk) {
            ch = static_cast<char>(rng());
        }
        std::ofstream out(file, std::ios::binary);
        for (size_t done = 0; done < kSize; done += chunk.size()) {
            out.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
        }
    }
    // Warm the page cache so both readers see the same conditions.
    vk::sha256_file(file);

    auto t0 = Clock::now();
    const std::string ours = vk::sha256_file(file);
    const double oursSeconds = std::chrono::duration<double>(Clock::now() - t0).count();

    // sha256sum writes to a file rather than a pipe. The first word read back from that file is
    // its hex digest, which is compared with ours.
    const std::string command = "sha256sum '" + file.string() + "' > '" + file.string() + ".sum'";
    t0 = Clock::now();
    const int rc = std::system(command.c_str());
    const double theirsSeconds = std::chrono::duration<double>(Clock::now() - t0).count();

    std::ifstream sum(file.string() + ".sum");
    std::string theirs;
    sum >> theirs;
    fs::remove(file);
    fs::remove(file.string() + ".sum");
    // A failed sha256sum or a differing digest ends with status 1 before any speed is printed.
    // Both files have already been removed at this point.
    if (rc != 0 || theirs != ours) {
        std::fprintf(stderr, "digests differ: %s vs %s\n", ours.c_str(), theirs.c_str());
        return 1;
    }
    const double mib = double(kSize >> 20);
    std::printf("vk::sha256_file %.0f MiB/s, sha256sum %.0f MiB/s, ratio %.2f (goal >= 1)\n",
                mib / oursSeconds, mib / theirsSeconds, theirsSeconds / oursSeconds);
    return 0;
}
