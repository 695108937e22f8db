/*
 * Runs the 4X Movie to MP4 conversion end to end on films written by mk4xm, then checks each
 * result three ways: the SourceInfo that convert_4xm fills, ffprobe's stream lines for the MP4,
 * and verify_mp4's comparison of the MP4 with its source. Every test gets its own temporary folder
 * and is skipped when film_tools_missing gives a reason. Broken or hostile films must fail with a
 * message that names the file. A cancel must end a conversion that is already in its frame loop,
 * and verification must still end when the two frame counts differ.
 */
#include "video/film_convert.h"

#include "tests/support/temp_dir.h"
#include "tests/video/film_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <thread>

namespace vk {
namespace {

namespace fs = std::filesystem;
using namespace vk::builder::video;

class FilmConvertTest : public ::testing::Test {
  protected:
    // film_tools_missing caches its answer in a static, so FFmpeg and ffprobe are run with
    // -version at most once per process, not once per test.
    void SetUp() override {
        if (const std::string why = test::film_tools_missing(); !why.empty()) {
            GTEST_SKIP() << why;
        }
    }
    test::TempDir dir;
};

// Matches whole lines only, so "width=64" does not match a "width=640" line from ffprobe.
bool has_line(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

TEST_F(FilmConvertTest, ConvertsAndVerifies) {
    struct Case {
        const char* args;
        // fpsNum/fpsDen is the rate as a fraction, so "--fps 12.5" is expected as 25/2.
        uint32_t width, height, frames, fpsNum, fpsDen, channels;
    };
    const Case cases[] = {
        {"--size 64x48 --frames 10 --fps 15 --audio pcm --channels 2 --rate 22050", 64, 48, 10, 15,
         1, 2},
        {"--size 96x64 --frames 12 --fps 12.5 --audio adpcm --channels 1 --rate 22050", 96, 64, 12,
         25, 2, 1},
        {"--size 32x32 --frames 4 --fps 25 --audio none", 32, 32, 4, 25, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        test::make_film(dir / "f.4xm", c.args);
        SourceInfo info;
        std::string error;
        ASSERT_TRUE(convert_4xm(dir / "f.4xm", dir / "f.mp4", ConvertOptions{}, info, &error))
            << error;
        EXPECT_EQ(info.frames, c.frames);
        EXPECT_EQ(info.vtrk.frames, c.frames);
        EXPECT_EQ(info.width, c.width);
        EXPECT_EQ(info.fpsNum, c.fpsNum);
        EXPECT_EQ(info.fpsDen, c.fpsDen);
        EXPECT_EQ(info.channels, c.channels);
        // For 12 frames at 25/2 fps: 12 × 10,000,000 × 2 / 25 = 9,600,000, which is 0.96 s in 100
        // ns units.
        EXPECT_EQ(info.videoEnd100ns, std::llround(c.frames * 10000000.0 * c.fpsDen / c.fpsNum));
        if (c.channels) {
            EXPECT_GT(info.audioSamples, 0u);
            // The audio end is computed at 48 kHz whatever the source rate (22050 here), in 64-bit
            // integers with the remainder dropped; for example, 48000 samples give 10,000,000.
            EXPECT_EQ(info.audioEnd100ns, int64_t(uint64_t(info.audioSamples) * 10000000 / 48000));
        } else {
            EXPECT_EQ(info.audioSamples, 0u);
            EXPECT_EQ(info.audioEnd100ns, 0);
        }

        // ffprobe runs with -count_frames, so nb_read_frames is the number of frames it decoded
        // from the MP4, not a count from the header.
        const auto streams = test::ffprobe_streams(dir / "f.mp4");
        EXPECT_TRUE(has_line(streams, "codec_name=h264"));
        EXPECT_TRUE(has_line(streams, "width=" + std::to_string(c.width)));
        EXPECT_TRUE(has_line(streams, "height=" + std::to_string(c.height)));
        EXPECT_TRUE(has_line(streams, "r_frame_rate=" + std::to_string(c.fpsNum) + "/" +
                                          std::to_string(c.fpsDen)));
        EXPECT_TRUE(has_line(streams, "nb_read_frames=" + std::to_string(c.frames)));
        // An AAC stream must be present exactly when the source has sound.
        EXPECT_EQ(has_line(streams, "codec_name=aac"), c.channels != 0);

        VerifyStats stats;
        ASSERT_TRUE(verify_mp4(dir / "f.4xm", dir / "f.mp4", ConvertOptions{}, stats, &error))
            << error;
        EXPECT_EQ(stats.sourceFrames, c.frames);
        EXPECT_EQ(stats.mp4Frames, c.frames);
        EXPECT_GT(stats.psnrMin, 30.0);
        EXPECT_GE(stats.psnrMean, stats.psnrMin);
        if (c.channels) {
            EXPECT_GT(stats.audioSnr, 15.0);
            // Checked only for films with sound; films without it must report both figures as
            // exactly zero.
            EXPECT_LT(stats.audioDelaySamples, 64);
        } else {
            EXPECT_EQ(stats.audioSnr, 0.0);
            EXPECT_EQ(stats.audioDelaySamples, 0);
        }
    }
}

TEST_F(FilmConvertTest, BrokenFilmsFailWithTheirReason) {
    struct Case {
        const char* broken;
        std::string message; // a prefix of the message
    };
    // Each entry is a --broken option of mk4xm and the start of the message it must cause.
    const Case cases[] = {
        {"vtrk-count", "f.4xm: o FFmpeg decodificou 10 quadros, o vtrk declara 11"},
        {"truncated", "f.4xm: o FFmpeg decodificou "},
        {"vtrk-size", "f.4xm: chunk vtrk truncado"},
        {"no-vtrk", "f.4xm: sem chunk vtrk"},
        {"not-riff", "f.4xm: nao e um 4X Movie (RIFF 4XMV)"},
        {"garbage", ""}, // whatever FFmpeg says; it must end, and fail
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.broken);
        test::make_film(dir / "f.4xm", std::string("--frames 10 --broken ") + c.broken);
        SourceInfo info;
        std::string error;
        EXPECT_FALSE(convert_4xm(dir / "f.4xm", dir / "f.mp4", ConvertOptions{}, info, &error));
        // rfind(prefix, 0) returns 0 only when error begins with the prefix. The empty prefix of
        // "garbage" matches any message, so that case only needs the conversion to end and return
        // false.
        EXPECT_EQ(error.rfind(c.message, 0), 0u) << error;
    }
}

// A film whose stream header names nonsense (the sound's rate of 1 Hz would make FFmpeg
// write gigabytes at 48 kHz) fails with its reason before anything is decoded.
TEST_F(FilmConvertTest, HostileStreamFieldsFailTheFilm) {
    // The rate-1hz case declares a sensible rate to mk4xm and breaks it afterwards, so both paths
    // must give the same message. The 0.5 fps case is reported as the fraction 1/2.
    const struct {
        const char* args;
        std::string message;
    } cases[] = {
        {"--frames 10 --audio pcm --rate 1", "f.4xm: taxa de audio de 1 Hz sem sentido no filme"},
        {"--frames 30 --audio pcm --rate 22050 --broken rate-1hz",
         "f.4xm: taxa de audio de 1 Hz sem sentido no filme"},
        {"--frames 4 --fps 0.5 --audio none", "f.4xm: taxa de quadros 1/2 sem sentido no filme"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        test::make_film(dir / "f.4xm", c.args);
        SourceInfo info;
        std::string error;
        EXPECT_FALSE(convert_4xm(dir / "f.4xm", dir / "f.mp4", ConvertOptions{}, info, &error));
        EXPECT_EQ(error, c.message);
        // No f.mp4 may exist, so the check runs before FFmpeg writes anything.
        EXPECT_FALSE(fs::exists(dir / "f.mp4"));
        VerifyStats stats;
        // verify_mp4 must reject the film with the same message before it compares anything.
        EXPECT_FALSE(verify_mp4(dir / "f.4xm", dir / "f.mp4", ConvertOptions{}, stats, &error));
        EXPECT_EQ(error, c.message);
    }
}

TEST_F(FilmConvertTest, CancelInsideTheConversion) {
    // 400 frames at 320x240 keep the conversion running long enough for the cancel to arrive
    // inside its frame loop.
    test::make_film(dir / "f.4xm", "--size 320x240 --frames 400 --fps 25");
    std::atomic<bool> cancel{false};
    ConvertOptions options;
    options.cancel = &cancel;
    // std::thread copies its arguments, so std::ref is needed to hand the thread this atomic and
    // not a copy.
    std::thread setter(test::cancel_when_created, dir / "f.mp4", std::ref(cancel));
    SourceInfo info;
    std::string error;
    EXPECT_FALSE(convert_4xm(dir / "f.4xm", dir / "f.mp4", options, info, &error));
    // The join comes before the checks, so the thread never outlives the cancel flag.
    setter.join();
    EXPECT_EQ(error, "cancelado");
    // The test takes a count below 400 as the sign that the loop stopped early.
    EXPECT_LT(info.frames, 400u);
}

} // namespace
} // namespace vk

namespace vk {
namespace {

// Three films: two of the same size with 10 and 12 frames, and a third of 10 frames that is wider,
// for the size check.
TEST_F(FilmConvertTest, VerificationCountsUnpairedFrames) {
    test::make_film(dir / "ten.4xm", "--size 32x32 --frames 10 --audio none");
    test::make_film(dir / "twelve.4xm", "--size 32x32 --frames 12 --audio none");
    test::make_film(dir / "wide.4xm", "--size 48x32 --frames 10 --audio none");
    SourceInfo info;
    std::string error;
    ASSERT_TRUE(convert_4xm(dir / "ten.4xm", dir / "ten.mp4", ConvertOptions{}, info, &error))
        << error;
    ASSERT_TRUE(convert_4xm(dir / "twelve.4xm", dir / "twelve.mp4", ConvertOptions{}, info, &error))
        << error;

    // Fewer MP4 frames than source frames: the measurement still ends, the unpaired source
    // frames count in the mean.
    VerifyStats stats;
    ASSERT_TRUE(verify_mp4(dir / "twelve.4xm", dir / "ten.mp4", ConvertOptions{}, stats, &error))
        << error;
    EXPECT_EQ(stats.sourceFrames, 12u);
    EXPECT_EQ(stats.mp4Frames, 10u);
    // Leaving the two unpaired frames out would give a mean of at least psnrMin. A mean below
    // 11/12 of it shows that they were counted with a low score; for example, ten frames at
    // psnrMin and two at 0 give 10/12 of psnrMin.
    EXPECT_LT(stats.psnrMean, stats.psnrMin * 11 / 12);
    // More MP4 frames: the extra ones are counted by the final drain.
    ASSERT_TRUE(verify_mp4(dir / "ten.4xm", dir / "twelve.mp4", ConvertOptions{}, stats, &error))
        << error;
    EXPECT_EQ(stats.sourceFrames, 10u);
    EXPECT_EQ(stats.mp4Frames, 12u);

    // The wide source against the narrower MP4 must fail on its dimensions, not report a PSNR.
    EXPECT_FALSE(verify_mp4(dir / "wide.4xm", dir / "ten.mp4", ConvertOptions{}, stats, &error));
    EXPECT_EQ(error, "MP4 com dimensoes diferentes da fonte");
}

} // namespace
} // namespace vk
