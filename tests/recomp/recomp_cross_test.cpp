// The generated set is the same bytes on both targets: the Windows build recompiles the
// SH-4 test programs and compares every generated file with what the host build made
// of them (the CTest fixture runs the host's recomp_golden first).
#include "recomp/recompiler.h"

#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>

namespace vk::recomp {
namespace {

namespace fs = std::filesystem;

std::set<std::string> names_in(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

class CrossTargetTest : public ::testing::TestWithParam<const char*> {};

TEST_P(CrossTargetTest, SameGeneratedSetAsTheHost) {
    const std::string name = GetParam();
    const fs::path host = fs::path(VK_GOLDEN_DIR) / name / "generated";
    if (!fs::exists(host / "generated.cmake")) {
        GTEST_SKIP() << "the host build made no generated set for " << name;
    }
    const fs::path data = VK_RECOMP_DATA;
    test::TempDir dir;
    RecompRequest r;
    r.config = data / (name + ".toml");
    r.executable = data / (name + ".bin");
    r.generatedDir = dir / "generated";
    r.analysisDir = dir / "analysis";
    std::ostringstream log;
    recompile(r, log);
    ASSERT_EQ(names_in(r.generatedDir), names_in(host));
    for (const std::string& file : names_in(host)) {
        EXPECT_TRUE(test::read_file(r.generatedDir / file) == test::read_file(host / file))
            << file << " differs from the host's";
    }
}

INSTANTIATE_TEST_SUITE_P(Programs, CrossTargetTest, ::testing::Values("calls", "tables"));

} // namespace
} // namespace vk::recomp
