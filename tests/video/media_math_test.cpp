#include "video/film_convert.h"
#include "video/media_math.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>

namespace vk {
namespace {

using namespace vk::native::video;
using namespace vk::builder::video;

TEST(MediaMathTest, Bt601LimitedRangePixels) {
    struct Case {
        int y, u, v;
        uint32_t bgra;
    };
    const Case cases[] = {
        {16, 128, 128, 0xFF000000u},  {235, 128, 128, 0xFFFEFEFEu}, // the shift rounds down
        {255, 128, 128, 0xFFFFFFFFu},                               // 278 clamped
        {81, 90, 240, 0xFFFD0000u},                                 // G and B below 0
        {145, 54, 34, 0xFF00FF00u},                                 // R below 0, G above 255
    };
    for (const Case& c : cases) {
        EXPECT_EQ(yuv_to_bgra(c.y, c.u, c.v), c.bgra) << c.y << " " << c.u << " " << c.v;
    }
}

TEST(MediaMathTest, Nv12PlanesMapToPixels) {
    // 4x2: one chroma row; columns 0-1 share (U, V) = (90, 240), columns 2-3 (54, 34).
    const uint8_t nv12[] = {81, 81, 145, 145, 16, 16, 235, 235, 90, 240, 54, 34};
    std::vector<uint32_t> pixels;
    nv12_to_bgra(nv12, 4, 2, pixels);
    ASSERT_EQ(pixels.size(), 8u);
    EXPECT_EQ(pixels[0], yuv_to_bgra(81, 90, 240));
    EXPECT_EQ(pixels[2], yuv_to_bgra(145, 54, 34));
    EXPECT_EQ(pixels[5], yuv_to_bgra(16, 90, 240));
    EXPECT_EQ(pixels[7], yuv_to_bgra(235, 54, 34));
}

TEST(MediaMathTest, VideoTimesNeverDrift) {
    EXPECT_EQ(video_frame_time(0, 15, 1).time, 0u);
    EXPECT_EQ(video_frame_time(0, 15, 1).duration, 666666u);
    EXPECT_EQ(video_frame_time(1, 15, 1).time, 666666u);
    EXPECT_EQ(video_frame_time(1, 15, 1).duration, 666667u);
    EXPECT_EQ(video_frame_time(2, 15, 1).time, 1333333u);
    EXPECT_EQ(video_frame_time(30000, 30000, 1001).time, 10010000000u); // 29.97 fps: exact
}

TEST(MediaMathTest, AudioBlocksAdvanceBySampleFrames) {
    uint64_t written = 0;
    const SampleTime a = audio_block_time(written, 6400, 2, 48000);
    EXPECT_EQ(written, 3200u);
    EXPECT_EQ(a.time, 0u);
    EXPECT_EQ(a.duration, 666666u);
    const SampleTime b = audio_block_time(written, 6400, 2, 48000);
    EXPECT_EQ(b.time, 666666u);
    EXPECT_EQ(b.duration, 666667u);
    audio_block_time(written, 5, 2, 48000); // a partial sample frame is not counted
    EXPECT_EQ(written, 6402u);
}

TEST(MediaMathTest, AudioFollowsTheFrames) {
    EXPECT_EQ(audio_target(1, 15, 1, 48000, 1000000, 2), 6400u);
    EXPECT_EQ(audio_target(10, 15, 1, 48000, 1000000, 2), 64000u);
    EXPECT_EQ(audio_target(10, 15, 1, 48000, 1001, 1), 1001u); // what there is
    EXPECT_EQ(audio_target(10, 15, 1, 48000, 1001, 2), 1000u); // whole sample frames
    EXPECT_EQ(audio_target(1, 30000, 1001, 48000, 100000, 1), 1601u);
}

TEST(MediaMathTest, Psnr) {
    std::vector<uint32_t> a(64, 0xFF102030u);
    EXPECT_DOUBLE_EQ(frame_psnr(a.data(), a.data(), a.size()), 99.0);
    std::vector<uint32_t> b(64, 0x00112131u); // alpha differs too, and is ignored
    EXPECT_NEAR(frame_psnr(a.data(), b.data(), a.size()), 48.13, 0.01);
}

TEST(MediaMathTest, AudioDelayAndSnr) {
    std::mt19937 rng(3);
    std::uniform_int_distribution<int> noise(-8000, 8000);
    std::vector<int16_t> source(20000);
    for (int16_t& s : source) {
        s = int16_t(noise(rng));
    }
    EXPECT_EQ(audio_delay(source, source, 1, 48000), 0);
    EXPECT_DOUBLE_EQ(audio_snr(source, source, 1, 0), 99.0);

    std::vector<int16_t> late(100, 0);
    late.insert(late.end(), source.begin(), source.end());
    EXPECT_EQ(audio_delay(source, late, 1, 48000), 100);
    EXPECT_DOUBLE_EQ(audio_snr(source, late, 1, 100), 99.0);

    // Stereo: the delay is found on channel 0; noise of a tenth of the signal is 20 dB.
    std::vector<int16_t> stereo(2 * source.size()), noisy(2 * source.size());
    for (size_t k = 0; k < source.size(); ++k) {
        stereo[2 * k] = stereo[2 * k + 1] = source[k];
        noisy[2 * k] = noisy[2 * k + 1] = int16_t(source[k] + source[k] / 10);
    }
    EXPECT_EQ(audio_delay(stereo, noisy, 2, 48000), 0);
    EXPECT_NEAR(audio_snr(stereo, noisy, 2, 0), 20.0, 0.1);
    EXPECT_DOUBLE_EQ(audio_snr({}, noisy, 2, 0), 99.0);
}

// The delay search word for word: every second source frame from the onset, a lag's sum
// stopping at the first MP4 frame the MP4 does not hold, the first largest sum winning.
int32_t plain_audio_delay(const std::vector<int16_t>& source, const std::vector<int16_t>& mp4,
                          uint32_t ch, uint32_t audioRate) {
    const uint64_t n = source.size() / ch;
    uint64_t onset = 0;
    while (onset < n && std::abs(int(source[onset * ch])) < 1024) {
        ++onset;
    }
    if (onset == n) {
        onset = 0;
    }
    const uint64_t end = onset + std::min<uint64_t>(n - onset, 2ull * audioRate);
    double best = -1e300;
    int32_t delay = 0;
    for (uint64_t lag = 0; lag <= 4096; ++lag) {
        double corr = 0;
        for (uint64_t k = onset; k < end; k += 2) {
            if ((k + lag) * ch >= mp4.size()) {
                break;
            }
            corr += double(source[k * ch]) * double(mp4[(k + lag) * ch]);
        }
        if (corr > best) {
            best = corr;
            delay = int32_t(lag);
        }
    }
    return delay;
}

TEST(MediaMathTest, AudioDelayMatchesTheSearchWordForWord) {
    // Quiet leads (odd and even onsets), MP4s shorter than the source and the lags, MP4
    // sample counts that end inside a sample frame, a window cut by a low rate, silence
    // (every lag ties), and a delayed copy of the source.
    struct Case {
        uint32_t ch, quiet, frames, mp4Frames, extraSamples, rate, shift;
        int amplitude;
    };
    const Case cases[] = {
        {1, 0, 9000, 9000, 0, 48000, 0, 8000},      {1, 37, 9000, 8000, 0, 48000, 300, 8000},
        {2, 120, 7001, 7001, 1, 48000, 57, 20000},  {2, 3, 6000, 4500, 0, 1000, 0, 30000},
        {3, 11, 5000, 5300, 2, 48000, 4096, 12000}, {1, 0, 3000, 2000, 0, 48000, 0, 0},
        {2, 0, 100, 40, 1, 48000, 0, 32767},        {1, 5, 8000, 0, 0, 48000, 0, 8000},
    };
    std::mt19937 rng(11);
    for (const Case& c : cases) {
        std::uniform_int_distribution<int> noise(-c.amplitude, c.amplitude);
        std::vector<int16_t> source(size_t(c.frames) * c.ch);
        for (size_t i = size_t(c.quiet) * c.ch; i < source.size(); ++i) {
            source[i] = int16_t(noise(rng));
        }
        std::vector<int16_t> mp4(size_t(c.mp4Frames) * c.ch + c.extraSamples);
        for (size_t i = 0; i < mp4.size(); ++i) {
            const size_t from = i >= size_t(c.shift) * c.ch ? i - size_t(c.shift) * c.ch : 0;
            mp4[i] = int16_t((from < source.size() ? source[from] : 0) / 2 + noise(rng) / 8);
        }
        EXPECT_EQ(audio_delay(source, mp4, c.ch, c.rate),
                  plain_audio_delay(source, mp4, c.ch, c.rate))
            << c.ch << " channels, " << c.frames << " frames, MP4 " << c.mp4Frames;
    }
    // The last term of a sum decides: a steady source against an MP4 that is silent but
    // for one loud frame, which only the source's last frame of the window (or the MP4's
    // last frame) reaches at the lag to be found.
    struct Edge {
        uint32_t frames, mp4Frames, loudAt;
        int32_t delay;
    };
    for (const Edge& e : {Edge{5000, 3000, 2999, 1}, Edge{1001, 2000, 1005, 5}}) {
        const std::vector<int16_t> steady(e.frames, 2000);
        std::vector<int16_t> mp4(e.mp4Frames, 0);
        mp4[e.loudAt] = 30000;
        EXPECT_EQ(audio_delay(steady, mp4, 1, 48000), e.delay) << e.frames;
        EXPECT_EQ(plain_audio_delay(steady, mp4, 1, 48000), e.delay) << e.frames;
    }
}

} // namespace
} // namespace vk

namespace vk {
namespace {

using namespace vk::native::video;

// The plane extraction of the Windows MP4 reader, which never runs under Wine: a buffer
// whose bytes name their own offset, so a row taken from the wrong place shows.
TEST(Nv12Planes, LayoutsStridesAndShortBuffers) {
    const struct {
        const char* what;
        uint64_t length;
        int64_t stride;
        uint32_t width, height;
        bool fits;
        uint64_t pitch, chromaRow;
    } cases[] = {
        {"compact", 4 * 3, 4, 4, 2, true, 4, 2},
        {"no stride given", 4 * 3, 0, 4, 2, true, 4, 2},
        {"negative stride", 4 * 3, -4, 4, 2, true, 4, 2},
        {"padded rows", 8 * 3, 8, 4, 2, true, 8, 2},
        {"luma padded below the picture", 4 * 6, 4, 4, 2, true, 4, 4},
        {"odd height", 4 * 4, 4, 4, 3, true, 4, 3},
        {"one byte short", 4 * 3 - 1, 4, 4, 2, false, 0, 0},
        {"stride shorter than a row", 4 * 3, 3, 4, 2, false, 0, 0},
        {"stride of one", 4 * 3, 1, 4, 2, false, 0, 0},
        {"empty buffer", 0, 4, 4, 2, false, 0, 0},
        {"no width", 16, 0, 0, 2, false, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Nv12Planes planes;
        ASSERT_EQ(nv12_planes(c.length, c.stride, c.width, c.height, planes), c.fits);
        if (!c.fits) {
            continue;
        }
        EXPECT_EQ(planes.pitch, c.pitch);
        EXPECT_EQ(planes.chromaRow, c.chromaRow);
        std::vector<uint8_t> buffer(c.length);
        for (size_t k = 0; k < buffer.size(); ++k) {
            buffer[k] = uint8_t(k);
        }
        std::vector<uint8_t> nv12;
        extract_nv12(buffer.data(), planes, c.width, c.height, nv12);
        ASSERT_EQ(nv12.size(), size_t(c.width) * c.height + size_t(c.width) * (c.height / 2));
        for (uint32_t i = 0; i < c.height; ++i) {
            for (uint32_t j = 0; j < c.width; ++j) {
                EXPECT_EQ(nv12[i * c.width + j], uint8_t(c.pitch * i + j)) << i << "," << j;
            }
        }
        for (uint32_t i = 0; i < c.height / 2; ++i) {
            for (uint32_t j = 0; j < c.width; ++j) {
                EXPECT_EQ(nv12[c.width * c.height + i * c.width + j],
                          uint8_t(c.pitch * (c.chromaRow + i) + j))
                    << i << "," << j;
            }
        }
    }
}

TEST(Rgb32Copy, TopDownBottomUpPaddedAndShort) {
    const struct {
        const char* what;
        uint64_t length;
        int64_t stride;
        bool fits;
        std::vector<uint64_t> rowStarts; // byte offset of each output row, top to bottom
    } cases[] = {
        {"top down", 24, 8, true, {0, 8, 16}},
        {"no stride given", 24, 0, true, {0, 8, 16}},
        {"bottom up", 24, -8, true, {16, 8, 0}},
        {"padded rows", 36, 12, true, {0, 12, 24}},
        {"padded bottom up", 36, -12, true, {24, 12, 0}},
        {"one byte short", 23, 8, false, {}},
        {"stride shorter than a row", 24, 4, false, {}},
        {"negative stride shorter than a row", 24, -7, false, {}},
    };
    const uint32_t width = 2, height = 3;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(rgb32_fits(c.length, c.stride, width, height), c.fits);
        if (!c.fits) {
            continue;
        }
        std::vector<uint8_t> buffer(c.length);
        for (size_t k = 0; k < buffer.size(); ++k) {
            buffer[k] = uint8_t(k);
        }
        std::vector<uint32_t> pixels;
        copy_rgb32(buffer.data(), c.stride, width, height, pixels);
        ASSERT_EQ(pixels.size(), size_t(width) * height);
        for (uint32_t i = 0; i < height; ++i) {
            for (uint32_t j = 0; j < width; ++j) {
                const uint64_t at = c.rowStarts[i] + 4 * j;
                const uint32_t expected =
                    uint32_t(at) | uint32_t(at + 1) << 8 | uint32_t(at + 2) << 16 | 0xFF000000u;
                EXPECT_EQ(pixels[i * width + j], expected) << i << "," << j;
            }
        }
    }
}

} // namespace
} // namespace vk
