// The hold a test puts on a headless run: the marker is there while the run waits,
// its removal releases the run, and a marker nobody removes ends the wait at the
// limit with a message that names it.
#include "game/test_hold.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <thread>

namespace vk::test {
namespace {

namespace fs = std::filesystem;

class TestHoldTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("vk-kit-hold-" + std::to_string(std::random_device{}()));
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    fs::path dir;
};

TEST_F(TestHoldTest, RemovingTheMarkerReleasesTheRun) {
    const fs::path marker = dir / "hold";
    bool seen = false;
    // The releaser waits for the marker as a test script does, and removes it.
    std::thread releaser([&] {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!fs::exists(marker) && std::chrono::steady_clock::now() < end) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        seen = fs::remove(marker);
    });
    const std::string problem = hold_while_marked(marker, std::chrono::seconds(60));
    releaser.join();
    EXPECT_TRUE(seen) << "the marker was never there to remove";
    EXPECT_EQ(problem, "");
    EXPECT_FALSE(fs::exists(marker));
}

TEST_F(TestHoldTest, AMarkerNobodyRemovesEndsTheWaitAtTheLimit) {
    const fs::path marker = dir / "hold";
    const std::string problem = hold_while_marked(marker, std::chrono::milliseconds(30));
    const std::u8string name = marker.u8string();
    EXPECT_EQ(problem, "ninguem removeu o marcador de espera " +
                           std::string(name.begin(), name.end()) + " em 30 ms");
    EXPECT_FALSE(fs::exists(marker)) << "the marker stays behind";
    EXPECT_TRUE(fs::is_empty(dir)) << "something of the marker stays behind";
}

TEST_F(TestHoldTest, AMarkerThatCannotBeMadeIsNamed) {
    const fs::path marker = dir / "missing" / "hold";
    const std::u8string name = marker.u8string();
    EXPECT_EQ(hold_while_marked(marker, std::chrono::seconds(60)),
              "nao foi possivel criar o marcador de espera " +
                  std::string(name.begin(), name.end()));
}

} // namespace
} // namespace vk::test
