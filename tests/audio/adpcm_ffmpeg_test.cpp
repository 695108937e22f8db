// Our ADPCM against FFmpeg's adpcm_yamaha codec, which implements the same algorithm
// independently: FFmpeg decodes our streams, and our decoder reads FFmpeg's.
#include "audio/adpcm.h"
#include "audio/audio_mod.h"

#include "tests/audio/audio_signals.h"
#include "tests/audio/wav_builder.h"
#include "tests/support/platform.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace vk::native::audio {
namespace {

namespace fs = std::filesystem;
using namespace vk::native::audio::test;

// Runs ffmpeg through the shell with stdin closed and only errors logged, sends all its output to
// the null device, and returns std::system's status, which is 0 when ffmpeg exits successfully.
int run_ffmpeg(const std::string& args) {
    // Windows has no /dev/null; NUL is its null device, so the same redirect works on both
    // platforms.
    const std::string null = vk::test::kWindows ? "NUL" : "/dev/null";
    return std::system(
        ("ffmpeg -nostdin -hide_banner -v error " + args + " >" + null + " 2>&1").c_str());
}

bool ffmpeg_usable() {
    // A function-local static, so ffmpeg is probed once per test process and every later test
    // reuses the answer.
    static const bool usable = run_ffmpeg("-version") == 0;
    return usable;
}

// Expands to an unbraced if whose body is GTEST_SKIP, which returns from the test, so it has to
// stand as a statement of its own at the top of a test.
#define REQUIRE_FFMPEG()                                                                           \
    if (!ffmpeg_usable())                                                                          \
    GTEST_SKIP() << "ffmpeg cannot be started here (it is not on the PATH, or under Wine only a "  \
                    "Windows build of it would run)"

// Wraps the path in double quotes so folder names with spaces reach ffmpeg as one argument.
std::string quoted(const fs::path& p) {
    return "\"" + p.string() + "\"";
}

// Stream data as a standard WAV that FFmpeg reads as adpcm_yamaha (format tag 0x0020).
std::string yamaha_wav(const std::vector<uint8_t>& data, uint32_t rate) {
    // The fmt fields in WAV order: format tag, one channel, sample rate, byte rate rate/2 because
    // each sample is one four-bit nibble, block align 1 and 4 bits per sample; at 44100 Hz the
    // byte rate is 22050.
    const std::string fmt =
        le16(0x0020) + le16(1) + le32(rate) + le32(rate / 2) + le16(1) + le16(4);
    return riff(chunk("fmt ", fmt) + chunk("data", string_of(data)));
}

// FFmpeg's decoding of a WAV file as 16-bit samples.
std::vector<int16_t> ffmpeg_decode(const vk::test::TempDir& dir, const std::string& wav) {
    const fs::path in = dir / "in.wav";
    const fs::path out = dir / "out.raw";
    vk::test::write_file(in, wav);
    // Removes the previous output first, so if ffmpeg fails the read below cannot pick up a stale
    // file left by an earlier case in the same folder.
    fs::remove(out);
    EXPECT_EQ(run_ffmpeg("-y -i " + quoted(in) + " -f s16le -acodec pcm_s16le " + quoted(out)), 0);
    const std::string raw = vk::test::read_file(out);
    // The output is raw little-endian 16-bit: sample i has byte 2i as its low half and byte 2i+1
    // as its high half; a trailing odd byte is dropped by the division.
    std::vector<int16_t> samples(raw.size() / 2);
    for (size_t i = 0; i < samples.size(); ++i) {
        samples[i] = int16_t(uint16_t(uint8_t(raw[2 * i]) | uint8_t(raw[2 * i + 1]) << 8));
    }
    return samples;
}

std::vector<int16_t> first(const std::vector<int16_t>& v, size_t n) {
    // Clamps n to the vector's length, so a shorter vector is compared whole and shows up as a
    // size mismatch instead of a read past its end.
    return {v.begin(), v.begin() + std::min(n, v.size())};
}

TEST(AdpcmFfmpegTest, FfmpegDecodesOurStreamsAlike) {
    REQUIRE_FFMPEG();
    vk::test::TempDir dir;
    struct Case {
        const char* name;
        std::vector<int16_t> signal;
    };
    const Case cases[] = {
        {"sine", sine(8000, 440, 24000)},
        {"high sine", sine(8000, 12000, 32767)},
        {"noise", noise(8000, 32768, 11)},
        {"silence", std::vector<int16_t>(4000, 0)},
        {"full-scale square", square(8000, 50)},
        {"square every sample", square(3000, 1)},
        {"odd count", music(4001)},
        {"music", music(44100)},
    };
    for (const Case& c : cases) {
        // Separate fresh states for encoder and decoder; the decoder's limit of signal.size()
        // keeps it from decoding the padding nibble of an odd count.
        AdpcmState state;
        const std::vector<uint8_t> data =
            encode_aica_adpcm(c.signal.data(), c.signal.size(), state);
        std::vector<int16_t> ours;
        AdpcmState decoder;
        decode_adpcm_nibbles(data.data(), data.size(), ours, decoder, c.signal.size());

        // One temporary folder serves every case, since ffmpeg_decode rewrites in.wav and removes
        // out.raw each time.
        const std::vector<int16_t> theirs = ffmpeg_decode(dir, yamaha_wav(data, 44100));
        // An odd count leaves FFmpeg one extra sample from the padding nibble.
        ASSERT_GE(theirs.size(), c.signal.size()) << c.name;
        EXPECT_EQ(first(theirs, c.signal.size()), ours) << c.name;
    }
}

TEST(AdpcmFfmpegTest, StereoStreamFileMatchesFfmpegChannelByChannel) {
    REQUIRE_FFMPEG();
    vk::test::TempDir dir;
    SoundData sound;
    sound.channels = 2;
    sound.sampleRate = 44100;
    // An odd frame count, so each channel's stream ends on a padding nibble.
    const size_t frames = 22051;
    const std::vector<int16_t> left = music(frames, 0), right = music(frames, 1);
    for (size_t i = 0; i < frames; ++i) {
        sound.samples.push_back(left[i]);
        sound.samples.push_back(right[i]);
    }
    const std::vector<uint8_t> file = encode_adp(sound);
    std::string error;
    const auto back = parse_wav(file.data(), file.size(), &error);
    ASSERT_NE(back, nullptr) << error;

    // FFmpeg's stereo layout differs from the stream file's, so each channel's bytes
    // go to FFmpeg as a mono stream of their own.
    for (size_t side = 0; side < 2; ++side) {
        std::vector<uint8_t> bytes;
        // The stream file has a 48-byte header and then alternates the channels byte by byte, so
        // every second byte from offset 48 + side is one channel's mono stream.
        for (size_t i = 48 + side; i < file.size(); i += 2) {
            bytes.push_back(file[i]);
        }
        const std::vector<int16_t> theirs = ffmpeg_decode(dir, yamaha_wav(bytes, 44100));
        ASSERT_GE(theirs.size(), frames);
        std::vector<int16_t> ours;
        // parse_wav returns interleaved samples; every second one starting at side belongs to this
        // channel.
        for (size_t i = side; i < back->samples.size(); i += 2) {
            ours.push_back(back->samples[i]);
        }
        EXPECT_EQ(first(theirs, frames), first(ours, frames)) << "channel " << side;
    }
}

TEST(AdpcmFfmpegTest, OurDecoderReadsFfmpegStreams) {
    REQUIRE_FFMPEG();
    vk::test::TempDir dir;
    // Two seconds of music at 44100 Hz, written as plain 16-bit PCM for ffmpeg to encode.
    const std::vector<int16_t> original = music(2 * 44100);
    vk::test::write_file(dir / "pcm.wav", wav16(original, 1, 44100));
    ASSERT_EQ(run_ffmpeg("-y -i " + quoted(dir / "pcm.wav") + " -c:a adpcm_yamaha " +
                         quoted(dir / "yamaha.wav")),
              0);
    const std::string encoded = vk::test::read_file(dir / "yamaha.wav");

    // The data chunk of FFmpeg's file, found by walking its chunks.
    std::vector<uint8_t> data;
    // Chunks start at offset 12, after the RIFF tag, its size and the WAVE tag; each has a
    // four-byte id and a little-endian 32-bit length, and the loop ends when fewer than eight
    // bytes remain for a chunk header.
    for (size_t at = 12; at + 8 <= encoded.size();) {
        const auto* p = reinterpret_cast<const uint8_t*>(encoded.data() + at + 4);
        const size_t length = p[0] | p[1] << 8 | p[2] << 16 | size_t(p[3]) << 24;
        if (encoded.compare(at, 4, "data") == 0) {
            // A declared length running past the file is cut at the file's end.
            const size_t end = std::min(encoded.size(), at + 8 + length);
            data.assign(encoded.begin() + long(at + 8), encoded.begin() + long(end));
            break;
        }
        // Chunks are padded to an even length, so an odd length skips one extra byte.
        at += 8 + length + (length & 1);
    }
    // Each byte holds two samples.
    ASSERT_GE(data.size() * 2, original.size());

    std::vector<int16_t> ours;
    AdpcmState state;
    // The limit 2 * data.size() decodes every nibble in the chunk.
    decode_adpcm_nibbles(data.data(), data.size(), ours, state, 2 * data.size());
    const std::vector<int16_t> theirs = ffmpeg_decode(dir, encoded);
    ASSERT_GE(theirs.size(), original.size());
    EXPECT_EQ(first(ours, original.size()), first(theirs, original.size()));
    // Besides agreeing with ffmpeg, the result must stay above 30 dB SNR against the PCM that
    // ffmpeg encoded.
    EXPECT_GT(snr_db(original, first(ours, original.size())), 30);
}

} // namespace
} // namespace vk::native::audio
