// The stand-in kit holds what the builder's kit check requires and every item that a
// kit copy or a project export takes from it.
#include <gtest/gtest.h>

#include <filesystem>

namespace {

namespace fs = std::filesystem;

const fs::path kKit = fs::path(VK_SOURCE_DIR) / "kit";

TEST(KitLayout, RequiredFilesAreRegularFiles) {
    const char* const required[] = {
        "CMakeLists.txt",
        "LICENSE",
        "VERSION",
        "config/varnok.toml",
        "app/CMakeLists.txt",
        "runtime/CMakeLists.txt",
        "native/CMakeLists.txt",
        "legacy/CMakeLists.txt",
        "transitional/CMakeLists.txt",
        "translator/CMakeLists.txt",
        "tools/CMakeLists.txt",
        "tools/vk-extract/CMakeLists.txt",
        "tools/dist/LEIA-ME.txt",
        "cmake/VKIcone.cmake",
        "app/res/varnok.ico",
        "app/res/varnok.rc.in",
        "third_party/vulkan/vulkan/vulkan.h",
        "third_party/SDL3/CMakeLists.txt",
        "third_party/tomlplusplus/CMakeLists.txt",
    };
    for (const char* item : required)
        EXPECT_TRUE(fs::is_regular_file(kKit / item)) << item;
}

TEST(KitLayout, EveryKitItemExists) {
    const char* const items[] = {
        "CMakeLists.txt",
        "LICENSE",
        "VERSION",
        "app",
        "runtime",
        "native",
        "legacy",
        "transitional",
        "translator",
        "config",
        "cmake",
        "tools/CMakeLists.txt",
        "tools/vk-extract",
        "tools/zorvat",
        "tools/vk-diff",
        "tools/dist/LEIA-ME.txt",
        "third_party/licenses",
        "third_party/README.md",
        "third_party/vulkan",
        "icone-local",
    };
    for (const char* item : items)
        EXPECT_TRUE(fs::exists(kKit / item)) << item;
}

TEST(KitLayout, IconIsAnIcoWithOne32BitImage) {
    const fs::path icon = kKit / "app/res/varnok.ico";
    ASSERT_EQ(fs::file_size(icon), 22u + 40u + 32u * 32u * 4u + 32u * 4u);
}

} // namespace
