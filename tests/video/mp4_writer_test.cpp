/*
 * Tests Mp4Writer by encoding a small moving picture and a stereo tone, then reading the file back
 * with MovieReader and comparing pictures, timestamps and sound with what was written. Other tests
 * check the exact error strings for refused formats, files that hold no film, missing files, and
 * calls on a closed writer or reader. The writer is used in the order open, then writeVideo and
 * writeAudio, then finish; once finish has run, the writer counts as closed. On Windows, encoding
 * tests are skipped when the writer cannot open; on other platforms that failure is a test
 * failure.
 */
#include "video/film_convert.h"
#include "video/media_math.h"
#include "video/movie_reader.h"
#include "video/mp4_writer.h"

#include "tests/support/platform.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <cmath>

namespace vk {
namespace {

using namespace vk::native::video;

// These base settings are valid; the tests below change one field at a time. The sizes 64 and 48
// are accepted, while 63 and 47 are refused.
Mp4WriterSettings small_settings() {
    Mp4WriterSettings s;
    s.width = 64;
    s.height = 48;
    s.fpsNum = 15;
    s.quality = 100;
    s.sampleRate = 48000;
    s.channels = 2;
    return s;
}

// Opens the writer, or says why this platform cannot encode (Wine's Media Foundation has
// neither encoder; its sink writer cannot even create an MP4).
std::string open_or_reason(Mp4Writer& writer, const std::filesystem::path& file,
                           const Mp4WriterSettings& settings) {
    // An empty return means the writer opened. On Windows any open failure becomes a skip reason;
    // elsewhere the failure is recorded and the error is also returned, so the caller skips the
    // rest of the test.
    std::string error;
    if (writer.open(file, settings, &error)) {
        return {};
    }
    if (test::kWindows) {
        return "sem codificador H.264/AAC no Media Foundation desta maquina: " + error;
    }
    ADD_FAILURE() << error;
    return error;
}

TEST(Mp4WriterTest, RefusesFormatsH264CannotTake) {
    test::TempDir dir;
    Mp4Writer writer;
    std::string error;
    // Each lambda breaks one field of an otherwise valid format. The unary plus turns the
    // capture-less lambdas into plain function pointers, so the braced list has a single element
    // type.
    for (auto change :
         {+[](Mp4WriterSettings& s) { s.width = 63; }, +[](Mp4WriterSettings& s) { s.height = 47; },
          +[](Mp4WriterSettings& s) { s.fpsNum = 0; },
          +[](Mp4WriterSettings& s) { s.fpsDen = 0; }}) {
        Mp4WriterSettings s = small_settings();
        change(s);
        EXPECT_FALSE(writer.open(dir / "x.mp4", s, &error));
        EXPECT_EQ(error, "formato de video invalido para H.264");
    }
}

TEST(Mp4WriterTest, ReaderRefusesWhatIsNoFilm) {
    test::TempDir dir;
    test::write_file(dir / "junk.mp4", "not a film at all");
    MovieReader reader;
    std::string error;
    EXPECT_FALSE(reader.open(dir / "junk.mp4", &error));
    // Using rfind at position 0 checks that the error starts with this prefix; the detail in
    // parentheses that follows is allowed to vary.
    EXPECT_EQ(error.rfind("arquivo de filme invalido ou sem decodificador: junk.mp4 (", 0), 0u)
        << error;
    EXPECT_FALSE(reader.open(dir / "none.mp4", &error));
    EXPECT_EQ(error.rfind("filme nao encontrado: ", 0), 0u) << error;
    // Both opens failed, so the reader is closed and readFrame must report that.
    VideoFrame frame;
    EXPECT_FALSE(reader.readFrame(frame, &error));
    EXPECT_EQ(error, "filme fechado");
}

TEST(Mp4WriterTest, ClosedWriter) {
    Mp4Writer writer;
    std::string error;
    const uint32_t pixel = 0;
    const int16_t sample = 0;
    // On a writer that was never opened, writeVideo and finish report that the writer is closed,
    // while writeAudio reports that there is no audio.
    EXPECT_FALSE(writer.writeVideo(&pixel, 1, &error));
    EXPECT_EQ(error, "gravador fechado");
    EXPECT_FALSE(writer.writeAudio(&sample, 1, &error));
    EXPECT_EQ(error, "gravador sem audio");
    EXPECT_FALSE(writer.finish(&error));
    EXPECT_EQ(error, "gravador fechado");
}

// A picture with edges and gradients that moves by two pixels per frame.
std::vector<uint32_t> picture(uint32_t w, uint32_t h, uint32_t n) {
    std::vector<uint32_t> p(size_t(w) * h);
    for (uint32_t y = 0; y < h; ++y) {
        for (uint32_t x = 0; x < w; ++x) {
            const uint32_t u = (x + 2 * n) % w;
            const uint32_t r = u * 255 / w;
            const uint32_t g = y * 255 / h;
            const uint32_t b = ((u / 8 + y / 8) % 2) ? 200 : 40;
            p[size_t(y) * w + x] = 0xFF000000u | r << 16 | g << 8 | b;
        }
    }
    return p;
}

TEST(Mp4WriterTest, WritesAndReadsBack) {
    test::TempDir dir;
    const Mp4WriterSettings s = small_settings();
    Mp4Writer writer;
    if (const std::string why = open_or_reason(writer, dir / "x.mp4", s); !why.empty()) {
        GTEST_SKIP() << why;
    }
    std::string error;
    const uint32_t frames = 15;
    // The tone has 96000 samples, which is 48000 stereo sample frames.
    std::vector<int16_t> audio(2 * 48000); // one second of a 440 Hz tone, stereo
    for (size_t k = 0; k < audio.size() / 2; ++k) {
        audio[2 * k] = audio[2 * k + 1] =
            int16_t(8000 * std::sin(2 * 3.14159265358979 * 440 * k / 48000.0));
    }
    for (uint32_t n = 0; n < frames; ++n) {
        const auto p = picture(s.width, s.height, n);
        ASSERT_TRUE(writer.writeVideo(p.data(), p.size(), &error)) << error;
        // 6400 samples are 3200 stereo frames, one picture's length at 15 fps and 48 kHz. The 15
        // frames therefore use exactly the 96000 samples of the buffer.
        ASSERT_TRUE(writer.writeAudio(audio.data() + n * 6400, 6400, &error)) << error;
    }
    // One pixel too many is refused and the writer stays open.
    const auto big = picture(s.width, s.height + 1, 0);
    // The source buffer is one row taller, so reading w*h+1 pixels from it stays in bounds.
    EXPECT_FALSE(writer.writeVideo(big.data(), size_t(s.width) * s.height + 1, &error));
    EXPECT_EQ(error, "quadro com tamanho diferente do formato");
    ASSERT_TRUE(writer.finish(&error)) << error;
    // A second finish fails because the first one closed the writer.
    EXPECT_FALSE(writer.finish(&error));
    EXPECT_EQ(error, "gravador fechado");

    MovieReader reader;
    ASSERT_TRUE(reader.open(dir / "x.mp4", &error)) << error;
    EXPECT_EQ(reader.info().width, 64u);
    EXPECT_EQ(reader.info().height, 48u);
    EXPECT_NEAR(reader.info().fps, 15.0, 0.01);
    EXPECT_TRUE(reader.info().hasAudio);
    EXPECT_EQ(reader.info().sampleRate, 48000u);
    EXPECT_EQ(reader.info().channels, 2u);
    VideoFrame frame;
    uint32_t read = 0;
    while (reader.readFrame(frame, &error)) {
        const auto p = picture(s.width, s.height, read);
        // Each decoded frame is compared with the picture generated for the same index, so a
        // dropped or reordered frame pulls the PSNR below 30.
        EXPECT_GT(vk::builder::video::frame_psnr(p.data(), frame.pixels.data(), p.size()), 30.0)
            << "frame " << read;
        // The container keeps its own time scale: a stamp may come back 100 ns off.
        EXPECT_NEAR(double(frame.pts100ns), double(video_frame_time(read, 15, 1).time), 1.0);
        ++read;
    }
    EXPECT_EQ(read, frames);
    std::vector<int16_t> decoded, block;
    int64_t pts = 0;
    while (reader.readAudio(block, &pts, &error)) {
        decoded.insert(decoded.end(), block.begin(), block.end());
    }
    // The decoded sound may start later than the source; the measured delay must be at most 2048
    // and is given to audio_snr as its offset.
    const int32_t delay = vk::builder::video::audio_delay(audio, decoded, 2, 48000);
    EXPECT_LE(delay, 2048);
    EXPECT_GT(vk::builder::video::audio_snr(audio, decoded, 2, delay), 20.0);
    // After close, readFrame fails with the same message as on a reader that never opened.
    reader.close();
    EXPECT_FALSE(reader.readFrame(frame, &error));
    EXPECT_EQ(error, "filme fechado");
}

TEST(Mp4WriterTest, VideoOnly) {
    test::TempDir dir;
    Mp4WriterSettings s = small_settings();
    s.audio = false;
    s.quality = 0; // bit-rate mode
    Mp4Writer writer;
    if (const std::string why = open_or_reason(writer, dir / "v.mp4", s); !why.empty()) {
        GTEST_SKIP() << why;
    }
    std::string error;
    const int16_t sample = 0;
    // With audio off, writeAudio is refused even on an open writer, with the same message as on an
    // unopened one.
    EXPECT_FALSE(writer.writeAudio(&sample, 1, &error));
    EXPECT_EQ(error, "gravador sem audio");
    const auto p = picture(s.width, s.height, 0);
    ASSERT_TRUE(writer.writeVideo(p.data(), p.size(), &error)) << error;
    ASSERT_TRUE(writer.finish(&error)) << error;
    MovieReader reader;
    ASSERT_TRUE(reader.open(dir / "v.mp4", &error)) << error;
    EXPECT_FALSE(reader.info().hasAudio);
    std::vector<int16_t> block;
    int64_t pts = 0;
    // A video-only file yields no audio block, so the first readAudio already fails.
    EXPECT_FALSE(reader.readAudio(block, &pts, &error));
}

} // namespace
} // namespace vk
