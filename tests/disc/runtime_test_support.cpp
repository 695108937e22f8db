/*
 * Gives the prepared-data tests two fixed pattern executables and a boot table built from their
 * sizes and digests. It also supplies preparation that always passes that table, so images built
 * around these executables are accepted, plus error_of to read a thrown message as text.
 */
#include "tests/disc/runtime_test_support.h"

namespace vk::test {

const std::vector<uint8_t>& boot_bytes(int disc) {
    // Built once on first use; any argument other than 1 returns the second executable.
    static const std::vector<uint8_t> one = pattern_bytes(70000, 101);
    static const std::vector<uint8_t> two = pattern_bytes(50001, 202);
    return disc == 1 ? one : two;
}

std::span<const disc::KnownBootExecutable> test_boot_table() {
    // Static strings keep the digests alive, since the table stores only their c_str pointers.
    static const std::string d1 = disc::hash_bytes(boot_bytes(1).data(), boot_bytes(1).size());
    static const std::string d2 = disc::hash_bytes(boot_bytes(2).data(), boot_bytes(2).size());
    // Sizes match boot_bytes: 70000 bytes for disc 1 and 50001 for disc 2.
    static const disc::KnownBootExecutable table[2] = {
        {"varnok_v1006_a", "QZ-8827316", "V1.006", 70000, d1.c_str()},
        {"varnok_v1006_b", "QZ-8827316", "V1.006", 50001, d2.c_str()},
    };
    return table;
}

disc::PrepareResult prepare(CdiImage& image, const std::filesystem::path& dataDir,
                            const disc::Progress& progress, const std::atomic<bool>* cancel) {
    return disc::detail::prepare_runtime_data(image, dataDir, progress, cancel, test_boot_table());
}

disc::PrepareResult make_and_prepare(const std::filesystem::path& image,
                                     const std::filesystem::path& dataDir,
                                     const std::vector<TreeFile>& files, const DataDisc& disc) {
    write_data_disc(image, tree_layout(disc.startLba, files), disc);
    CdiImage cdi(image);
    return prepare(cdi, dataDir);
}

// Returns what() of a thrown std::exception, or an empty string when nothing is thrown; other
// exception types pass through.
std::string error_of(const std::function<void()>& action) {
    try {
        action();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "";
}

} // namespace vk::test
