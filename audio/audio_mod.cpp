/*
 * Reads a whole sound file into memory and picks a reader by extension: FLAC, Ogg or WAV. It also
 * turns a decoded sound of one or two channels into a stream file. encode_adp first runs the AICA
 * ADPCM encoder into a zero-filled buffer, then writes the 48-byte little-endian header in front
 * of the data with put16, put32 and put_id. encode_adp does not call rate_fits_header itself.
 * write_adp passes the finished bytes to replace_file_contents.
 */
#include "audio/audio_mod.h"

#include "audio/adpcm.h"
#include "foundation/file_write.h"
#include "foundation/text.h"

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <string_view>

namespace vk::native::audio {
namespace {

// 256 MiB; load_sound rejects a larger file before it allocates the buffer that holds all of it.
constexpr int64_t kMaxFileSize = int64_t(256) << 20;

// The extension as the path library sees it (from the last dot that does not start the
// name), without an alternate-stream suffix, ASCII letters lower-cased.
std::string extension_lower(const std::filesystem::path& file) {
    std::string name = to_utf8(file.filename());
    // With no colon, find returns npos and substr keeps the whole name; "Song.WAV:x" becomes
    // "Song.WAV", and the extension ".wav".
    name = name.substr(0, name.find(':'));
    const size_t dot = name.rfind('.');
    // A name whose only dot comes first (".hidden") has no extension, and neither has "..". Both
    // give an empty string and so go to the WAV reader.
    if (name == ".." || dot == std::string::npos || dot == 0) {
        return {};
    }
    std::string ext = name.substr(dot);
    for (char& ch : ext) {
        if (ch >= 'A' && ch <= 'Z') {
            ch = char(ch - 'A' + 'a');
        }
    }
    return ext;
}

void put16(std::vector<uint8_t>& out, size_t at, uint32_t v) {
    out[at] = uint8_t(v);
    out[at + 1] = uint8_t(v >> 8);
}

void put32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
    put16(out, at, v);
    put16(out, at + 2, v >> 16);
}

void put_id(std::vector<uint8_t>& out, size_t at, const char* id) {
    for (int i = 0; i < 4; ++i) {
        out[at + i] = uint8_t(id[i]);
    }
}

} // namespace

std::shared_ptr<SoundData> load_sound(const std::filesystem::path& file, std::string* error) {
    const std::string name = to_utf8(file.filename());
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        return fail_sound(error, "nao abre " + to_utf8(file));
    }
    in.seekg(0, std::ios::end);
    // A failed seek leaves the stream failed, so the size becomes -1 and is rejected like an
    // oversized file.
    const int64_t size = in ? int64_t(in.tellg()) : -1;
    if (size < 0 || size > kMaxFileSize) {
        return fail_sound(error, name + ": grande demais");
    }
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    in.seekg(0);
    in.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(size));
    if (!in) {
        // Opened but unreadable, as a folder is on some systems.
        return fail_sound(error, "nao abre " + to_utf8(file));
    }

    const std::string ext = extension_lower(file);
    std::string why;
    std::shared_ptr<SoundData> sound;
    if (ext == ".flac") {
        sound = decode_flac(bytes.data(), bytes.size(), &why);
    } else if (ext == ".ogg") {
        sound = decode_ogg(bytes.data(), bytes.size(), &why);
    } else {
        sound = parse_wav(bytes.data(), bytes.size(), &why);
    }
    if (!sound) {
        return fail_sound(error, name + ": " + why);
    }
    return sound;
}

bool rate_fits_header(const SoundData& sound) {
    return uint64_t(sound.sampleRate) * sound.channels * 2 <= UINT32_MAX;
}

std::error_code write_adp(const std::filesystem::path& file, const std::vector<uint8_t>& bytes) {
    return replace_file_contents(
        file, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

std::vector<uint8_t> encode_adp(const SoundData& sound) {
    if (sound.channels == 0 || sound.channels > 2) {
        return {};
    }
    // Stereo takes frames while both samples exist.
    const size_t perChannel = sound.samples.size() / sound.channels;
    // Each channel's bytes round up. Five stereo frames give 3 bytes per channel, 6 in all, and
    // each channel's last byte keeps a zero high nibble.
    const size_t dataSize = sound.channels * ((perChannel + 1) / 2);
    // The zero fill is needed because the stereo encoder ORs nibbles into the bytes, and bytes 36
    // to 39 are never written, so they stay zero.
    std::vector<uint8_t> out(48 + dataSize, 0);
    AdpcmState left, right;
    if (sound.channels == 1) {
        const std::vector<uint8_t> data = encode_aica_adpcm(sound.samples.data(), perChannel, left);
        std::copy(data.begin(), data.end(), out.begin() + 48);
    } else {
        // Both states start at predictor 0 and step 127, the state the reader starts each channel
        // from.
        encode_aica_adpcm_stereo(sound.samples.data(), perChannel, left, right, out.data() + 48);
    }

    put_id(out, 0, "RIFF");
    put32(out, 4, uint32_t(dataSize + 44));
    put_id(out, 8, "WAVE");
    put_id(out, 12, "fmt ");
    put32(out, 16, 18);
    put16(out, 20, 0);
    put16(out, 22, sound.channels);
    put32(out, 24, sound.sampleRate);
    put32(out, 28, uint32_t(sound.channels) * sound.sampleRate);
    put16(out, 32, sound.channels == 1 ? 2 : 4);
    put16(out, 34, 4);
    put_id(out, 40, "data");
    put32(out, 44, uint32_t(dataSize));
    return out;
}

} // namespace vk::native::audio
