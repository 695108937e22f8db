/*
 * Checks the ADPCM step, decoder and encoder from audio/adpcm.h against hand-traced values,
 * against a brute-force reference encoder that tries all sixteen codes, and against
 * signal-to-noise floors. The helpers wrap each library call in a fresh AdpcmState, so every
 * encoding and decoding starts from the same initial predictor and step unless a test builds its
 * own state. The cases cover the clamps, random states, tie-breaking between codes, nibble order,
 * padding of odd counts and the decoder's sample limit.
 */
#include "audio/adpcm.h"

#include "tests/audio/audio_signals.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>

namespace vk::native::audio {
namespace {

using namespace vk::native::audio::test;

// The encoder's choice written the slow, obvious way: try all sixteen codes.
unsigned nearest_by_trying_all(int16_t sample, const AdpcmState& state) {
    // Code c below 8 scales by 2c+1 and code c+8 by -(2c+1): the low three bits give the
    // magnitude, bit 3 the sign.
    static const int kFactor[16] = {1, 3, 5, 7, 9, 11, 13, 15, -1, -3, -5, -7, -9, -11, -13, -15};
    unsigned best = 0;
    long bestDistance = -1;
    for (unsigned c = 0; c < 16; ++c) {
        const long candidate =
            std::clamp<long>(state.predictor + state.step * kFactor[c] / 8, -32768, 32767);
        const long distance = std::labs(candidate - sample);
        // Strict less keeps the first code found, so on equal distance the lower code wins, and
        // the library encoder must choose the same.
        if (bestDistance < 0 || distance < bestDistance) {
            best = c;
            bestDistance = distance;
        }
    }
    return best;
}

std::vector<uint8_t> encode_by_trying_all(const std::vector<int16_t>& samples) {
    AdpcmState state;
    // Two samples per byte, rounded up; an odd count leaves the last high nibble zero.
    std::vector<uint8_t> out((samples.size() + 1) / 2, 0);
    for (size_t i = 0; i < samples.size(); ++i) {
        const unsigned best = nearest_by_trying_all(samples[i], state);
        // Steps the state by the chosen code, so the next choice starts from what a decoder would
        // hold.
        aica_adpcm_step(best, state);
        // Even samples fill the low nibble, odd samples the high nibble.
        out[i / 2] |= uint8_t(i % 2 ? best << 4 : best);
    }
    return out;
}

std::vector<int16_t> decode(const std::vector<uint8_t>& bytes, size_t count) {
    std::vector<int16_t> out;
    AdpcmState state;
    decode_adpcm_nibbles(bytes.data(), bytes.size(), out, state, count);
    return out;
}

std::vector<uint8_t> encode(const std::vector<int16_t>& samples) {
    AdpcmState state;
    return encode_aica_adpcm(samples.data(), samples.size(), state);
}

TEST(AdpcmTest, FirstStepFromFreshState) {
    struct Case {
        unsigned code;
        int16_t sample;
        int32_t step;
    };
    // 127 * factor / 8 truncated toward zero; step 127 * scale / 256, at least 127.
    const Case cases[] = {
        {0, 15, 127},    {8, -15, 127}, {7, 238, 304}, {15, -238, 304},    {4, 142, 152},
        {12, -142, 152}, {5, 174, 202}, {6, 206, 254}, {16 + 3, 111, 127}, // only the low four bits
                                                                           // count
    };
    // From a fresh state code 0 yields 127 * 1 / 8 = 15; code 19 acts as code 3, giving 127 * 7 /
    // 8 = 111.
    for (const Case& c : cases) {
        AdpcmState state;
        EXPECT_EQ(aica_adpcm_step(c.code, state), c.sample) << "code " << c.code;
        EXPECT_EQ(state.predictor, c.sample);
        EXPECT_EQ(state.step, c.step) << "code " << c.code;
    }
}

// Runs 0 to 2 repeat one code 20000 times and run 3 draws random codes; after every step the
// returned sample must equal the new predictor and the step must stay within 127 to 24576.
TEST(AdpcmTest, StateStaysInRangeWhateverTheCodes) {
    std::mt19937 rng(3);
    for (int run = 0; run < 4; ++run) {
        AdpcmState state;
        for (int i = 0; i < 20000; ++i) {
            // Long runs of one code drive the state into its clamps; random codes between.
            const unsigned code = run == 0 ? 7 : run == 1 ? 15 : run == 2 ? 0 : rng() % 16;
            const int16_t sample = aica_adpcm_step(code, state);
            ASSERT_EQ(sample, state.predictor);
            ASSERT_GE(state.step, 127);
            ASSERT_LE(state.step, 24576);
        }
        // Repeating code 7 pins predictor and step at their upper clamps, code 15 pins the
        // predictor at the lower clamp, and code 0 shrinks the step to its floor.
        if (run == 0) {
            EXPECT_EQ(state.predictor, 32767);
            EXPECT_EQ(state.step, 24576);
        } else if (run == 1) {
            EXPECT_EQ(state.predictor, -32768);
        } else if (run == 2) {
            EXPECT_EQ(state.step, 127);
        }
    }
}

TEST(AdpcmTest, DecodesLowNibbleFirstAndStopsAtTheLimit) {
    // Read low nibble first, the bytes give codes 0, 8, 7, 0; from a fresh state 0 yields 15, and
    // 8 then yields 15 - 15 = 0.
    const std::vector<uint8_t> bytes = {0x80, 0x07};
    // A limit beyond the data stops at the four nibbles the two bytes hold.
    std::vector<int16_t> all = decode(bytes, 100);
    ASSERT_EQ(all.size(), 4u);
    EXPECT_EQ(all[0], 15); // low nibble 0
    EXPECT_EQ(all[1], 0);  // then 8: 15 - 15
    AdpcmState expected;
    for (unsigned code : {0u, 8u, 7u, 0u}) {
        aica_adpcm_step(code, expected);
    }
    EXPECT_EQ(all[3], expected.predictor);

    // A smaller limit stops early, and a limit of zero decodes nothing.
    EXPECT_EQ(decode(bytes, 3).size(), 3u);
    EXPECT_EQ(decode(bytes, 0).size(), 0u);

    // Appends rather than replaces.
    std::vector<int16_t> out = {42};
    AdpcmState state;
    decode_adpcm_nibbles(bytes.data(), bytes.size(), out, state, 1);
    EXPECT_EQ(out, (std::vector<int16_t>{42, 15}));
}

TEST(AdpcmTest, EncoderPicksTheNearestCodeLowerOnTies) {
    const std::vector<std::vector<int16_t>> signals = {
        std::vector<int16_t>(1001, 0),
        sine(4000, 440, 20000),
        sine(4000, 9000, 32767),
        noise(20000, 32768, 1),
        noise(4000, 200, 2),
        square(6000, 37),
        square(3000, 1),
        music(20000),
        // Sits at the bottom clamp, where a negative code can beat every positive one.
        std::vector<int16_t>(500, -32768),
        std::vector<int16_t>(501, 32767),
    };
    // The library encoder must produce byte for byte what the brute-force reference produces, on
    // silence, tones, noise, squares, music and both clamps.
    for (size_t i = 0; i < signals.size(); ++i) {
        EXPECT_EQ(encode(signals[i]), encode_by_trying_all(signals[i])) << "signal " << i;
    }
}

TEST(AdpcmTest, EncoderPicksTheNearestCodeFromAnyState) {
    std::mt19937 rng(5);
    // Predictor and step are drawn over their full ranges, beyond the states real signals reach.
    std::uniform_int_distribution<int> sample(-32768, 32767), step(127, 24576);
    const int16_t edges[] = {-32768, -32767, -1, 0, 1, 32766, 32767};
    const int32_t edgeSteps[] = {127, 128, 24575, 24576};
    // Encodes one sample from a copy of the state and checks both the chosen code, the low nibble
    // of the single byte, and that the encoder's state afterwards equals the state stepped by the
    // expected code.
    auto check = [](int16_t s, AdpcmState state) {
        const unsigned expected = nearest_by_trying_all(s, state);
        AdpcmState encoder = state;
        const std::vector<uint8_t> code = encode_aica_adpcm(&s, 1, encoder);
        ASSERT_EQ(code[0], expected)
            << "sample " << s << ", predictor " << state.predictor << ", step " << state.step;
        aica_adpcm_step(expected, state);
        ASSERT_EQ(encoder.predictor, state.predictor);
        ASSERT_EQ(encoder.step, state.step);
    };
    for (int i = 0; i < 300000; ++i) {
        check(int16_t(sample(rng)), {sample(rng), step(rng)});
        // Near misses: the sample a few units from a candidate value.
        AdpcmState near{sample(rng), step(rng)};
        // k * step / 16 - step for k from 0 to 15 runs from -step to -step/16 in sixteenths, which
        // includes the candidates at -step/8, -3step/8, -5step/8, -7step/8 and the midpoints
        // between them, where ties are decided; the jitter of -2 to +2 then probes each side.
        const int32_t offset = int32_t(rng() % 16) * near.step / 16 - near.step;
        check(int16_t(std::clamp(near.predictor + offset + int(rng() % 5) - 2, -32768, 32767)),
              near);
    }
    // Every pairing of edge sample, edge predictor and edge step: 7 * 7 * 4 = 196 checks.
    for (int16_t s : edges) {
        for (int16_t p : edges) {
            for (int32_t st : edgeSteps) {
                check(s, {p, st});
            }
        }
    }
}

TEST(AdpcmTest, SilenceStartsWithCodeZeroAndOddCountsPadWithZero) {
    // Three samples take two bytes.
    const std::vector<uint8_t> silent = encode(std::vector<int16_t>(3, 0));
    ASSERT_EQ(silent.size(), 2u);
    EXPECT_EQ(silent[0] & 15, 0); // 15 and -15 are equally far from 0
    EXPECT_EQ(silent[1] >> 4, 0); // the missing fourth sample
    // An empty input yields no bytes.
    EXPECT_EQ(encode({}).size(), 0u);

    const std::vector<int16_t> tone = sine(7, 1000, 9000);
    AdpcmState encoder;
    const std::vector<uint8_t> bytes = encode_aica_adpcm(tone.data(), tone.size(), encoder);
    // Seven samples take four bytes, the last high nibble being padding.
    ASSERT_EQ(bytes.size(), 4u);
    EXPECT_EQ(bytes[3] >> 4, 0);
    // The encoder's state ends where a decoder of its output ends.
    AdpcmState decoder;
    std::vector<int16_t> out;
    // Limited to tone.size(), the decoder does not step over the padding nibble, so its final
    // state can equal the encoder's.
    decode_adpcm_nibbles(bytes.data(), bytes.size(), out, decoder, tone.size());
    EXPECT_EQ(decoder.predictor, encoder.predictor);
    EXPECT_EQ(decoder.step, encoder.step);
}

TEST(AdpcmTest, RoundTripKeepsMusicAboveTheNoiseFloor) {
    struct Case {
        const char* name;
        std::vector<int16_t> signal;
        double floorDb;
    };
    // Each signal has its own floor; music scaled to a sixteenth of its level only has to reach 22
    // dB.
    const Case cases[] = {
        {"music_left", music(3 * 44100, 0), 35},
        {"music_right", music(3 * 44100, 1), 35},
        {"quiet_music",
         [] {
             std::vector<int16_t> v = music(44100);
             for (int16_t& s : v) {
                 s = int16_t(s / 16);
             }
             return v;
         }(),
         22},
        {"tone_440hz", sine(44100, 440, 16000), 40},
    };
    for (const Case& c : cases) {
        const std::vector<int16_t> decoded = decode(encode(c.signal), c.signal.size());
        ASSERT_EQ(decoded.size(), c.signal.size());
        const double snr = snr_db(c.signal, decoded);
        EXPECT_GT(snr, c.floorDb) << c.name;
        // RecordProperty attaches the measured SNR to the test's report, under names such as
        // snr_db_music_left.
        RecordProperty(std::string("snr_db_") + c.name, std::to_string(snr));
    }
}

} // namespace
} // namespace vk::native::audio
