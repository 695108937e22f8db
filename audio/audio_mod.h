// The audio-mod converter: loads a sound file and writes it as one of the game's
// stream files, 4-bit AICA ADPCM (audio/adpcm.h) behind a 48-byte RIFF header. Rate and
// channel layout are kept; nothing is resampled or mixed.
//
// Stream file layout (little-endian):
//   0  "RIFF"         4  data length + 44   8  "WAVE"
//   12 "fmt "         16 18 (format body length)
//   20 tag 0          22 channels (1 or 2)  24 sample rate   28 channels * rate
//   32 block align (2 mono, 4 stereo)       34 bits per sample: 4
//   36 four zero bytes (the format body's last two and two more)
//   40 "data"         44 data length        48 ADPCM data
// Each data byte holds two successive samples of one channel, the earlier in the low
// nibble; stereo alternates a left byte and a right byte. A channel with an odd sample
// count ends with a zero high nibble. audio/wav_reader.h reads these files back.
#pragma once

#include "audio/wav_reader.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

namespace vk::native::audio {

// The whole file decoded (at most 256 MiB): ".flac" and ".ogg" (any case) go to their
// readers, everything else to the WAV reader. Null with *error set on failure.
std::shared_ptr<SoundData> load_sound(const std::filesystem::path& file, std::string* error);

// Whether the stream file's header can carry the sound's rate. The header holds
// channels x rate, and a reader takes the byte rate as rate x block alignment (2 bytes
// per channel); both must fit 32 bits, so rate x channels x 2 must.
bool rate_fits_header(const SoundData& sound);

// The whole stream file; empty when the sound has neither one nor two channels.
std::vector<uint8_t> encode_adp(const SoundData& sound);

// Writes the stream file through a temporary file beside `file` (its name plus
// ".tmp") that replaces it only once complete, so a failed write (a full disk) leaves
// the user's earlier file as it was. The system's error on failure.
std::error_code write_adp(const std::filesystem::path& file, const std::vector<uint8_t>& bytes);

} // namespace vk::native::audio
