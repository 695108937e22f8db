// Windows only: the Media Foundation start-up count and its error texts.
#include "video/media_foundation_mf.h"

#include <gtest/gtest.h>

namespace vk {
namespace {

using namespace vk::native::video;

TEST(MediaFoundationTest, ErrorTexts) {
    EXPECT_EQ(hresult_message("erro ao codificar", static_cast<HRESULT>(0x80070057)),
              "erro ao codificar (HRESULT 0x80070057)");
    const std::string longText(300, 'x');
    EXPECT_EQ(hresult_message(longText.c_str(), S_OK).size(), 159u);
}

TEST(MediaFoundationTest, StartedOnceForSeveralUsers) {
    std::string error;
    ASSERT_TRUE(acquire_media_foundation(&error)) << error;
    ASSERT_TRUE(acquire_media_foundation(&error)) << error;
    release_media_foundation();
    release_media_foundation();
    // After the last user a new start-up works again.
    ASSERT_TRUE(acquire_media_foundation(&error)) << error;
    release_media_foundation();
}

} // namespace
} // namespace vk
