/*
 * Tests the stream-file writer encode_adp, the header check rate_fits_header, the reader parse_wav
 * and the file loader load_sound. Byte-level tests compare the 48-byte header against fields built
 * by hand and the data against encode_aica_adpcm run per channel; read-back tests rebuild the
 * expected samples from the encoder's own state. Loader tests write files into a temporary folder
 * and check which names load, which are refused and the exact error texts.
 */
#include "audio/audio_mod.h"

#include "audio/adpcm.h"
#include "foundation/text.h"
#include "tests/audio/audio_signals.h"
#include "tests/audio/wav_builder.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

namespace vk::native::audio {
namespace {

namespace fs = std::filesystem;
using namespace vk::native::audio::test;

// Reads a little-endian 32-bit value at byte offset at; the top byte is widened to uint32_t first
// so the shift into bit 31 stays unsigned.
uint32_t u32_at(const std::vector<uint8_t>& b, size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | uint32_t(b[at + 3]) << 24;
}

TEST(AudioModTest, StreamFileHeaderAndMonoData) {
    SoundData sound;
    sound.sampleRate = 22050;
    sound.samples = sine(5, 300, 12000);
    const std::vector<uint8_t> file = encode_adp(sound);
    // Five samples take three data bytes after the 48-byte header.
    ASSERT_EQ(file.size(), 48u + 3);

    // Built field by field; the file's first 48 bytes must match it exactly.
    std::string head = "RIFF" + le32(3 + 44) + "WAVE" + "fmt " + le32(18) + le16(0) + le16(1) +
                       le32(22050) + le32(22050) + le16(2) + le16(4) + le32(0) + "data" + le32(3);
    EXPECT_EQ(string_of(file).substr(0, 48), head);

    AdpcmState state;
    const std::vector<uint8_t> data = encode_aica_adpcm(sound.samples.data(), 5, state);
    // The data after the header is exactly the mono encoder's output for the same samples.
    EXPECT_EQ(std::vector<uint8_t>(file.begin() + 48, file.end()), data);
}

TEST(AudioModTest, StereoAlternatesChannelBytes) {
    SoundData sound;
    sound.channels = 2;
    sound.sampleRate = 44100;
    const std::vector<int16_t> left = sine(7, 500, 20000), right = noise(7, 3000, 4);
    for (size_t i = 0; i < 7; ++i) {
        sound.samples.push_back(left[i]);
        sound.samples.push_back(right[i]);
    }
    sound.samples.push_back(1234); // a lone left sample without its right partner is dropped

    const std::vector<uint8_t> file = encode_adp(sound);
    AdpcmState ls, rs;
    const std::vector<uint8_t> l = encode_aica_adpcm(left.data(), 7, ls);
    const std::vector<uint8_t> r = encode_aica_adpcm(right.data(), 7, rs);
    // Seven frames take four bytes per channel, eight in all.
    ASSERT_EQ(file.size(), 48u + 8);
    // Checks the RIFF size, the byte rate 44100 * 2 = 88200 at offset 28, the block align 4 at
    // offset 32, the channel count at 22 and the data length at 44.
    EXPECT_EQ(u32_at(file, 4), 8u + 44);
    EXPECT_EQ(u32_at(file, 28), 88200u);
    EXPECT_EQ(file[32], 4);
    EXPECT_EQ(file[22], 2);
    EXPECT_EQ(u32_at(file, 44), 8u);
    // Channels interleave byte by byte: left byte i sits at 48 + 2i and right byte i right after
    // it.
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(file[48 + 2 * i], l[i]) << i;
        EXPECT_EQ(file[49 + 2 * i], r[i]) << i;
    }
}

// Counts 0, 3 and 6 each yield an empty vector instead of a file.
TEST(AudioModTest, RefusesOtherChannelCounts) {
    SoundData sound;
    sound.samples = {1, 2, 3};
    for (uint8_t channels : {0, 3, 6}) {
        sound.channels = channels;
        EXPECT_TRUE(encode_adp(sound).empty()) << int(channels);
    }
}

// rate x channels x 2 bytes must fit the header's 32 bits.
TEST(AudioModTest, RatesTheHeaderCanCarry) {
    struct Case {
        uint32_t rate;
        uint8_t channels;
        bool fits;
    };
    // Boundary pairs: 2147483647 Hz mono gives 4294967294, which fits, while 2147483648 gives
    // 2^32, which does not; stereo crosses between 1073741823 (4294967292) and 1073741824 (2^32).
    const Case cases[] = {
        {44100, 2, true},        {2147483647, 1, true}, {2147483648u, 1, false},
        {4294967295u, 1, false}, {1073741823, 2, true}, {1073741824, 2, false},
    };
    for (const Case& c : cases) {
        SoundData sound;
        sound.sampleRate = c.rate;
        sound.channels = c.channels;
        EXPECT_EQ(rate_fits_header(sound), c.fits) << c.rate << " Hz, " << int(c.channels);
    }
}

TEST(AudioModTest, StreamFilesReadBack) {
    // Frame counts of zero, one and odd values cover an empty data chunk and the padding nibble.
    for (uint8_t channels : {1, 2}) {
        for (size_t frames : {0, 1, 2, 999, 1000}) {
            SoundData sound;
            sound.channels = channels;
            sound.sampleRate = 32000;
            std::vector<int16_t> sides[2] = {music(frames, 0, 32000), music(frames, 1, 32000)};
            for (size_t i = 0; i < frames; ++i) {
                for (uint8_t c = 0; c < channels; ++c) {
                    sound.samples.push_back(sides[c][i]);
                }
            }
            const std::vector<uint8_t> file = encode_adp(sound);
            std::string error;
            const auto back = parse_wav(file.data(), file.size(), &error);
            ASSERT_NE(back, nullptr) << error;
            EXPECT_EQ(back->sampleRate, 32000u);
            EXPECT_EQ(back->channels, channels);

            // What the encoder's own state tracked is what the reader decodes; an odd
            // count comes back with the padding sample.
            std::vector<int16_t> expected;
            std::vector<int16_t> tracked[2];
            for (uint8_t c = 0; c < channels; ++c) {
                AdpcmState state;
                for (int16_t s : sides[c]) {
                    // Encoding one sample from a copy shows the predictor a decoder reaches for
                    // it; keeping the copy carries the state on to the next sample.
                    AdpcmState probe = state;
                    encode_aica_adpcm(&s, 1, probe);
                    tracked[c].push_back(int16_t(probe.predictor));
                    state = probe;
                }
                if (frames % 2) {
                    // An odd count leaves a padding nibble of code 0, which the reader decodes
                    // into one more sample per channel.
                    tracked[c].push_back(aica_adpcm_step(0, state));
                }
            }
            // Interleaves the per-channel expectations frame by frame, the order in which the
            // reader returns samples.
            for (size_t i = 0; i < tracked[0].size(); ++i) {
                for (uint8_t c = 0; c < channels; ++c) {
                    expected.push_back(tracked[c][i]);
                }
            }
            EXPECT_EQ(back->samples, expected) << int(channels) << " channels, " << frames;
        }
    }
}

TEST(AudioModTest, LoadsByExtension) {
    vk::test::TempDir dir;
    const std::string wav = wav16({1, 2, 3, 4}, 1, 8000);
    struct Case {
        const char* name;
        std::string bytes;
        const char* error; // empty: loads
    };
    const Case cases[] = {
        {"a.wav", wav, ""},
        {"NOEXT", wav, ""},
        {".ogg", wav, ""}, // a dot that starts the name is no extension
        {"x.Wav.bin", wav, ""},
        {"x.FLAC", wav, "x.FLAC: FLAC ainda nao suportado (VK14 fase F: mods)"},
        {"tune.ogg", wav, "tune.ogg: OGG/Vorbis ainda nao suportado (VK14 fase F: mods)"},
        {"song.OgG", wav, "song.OgG: OGG/Vorbis ainda nao suportado (VK14 fase F: mods)"},
        {"empty.wav", "", "empty.wav: nao e um WAV (RIFF/WAVE)"},
        {"cut.wav", wav.substr(0, wav.size() - 1), "cut.wav: WAV truncado"},
        {"m\xC3\xBAsica.wav", "RIFF", "m\xC3\xBAsica.wav: nao e um WAV (RIFF/WAVE)"},
    };
    // Only a .flac or .ogg extension, in any letter case, is refused with its own message; names
    // without an extension, with a dot only at the start, or with another extension are read as
    // WAV.
    for (const Case& c : cases) {
        // path_from_utf8 carries the UTF-8 name intact to the file system; the error texts name
        // the file by its bare name.
        const fs::path file = dir.path() / path_from_utf8(c.name);
        vk::test::write_file(file, c.bytes);
        std::string error;
        const auto sound = load_sound(file, &error);
        if (*c.error == '\0') {
            ASSERT_NE(sound, nullptr) << c.name << ": " << error;
            EXPECT_EQ(sound->samples, (std::vector<int16_t>{1, 2, 3, 4}));
        } else {
            EXPECT_EQ(sound, nullptr) << c.name;
            EXPECT_EQ(error, c.error);
        }
    }
}

TEST(AudioModTest, LoadFailures) {
    vk::test::TempDir dir;
    std::string error;
    const fs::path missing = dir.path() / "falta.wav";
    // A missing file's message holds its full path, and a null error pointer is accepted.
    EXPECT_EQ(load_sound(missing, &error), nullptr);
    EXPECT_EQ(error, "nao abre " + to_utf8(missing));
    EXPECT_EQ(load_sound(missing, nullptr), nullptr);

    // One byte past the limit; the file is sparse where the system allows it.
    const fs::path big = dir.path() / "grande.wav";
    vk::test::write_file(big, "RIFF");
    fs::resize_file(big, (uintmax_t(256) << 20) + 1);
    // 256 MiB plus one byte is refused by size, with only the file's name in the message.
    EXPECT_EQ(load_sound(big, &error), nullptr);
    EXPECT_EQ(error, "grande.wav: grande demais");

    // A folder is not a sound, whatever the system lets one open.
    const fs::path folder = dir.path() / "pasta.wav";
    fs::create_directory(folder);
    error.clear();
    EXPECT_EQ(load_sound(folder, &error), nullptr);
    // Only that some message is set is checked, since the failure text depends on the system.
    EXPECT_FALSE(error.empty());
}

TEST(AudioModTest, LoadsAStreamFileItWrote) {
    vk::test::TempDir dir;
    SoundData sound;
    sound.channels = 2;
    sound.sampleRate = 44100;
    sound.samples = music(2000);
    const std::vector<uint8_t> file = encode_adp(sound);
    // The same content under an .ADP name loads as a stream file: 2000 interleaved samples come
    // back as 2000 with at least 20 dB SNR.
    vk::test::write_file(dir.path() / "VOZ.ADP", string_of(file));
    std::string error;
    const auto back = load_sound(dir.path() / "VOZ.ADP", &error);
    ASSERT_NE(back, nullptr) << error;
    EXPECT_EQ(back->channels, 2);
    EXPECT_EQ(back->samples.size(), 2000u);
    EXPECT_GT(snr_db(sound.samples, back->samples), 20);
}

} // namespace
} // namespace vk::native::audio
