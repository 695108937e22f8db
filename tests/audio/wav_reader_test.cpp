/*
 * Checks parse_wav against byte images built by the wav_builder helpers: each malformed input must
 * give a null sound and its exact message, and each valid one its rate, channels, samples and
 * loop. The cases cover 8- and 16-bit PCM, the chunk walk (pad bytes, repeated chunks, a cut-off
 * tail), the loop from a smpl chunk, the 4-bit stream format of tag 0 decoded with
 * aica_adpcm_step, and the FLAC and OGG stubs.
 */
#include "audio/wav_reader.h"

#include "audio/adpcm.h"
#include "tests/audio/wav_builder.h"

#include <gtest/gtest.h>

namespace vk::native::audio {
namespace {

using namespace vk::native::audio::test;

// Hands the string's bytes to parse_wav as a pointer and a length, so every test can build its
// input as text.
std::shared_ptr<SoundData> parse(const std::string& bytes, std::string* error = nullptr) {
    return parse_wav(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), error);
}

// The error starts as "(none)": a failure that writes no message then still differs from every
// expected text. The result must also be null.
std::string error_of(const std::string& bytes) {
    std::string error = "(none)";
    EXPECT_EQ(parse(bytes, &error), nullptr);
    return error;
}

// A 16-byte format body for PCM (tag 1), mono, 22050 Hz, 16 bits, so block align 2 and byte rate
// 44100.
const std::string kFmtMono16 = chunk("fmt ", fmt_body(1, 1, 22050, 16));

TEST(WavReaderTest, BadInputGivesItsMessage) {
    struct Case {
        const char* what;
        std::string bytes;
        const char* error;
    };
    // Every format case carries four bytes of data, so only the format chunk can cause the
    // failure.
    const std::string data4 = chunk("data", std::string(4, '\1'));
    // "19 bytes" is the 12-byte RIFF head plus seven of the eight bytes of a chunk head, so the
    // walk ends before any format chunk. "absurd length" declares 0xFFFFFFFF bytes, and the test
    // expects a plain truncation message for it.
    const Case cases[] = {
        {"empty", "", "nao e um WAV (RIFF/WAVE)"},
        {"11 bytes", std::string("RIFF\0\0\0\0WAV", 11), "nao e um WAV (RIFF/WAVE)"},
        {"not WAVE", "RIFF" + le32(4) + "AVI ", "nao e um WAV (RIFF/WAVE)"},
        {"rifx", "RIFX" + le32(4) + "WAVE" + kFmtMono16, "nao e um WAV (RIFF/WAVE)"},
        {"head only", riff(""), "WAV sem chunk fmt valido"},
        {"19 bytes", riff("fmt " + le32(16)).substr(0, 19), "WAV sem chunk fmt valido"},
        {"no fmt", riff(data4), "WAV sem chunk fmt valido"},
        {"fmt too short", riff(chunk("fmt ", fmt_body(1, 1, 8000, 16).substr(0, 14)) + data4),
         "WAV sem chunk fmt valido"},
        {"zero channels", riff(chunk("fmt ", fmt_body(1, 0, 8000, 16)) + data4),
         "WAV sem chunk fmt valido"},
        {"zero rate", riff(chunk("fmt ", fmt_body(1, 1, 0, 16)) + data4),
         "WAV sem chunk fmt valido"},
        {"9 channels", riff(chunk("fmt ", fmt_body(1, 9, 8000, 16)) + data4),
         "WAV com 9 canais: sem suporte"},
        {"65535 channels", riff(chunk("fmt ", fmt_body(1, 65535, 8000, 16)) + data4),
         "WAV com 65535 canais: sem suporte"},
        {"no data", riff(kFmtMono16), "WAV sem chunk data (truncado?)"},
        {"data runs past the end", riff(kFmtMono16 + chunk("data", "abcd", 5)), "WAV truncado"},
        {"absurd length", riff(kFmtMono16 + chunk("data", "abcd", 0xFFFFFFFF)), "WAV truncado"},
        {"fmt runs past the end", riff(chunk("fmt ", fmt_body(1, 1, 8000, 16), 0xFFFFFFF0)),
         "WAV truncado"},
        {"24-bit PCM", riff(chunk("fmt ", fmt_body(1, 2, 48000, 24)) + data4),
         "formato de WAV sem suporte (tag 1, 24 bits)"},
        {"32-bit float", riff(chunk("fmt ", fmt_body(3, 2, 48000, 32)) + data4),
         "formato de WAV sem suporte (tag 3, 32 bits)"},
        {"MS ADPCM", riff(chunk("fmt ", fmt_body(2, 1, 22050, 4)) + data4),
         "formato de WAV sem suporte (tag 2, 4 bits)"},
        {"stream file with 3 channels", riff(chunk("fmt ", fmt_body(0, 3, 22050, 4)) + data4),
         "formato de WAV sem suporte (tag 0, 4 bits)"},
        {"extensible", riff(chunk("fmt ", fmt_body(0xFFFE, 2, 48000, 16)) + data4),
         "formato de WAV sem suporte (tag 65534, 16 bits)"},
    };
    // Each case's name is printed beside a mismatch, so a failure shows which input caused it.
    for (const Case& c : cases) {
        EXPECT_EQ(error_of(c.bytes), c.error) << c.what;
    }
    // A null error pointer is allowed.
    EXPECT_EQ(parse("junk", nullptr), nullptr);
}

TEST(WavReaderTest, ReadsSixteenBitPcm) {
    // Six samples in two channels make three frames, and both extremes of int16 must come through
    // unchanged.
    const auto sound = parse(wav16({1, -2, 32767, -32768, 5, 6}, 2, 48000));
    ASSERT_NE(sound, nullptr);
    EXPECT_EQ(sound->sampleRate, 48000u);
    EXPECT_EQ(sound->channels, 2);
    EXPECT_EQ(sound->samples, (std::vector<int16_t>{1, -2, 32767, -32768, 5, 6}));
    EXPECT_EQ(sound->loopStart, -1);
    EXPECT_EQ(sound->loopEnd, -1);
}

// A samples vector is kept only up to the last whole frame: 5 samples in stereo keep 4, and 7
// samples in 6 channels keep 6.
TEST(WavReaderTest, DropsAnOddByteAndAnUnfinishedFrame) {
    // Five bytes: two samples and a stray byte (the chunk's pad byte follows it).
    auto sound = parse(riff(kFmtMono16 + chunk("data", pcm16({7, 8}) + "\x09")));
    ASSERT_NE(sound, nullptr);
    EXPECT_EQ(sound->samples, (std::vector<int16_t>{7, 8}));

    sound = parse(wav16({1, 2, 3, 4, 5}, 2, 8000));
    ASSERT_NE(sound, nullptr);
    EXPECT_EQ(sound->samples, (std::vector<int16_t>{1, 2, 3, 4}));

    sound = parse(wav16({1, 2, 3, 4, 5, 6, 7}, 6, 8000));
    ASSERT_NE(sound, nullptr) << "six channels load; the console rejects them later";
    EXPECT_EQ(sound->channels, 6);
    EXPECT_EQ(sound->samples.size(), 6u);
}

TEST(WavReaderTest, ReadsEightBitPcm) {
    const auto sound = parse(riff(chunk("fmt ", fmt_body(1, 1, 11025, 8)) +
                                  chunk("data", std::string("\x80\x00\xFF\x81", 4))));
    ASSERT_NE(sound, nullptr);
    // Unsigned 8-bit bytes become (byte - 128) * 256: 0x80 gives 0, 0x00 gives -32768, 0xFF gives
    // 127 * 256 = 32512, and 0x81 gives 256.
    EXPECT_EQ(sound->samples, (std::vector<int16_t>{0, -32768, 32512, 256}));
}

TEST(WavReaderTest, WalksChunksLikeOtherReaders) {
    // A LIST chunk of odd length with its pad byte, then an 18-byte "fmt " directly
    // followed by "data": the two bytes after the format are the data chunk's id.
    const std::string fmt18 = chunk("fmt ", fmt_body(1, 1, 22050, 16) + le16(0));
    // The 3-byte LIST body gets a pad byte from chunk(), and the reader has to skip that byte to
    // find "fmt ".
    auto sound = parse(riff(chunk("LIST", "odd") + fmt18 + chunk("data", pcm16({11, 12}))));
    ASSERT_NE(sound, nullptr);
    EXPECT_EQ(sound->samples, (std::vector<int16_t>{11, 12}));

    // Later "fmt " and "data" chunks replace earlier ones; a short "fmt " is ignored.
    sound = parse(riff(chunk("fmt ", fmt_body(1, 2, 8000, 8)) + chunk("data", pcm16({1})) +
                       chunk("fmt ", fmt_body(1, 1, 32000, 16)) +
                       chunk("fmt ", std::string(12, '\0')) + chunk("data", pcm16({3, 4}))));
    ASSERT_NE(sound, nullptr);
    EXPECT_EQ(sound->sampleRate, 32000u);
    EXPECT_EQ(sound->channels, 1);
    EXPECT_EQ(sound->samples, (std::vector<int16_t>{3, 4}));

    // A trailing partial chunk head (fewer than 8 bytes) ends the walk quietly.
    sound = parse(riff(kFmtMono16 + chunk("data", pcm16({5})) + "abc"));
    ASSERT_NE(sound, nullptr);
    EXPECT_EQ(sound->samples, (std::vector<int16_t>{5}));
}

TEST(WavReaderTest, TakesTheLoopFromSmpl) {
    // The smpl body has a 36-byte head with the loop count at offset 28. The first loop record
    // follows with start at offset 44 and end at offset 48. A size of 60 holds the whole record,
    // and 59 cuts its last byte.
    auto smpl = [](uint32_t loops, uint32_t start, uint32_t end, size_t size) {
        std::string body(36, '\0');
        body.replace(28, 4, le32(loops));
        body += le32(0) + le32(0) + le32(start) + le32(end) + le32(0) + le32(0);
        body.resize(size, '\0');
        return chunk("smpl", body);
    };
    const std::string data = chunk("data", pcm16({1, 2, 3, 4}));
    auto sound = parse(riff(kFmtMono16 + smpl(1, 100, 4000000000u, 60) + data));
    ASSERT_NE(sound, nullptr);
    EXPECT_EQ(sound->loopStart, 100);
    // The stored end is one past the declared end: 4000000000 + 1 = 4000000001, so it must be held
    // without 32-bit wraparound.
    EXPECT_EQ(sound->loopEnd, 4000000001LL);

    // Zero loops, or a record cut short by one byte, leave both loop fields at -1.
    for (const std::string& ignored : {smpl(0, 100, 200, 60), smpl(1, 100, 200, 59)}) {
        sound = parse(riff(kFmtMono16 + ignored + data));
        ASSERT_NE(sound, nullptr);
        EXPECT_EQ(sound->loopStart, -1);
        EXPECT_EQ(sound->loopEnd, -1);
    }
}

TEST(WavReaderTest, DecodesAdpcmStreams) {
    // Stereo stream bytes alternate left, right; the shorter channel sets the length.
    const std::string fmt = chunk("fmt ", fmt_body(0, 2, 44100, 4) + le16(0));
    // The left channel gets bytes 0x70 and 0x07 and the right gets 0x88. Right has only one byte,
    // so two frames come out, using nibbles 0 and 7 on the left and 8 and 8 on the right, each
    // channel decoded from its own fresh state.
    const std::string body = std::string("\x70\x88\x07", 3);
    auto sound = parse(riff(fmt + le16(0) + chunk("data", body)));
    ASSERT_NE(sound, nullptr);
    AdpcmState l, r;
    const int16_t l0 = aica_adpcm_step(0, l), l1 = aica_adpcm_step(7, l);
    const int16_t r0 = aica_adpcm_step(8, r), r1 = aica_adpcm_step(8, r);
    EXPECT_EQ(sound->samples, (std::vector<int16_t>{l0, r0, l1, r1}));

    // Mono: every nibble, low first.
    sound = parse(riff(chunk("fmt ", fmt_body(0, 1, 22050, 4)) + chunk("data", "\x80")));
    ASSERT_NE(sound, nullptr);
    EXPECT_EQ(sound->samples, (std::vector<int16_t>{15, 0}));
}

// Both stub decoders ignore their input, even a null pointer of length 0, and fail with a fixed
// message. fail_sound also accepts a null error pointer.
TEST(WavReaderTest, StubsForOtherFormatsFail) {
    std::string error;
    EXPECT_EQ(decode_flac(nullptr, 0, &error), nullptr);
    EXPECT_EQ(error, "FLAC ainda nao suportado (VK14 fase F: mods)");
    EXPECT_EQ(decode_ogg(nullptr, 0, &error), nullptr);
    EXPECT_EQ(error, "OGG/Vorbis ainda nao suportado (VK14 fase F: mods)");
    EXPECT_EQ(fail_sound(nullptr, "x"), nullptr);
}

} // namespace
} // namespace vk::native::audio
