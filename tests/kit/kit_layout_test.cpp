// The stand-in kit holds what the builder's kit check requires and every item that a
// kit copy or a project export takes from it.
#include "builder/export.h"
#include "builder/kit_check.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

namespace fs = std::filesystem;

const fs::path kKit = fs::path(VK_SOURCE_DIR) / "kit";

TEST(KitLayout, PassesTheBuildersKitCheck) {
    EXPECT_EQ(vk::builder::check_source_kit(kKit, kKit / "third_party" / "SDL3"), "");
}

TEST(KitLayout, EveryKitItemExists) {
    for (const char* item : vk::builder::kKitItems) {
        EXPECT_TRUE(fs::exists(kKit / item)) << item;
    }
}

TEST(KitLayout, IconIsAnIcoWithOne32BitImage) {
    const fs::path icon = kKit / "app/res/varnok.ico";
    ASSERT_EQ(fs::file_size(icon), 22u + 40u + 32u * 32u * 4u + 32u * 4u);
}

} // namespace
