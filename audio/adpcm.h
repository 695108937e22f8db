// AICA ADPCM, the 4-bit ADPCM of the Dreamcast's sound chip (Yamaha's variant).
//
// Each 4-bit code n moves the channel's predictor by step * factor[n] / 8 (factors
// 1, 3, ..., 15, negative when bit 3 is set) and scales the step by scale[n] / 256,
// the step kept within 127..24576 and the predictor within 16 bits. Two codes share a
// byte, the earlier sample in the low nibble. Every channel starts from predictor 0
// and step 127.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vk::native::audio {

struct AdpcmState {
    int32_t predictor = 0;
    int32_t step = 127;
};

// Decodes one code (only its low four bits count) and returns the new sample.
int16_t aica_adpcm_step(unsigned code, AdpcmState& state);

// Appends min(2 * size, maxSamples) decoded samples of one channel to `out`.
void decode_adpcm_nibbles(const uint8_t* bytes, size_t size, std::vector<int16_t>& out,
                          AdpcmState& state, size_t maxSamples);

// Encodes one channel into (count + 1) / 2 bytes; each sample gets the code whose
// decoded value lies nearest to it, the lower code on a tie.
std::vector<uint8_t> encode_aica_adpcm(const int16_t* samples, size_t count, AdpcmState& state);

// Both channels of `count` interleaved stereo frames at once, into a zero-filled
// buffer of 2 * ((count + 1) / 2) bytes that alternate a left and a right byte: the same
// bytes as encoding each channel alone.
void encode_aica_adpcm_stereo(const int16_t* frames, size_t count, AdpcmState& left,
                              AdpcmState& right, uint8_t* out);

} // namespace vk::native::audio
