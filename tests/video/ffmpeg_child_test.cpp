#include "foundation/text.h"
#include "video/ffmpeg_child.h"
#include "video/film_source.h"

#include "tests/video/film_fixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

namespace vk {
namespace {

using namespace vk::builder::video;
using Clock = std::chrono::steady_clock;

std::string letters(size_t count) {
    std::string s;
    for (size_t i = 0; i < count; ++i) {
        s.push_back(char('a' + i % 26));
    }
    return s;
}

std::string read_all(ChildProcess& child) {
    std::string out;
    char block[4096];
    for (size_t got; (got = child.read(block, sizeof(block))) > 0;) {
        out.append(block, got);
    }
    return out;
}

TEST(FfmpegChildTest, OutputExitCodeAndErrorTail) {
    ChildProcess child;
    std::string error;
    ASSERT_TRUE(child.start(test::fake_ffmpeg_command(3000000, 5000, 0, 3), &error, nullptr))
        << error;
    const std::string tempPath = child.tempPath;
    EXPECT_EQ(read_all(child), letters(3000000));
    std::string tail;
    EXPECT_EQ(child.finish(tail), 3);
    // The last 2000 of 5000 bytes: 3000 onwards, letters change every 100 bytes.
    ASSERT_EQ(tail.size(), 2000u);
    EXPECT_EQ(tail.front(), 'A' + 30 % 26);
    EXPECT_EQ(tail.back(), 'A' + 49 % 26);
    EXPECT_FALSE(child.wasKilled());
    EXPECT_FALSE(std::filesystem::exists(path_from_utf8(tempPath)));
}

TEST(FfmpegChildTest, FramesAreReadWhole) {
    ChildProcess child;
    ASSERT_TRUE(child.start(test::fake_ffmpeg_command(2500, 0, 0, 0), nullptr, nullptr));
    std::string frame(1000, '\0');
    EXPECT_TRUE(read_frame(child, frame.data(), frame.size()));
    EXPECT_EQ(frame, letters(1000));
    EXPECT_TRUE(read_frame(child, frame.data(), frame.size()));
    EXPECT_FALSE(read_frame(child, frame.data(), frame.size())); // 500 bytes are not a frame
    std::string tail;
    EXPECT_EQ(child.finish(tail), 0);
}

TEST(FfmpegChildTest, MissingProgram) {
    ChildProcess child;
    std::string error;
    EXPECT_FALSE(child.start(L"vk-no-such-ffmpeg -i x", &error, nullptr));
    EXPECT_EQ(error, "nao foi possivel executar o FFmpeg (instale o FFmpeg ou informe o caminho): "
                     "vk-no-such-ffmpeg -i x");
}

TEST(FfmpegChildTest, CancelEndsTheChildQuickly) {
    std::atomic<bool> cancel{false};
    ChildProcess child;
    ASSERT_TRUE(child.start(test::fake_ffmpeg_command(10, 0, 60000, 0), nullptr, &cancel));
    // The child has surely started once its output arrives; then it sleeps.
    std::string first(10, '\0');
    ASSERT_TRUE(read_frame(child, first.data(), first.size()));
    const auto t0 = Clock::now();
    cancel.exchange(true);
    EXPECT_EQ(read_all(child), "");
    std::string tail;
    child.finish(tail);
    EXPECT_TRUE(child.wasKilled());
    EXPECT_LT(Clock::now() - t0, std::chrono::seconds(5));
}

TEST(FfmpegChildTest, DestructorEndsARunningChild) {
    const auto t0 = Clock::now();
    std::string tempPath;
    {
        ChildProcess child;
        ASSERT_TRUE(child.start(test::fake_ffmpeg_command(0, 10, 60000, 0), nullptr, nullptr));
        tempPath = child.tempPath;
    }
    EXPECT_LT(Clock::now() - t0, std::chrono::seconds(5));
    EXPECT_FALSE(tempPath.empty());
    EXPECT_FALSE(std::filesystem::exists(path_from_utf8(tempPath)));
}

TEST(FfmpegChildTest, TwoChildrenAtOnceKeepTheirOwnFiles) {
    // The verification decodes sound and pictures side by side: the second child must
    // not hold the first one's error file, which is deleted while the second still runs.
    std::atomic<bool> cancel{false};
    ChildProcess first;
    ChildProcess second;
    ASSERT_TRUE(first.start(test::fake_ffmpeg_command(3000, 20, 0, 0), nullptr, &cancel));
    ASSERT_TRUE(second.start(test::fake_ffmpeg_command(10, 0, 60000, 0), nullptr, &cancel));
    const std::string firstTemp = first.tempPath;
    EXPECT_EQ(read_all(first), letters(3000));
    std::string tail;
    EXPECT_EQ(first.finish(tail), 0);
    EXPECT_EQ(tail, std::string(20, 'A'));
    EXPECT_FALSE(std::filesystem::exists(path_from_utf8(firstTemp)));

    std::string out(10, '\0');
    EXPECT_TRUE(read_frame(second, out.data(), out.size()));
    cancel.exchange(true);
    EXPECT_EQ(read_all(second), ""); // ends when the watchdog has ended the child
    second.finish(tail);
    EXPECT_TRUE(second.wasKilled());
    EXPECT_FALSE(first.wasKilled());
}

TEST(FfmpegChildTest, DecodeAudio) {
    std::vector<int16_t> samples;
    std::string error;
    ASSERT_TRUE(decode_audio(test::fake_ffmpeg_command(5, 0, 0, 0), samples, &error, nullptr))
        << error;
    ASSERT_EQ(samples.size(), 2u); // the odd last byte is dropped
    EXPECT_EQ(samples[0], int16_t('a' | 'b' << 8));

    EXPECT_FALSE(decode_audio(test::fake_ffmpeg_command(4, 150, 0, 1), samples, &error, nullptr));
    EXPECT_EQ(error, "o FFmpeg falhou ao decodificar o audio: " + std::string(100, 'A') +
                         std::string(50, 'B'));

    std::atomic<bool> cancel{true};
    EXPECT_FALSE(decode_audio(test::fake_ffmpeg_command(4, 0, 60000, 0), samples, &error, &cancel));
    EXPECT_EQ(error, "cancelado");
}

// Sound past the film's length is never read: FFmpeg is ended at the bound, however much
// more it would write (here more than the pipe holds, and then a minute of waiting), and
// what was read up to it is kept whole.
TEST(FfmpegChildTest, DecodedAudioStopsAtTheBound) {
    for (const uint64_t bound : {uint64_t(1000), uint64_t(1), uint64_t(700001)}) {
        SCOPED_TRACE(bound);
        std::vector<int16_t> samples;
        std::string error;
        ASSERT_TRUE(decode_audio(test::fake_ffmpeg_command(3000000, 0, 60000, 0), samples, &error,
                                 nullptr, bound))
            << error;
        ASSERT_EQ(samples.size(), bound);
        for (size_t i = 0; i < samples.size(); ++i) {
            const int low = 'a' + int((2 * i) % 26), high = 'a' + int((2 * i + 1) % 26);
            ASSERT_EQ(samples[i], int16_t(low | high << 8)) << i;
        }
    }
    // Below the bound the whole output is read and FFmpeg's own end decides.
    std::vector<int16_t> samples;
    std::string error;
    EXPECT_FALSE(
        decode_audio(test::fake_ffmpeg_command(10, 20, 0, 1), samples, &error, nullptr, 100));
    EXPECT_EQ(error, "o FFmpeg falhou ao decodificar o audio: " + std::string(20, 'A'));
}

} // namespace
} // namespace vk
