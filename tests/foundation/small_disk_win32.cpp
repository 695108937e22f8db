#include "tests/foundation/small_disk.h"

namespace vk::test {

SmallDisk::SmallDisk(std::uint64_t) : why_("a small file system is mounted on the host only") {}

SmallDisk::SmallDisk(std::uint64_t bytes, const std::filesystem::path&) : SmallDisk(bytes) {}

SmallDisk::~SmallDisk() = default;

std::uint64_t fill_disk(const std::filesystem::path&) {
    return 0;
}

} // namespace vk::test
