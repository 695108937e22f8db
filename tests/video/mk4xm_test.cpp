// Our film writer, checked by FFmpeg's own decoder: every variant decodes to the frames
// it declares, the pictures move, and the 4X ADPCM sound decodes to what the 16-bit PCM
// version of the same film decodes to.
#include "video/film_convert.h"
#include "video/film_source.h"

#include "tests/support/temp_dir.h"
#include "tests/video/film_fixture.h"

#include <gtest/gtest.h>

namespace vk {
namespace {

using namespace vk::builder::video;

// Each test gets a fresh TempDir in dir, and SetUp skips the test whenever film_tools_missing
// returns a non-empty reason, so the helpers below can assume the film tools exist.
class Mk4xmTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (const std::string why = test::film_tools_missing(); !why.empty()) {
            GTEST_SKIP() << why;
        }
    }

    // Runs the ffmpeg video command for the film and keeps every picture it emits: the buffer
    // holds width*height 32-bit pixels, so each read asks for four bytes per pixel, and a copy of
    // the buffer is appended after each successful read. A non-zero exit status fails the test and
    // prints the process tail, but the frames already read are still returned.
    std::vector<std::vector<uint32_t>> pictures(const std::filesystem::path& film,
                                                const SourceInfo& info) {
        ChildProcess child;
        EXPECT_TRUE(child.start(ffmpeg_video_command("ffmpeg", film, info), nullptr, nullptr));
        std::vector<std::vector<uint32_t>> frames;
        std::vector<uint32_t> frame(size_t(info.width) * info.height);
        while (read_frame(child, frame.data(), frame.size() * 4)) {
            frames.push_back(frame);
        }
        std::string tail;
        EXPECT_EQ(child.finish(tail), 0) << tail;
        return frames;
    }

    // Decodes the film's sound through ffmpeg with default ConvertOptions; if decoding fails, the
    // test is marked failed and whatever samples were collected are returned.
    std::vector<int16_t> sound(const std::filesystem::path& film, const SourceInfo& info) {
        std::vector<int16_t> samples;
        std::string error;
        EXPECT_TRUE(decode_audio(ffmpeg_audio_command(ConvertOptions{}, film, info), samples,
                                 &error, nullptr))
            << error;
        return samples;
    }

    test::TempDir dir;
};

TEST_F(Mk4xmTest, VariantsDecode) {
    struct Case {
        const char* args;
        uint32_t frames, channels, rate;
    };
    // The three columns after args are what the probe and decode must report; the no-audio case
    // expects zero channels and a zero rate.
    const Case cases[] = {
        {"--size 16x16 --frames 1 --fps 30 --audio none", 1, 0, 0},
        {"--size 128x32 --frames 7 --fps 24 --audio pcm8 --channels 1 --rate 11025", 7, 1, 11025},
        {"--size 32x64 --frames 9 --fps 10 --audio adpcm --channels 2 --rate 44100", 9, 2, 44100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        test::make_film(dir / "f.4xm", c.args);
        SourceInfo info;
        std::string error;
        ASSERT_TRUE(probe_4xm(dir / "f.4xm", ConvertOptions{}, info, &error)) << error;
        EXPECT_EQ(info.channels, c.channels);
        EXPECT_EQ(info.sampleRate, c.rate);
        const auto frames = pictures(dir / "f.4xm", info);
        ASSERT_EQ(frames.size(), c.frames);
        // A PSNR under 30 dB between the first two decoded frames means they differ clearly, so a
        // film that repeats one picture fails here.
        if (frames.size() > 1) {
            EXPECT_LT(frame_psnr(frames[0].data(), frames[1].data(), frames[0].size()), 30.0)
                << "the picture should move";
        }
        if (c.channels) {
            // FFmpeg resamples to 48 kHz: about as many sample frames as the film lasts.
            const double seconds = double(c.frames) / (info.fpsNum / double(info.fpsDen));
            EXPECT_NEAR(double(sound(dir / "f.4xm", info).size()) / c.channels, seconds * 48000,
                        0.05 * seconds * 48000 + 64);
        }
    }
}

TEST_F(Mk4xmTest, AdpcmDecodesLikeThePcmFilm) {
    test::make_film(dir / "pcm.4xm", "--frames 15 --fps 15 --audio pcm --channels 2 --rate 22050");
    test::make_film(dir / "adpcm.4xm",
                    "--frames 15 --fps 15 --audio adpcm --channels 2 --rate 22050");
    SourceInfo info;
    std::string error;
    // The two films differ only in audio coding, so the info probed from the PCM film is used to
    // decode both.
    ASSERT_TRUE(probe_4xm(dir / "pcm.4xm", ConvertOptions{}, info, &error)) << error;
    const std::vector<int16_t> pcm = sound(dir / "pcm.4xm", info);
    const std::vector<int16_t> adpcm = sound(dir / "adpcm.4xm", info);
    ASSERT_EQ(pcm.size(), adpcm.size());
    // A zero delay and more than 25 dB SNR mean the ADPCM sound decodes aligned with the PCM sound
    // and close to it.
    EXPECT_EQ(audio_delay(pcm, adpcm, 2, 48000), 0);
    EXPECT_GT(audio_snr(pcm, adpcm, 2, 0), 25.0);
}

TEST_F(Mk4xmTest, BrokenFilmsAreBrokenForFfmpegToo) {
    // Truncated and garbage films hold fewer frames than they declare.
    for (const char* broken : {"truncated", "garbage"}) {
        SCOPED_TRACE(broken);
        // Each broken variant declares 20 frames with no audio; the probe must still succeed, and
        // only the decode may come up short.
        test::make_film(dir / "f.4xm", std::string("--frames 20 --audio none --broken ") + broken);
        SourceInfo info;
        std::string error;
        ASSERT_TRUE(probe_4xm(dir / "f.4xm", ConvertOptions{}, info, &error)) << error;
        EXPECT_LT(pictures(dir / "f.4xm", info).size(), 20u);
    }
}

} // namespace
} // namespace vk
