// The decoded sound of an audio mod and the WAV reader that makes it.
//
// A WAV file is a RIFF container: "RIFF", a 32-bit length, "WAVE", then chunks of a
// four-byte id, a 32-bit little-endian body length and the body, padded to an even
// length. The reader takes the format from "fmt " (tag at body offset 0, channels at
// 2, rate at 4, bits per sample at 14), the samples from "data" and the loop from
// "smpl" (loop count at 28, first loop's start at 44 and inclusive end at 48). It
// decodes 16-bit and 8-bit PCM (tag 1) and the game's own 4-bit AICA ADPCM (tag 0),
// whose stream files carry two zero bytes between an 18-byte "fmt " and "data".
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vk::native::audio {

struct SoundData {
    std::vector<int16_t> samples; // interleaved by channel
    uint32_t sampleRate = 44100;
    uint8_t channels = 1;
    int64_t loopStart = -1; // per channel; -1 when there is no loop
    int64_t loopEnd = -1;   // exclusive
};

// Stores the message in *error (when given) and returns no sound.
std::shared_ptr<SoundData> fail_sound(std::string* error, const std::string& message);

std::shared_ptr<SoundData> parse_wav(const uint8_t* bytes, size_t size, std::string* error);

// Not supported yet: these always fail with their message.
std::shared_ptr<SoundData> decode_flac(const uint8_t* bytes, size_t size, std::string* error);
std::shared_ptr<SoundData> decode_ogg(const uint8_t* bytes, size_t size, std::string* error);

} // namespace vk::native::audio
