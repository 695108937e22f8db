#include "audio/wav_reader.h"

#include "audio/adpcm.h"

#include <algorithm>
#include <cstring>

namespace vk::native::audio {
namespace {

// Little-endian fields of an input whose bounds the caller has already checked.
struct Bytes {
    const uint8_t* data;
    uint64_t size;

    bool fits(uint64_t offset, uint64_t length) const {
        return offset <= size && length <= size - offset;
    }
    uint16_t u16(uint64_t at) const { return uint16_t(data[at] | data[at + 1] << 8); }
    uint32_t u32(uint64_t at) const { return uint32_t(u16(at)) | uint32_t(u16(at + 2)) << 16; }
    bool is(uint64_t at, const char* id) const { return std::memcmp(data + at, id, 4) == 0; }
};

struct WavFormat {
    uint32_t tag = 0xFFFF; // no "fmt " seen
    uint32_t channels = 0;
    uint32_t rate = 0;
    uint32_t bits = 0;
};

struct WavChunks {
    WavFormat format;
    const uint8_t* data = nullptr;
    uint64_t dataSize = 0;
    bool hasData = false;
    int64_t loopStart = -1;
    int64_t loopEnd = -1;
};

// Walks the chunks after the RIFF head; false when a chunk runs past the end.
bool walk_chunks(const Bytes& in, WavChunks& out) {
    uint64_t offset = 12;
    while (in.fits(offset, 8)) {
        const uint64_t length = in.u32(offset + 4);
        const uint64_t body = offset + 8;
        if (!in.fits(body, length)) {
            return false;
        }
        if (in.is(offset, "fmt ") && length >= 16) {
            out.format = {in.u16(body), in.u16(body + 2), in.u32(body + 4), in.u16(body + 14)};
        } else if (in.is(offset, "data")) {
            out.data = in.data + body;
            out.dataSize = length;
            out.hasData = true;
        } else if (in.is(offset, "smpl") && length >= 60 && in.u32(body + 28) != 0) {
            out.loopStart = in.u32(body + 44);
            out.loopEnd = int64_t(in.u32(body + 48)) + 1;
        }
        const bool fmt18 = in.is(offset, "fmt ") && length == 18;
        offset = body + length + (length & 1);
        // Our stream files keep two zero bytes of the 20-byte format body after the
        // 18 that "fmt " declares.
        if (fmt18 && in.fits(offset, 10) && in.data[offset] == 0 && in.data[offset + 1] == 0 &&
            in.is(offset + 2, "data")) {
            offset += 2;
        }
    }
    return true;
}

bool decode_samples(const WavChunks& wav, std::vector<int16_t>& out) {
    const WavFormat& f = wav.format;
    const uint8_t* body = wav.data;
    const uint64_t size = wav.dataSize;
    if (f.tag == 1 && f.bits == 16) {
        out.resize(size / 2);
        for (uint64_t i = 0; i < size / 2; ++i) {
            out[i] = int16_t(uint16_t(body[2 * i] | body[2 * i + 1] << 8));
        }
    } else if (f.tag == 1 && f.bits == 8) {
        out.resize(size);
        for (uint64_t i = 0; i < size; ++i) {
            out[i] = int16_t((int(body[i]) - 128) * 256);
        }
    } else if (f.tag == 0 && f.bits == 4 && f.channels == 1) {
        AdpcmState state;
        decode_adpcm_nibbles(body, size, out, state, 2 * size);
    } else if (f.tag == 0 && f.bits == 4 && f.channels == 2) {
        // The channels alternate byte by byte, left first.
        std::vector<uint8_t> left, right;
        left.reserve(size / 2 + 1);
        right.reserve(size / 2);
        for (uint64_t i = 0; i < size; ++i) {
            (i % 2 == 0 ? left : right).push_back(body[i]);
        }
        std::vector<int16_t> l, r;
        AdpcmState ls, rs;
        decode_adpcm_nibbles(left.data(), left.size(), l, ls, 2 * left.size());
        decode_adpcm_nibbles(right.data(), right.size(), r, rs, 2 * right.size());
        const size_t frames = std::min(l.size(), r.size());
        out.resize(2 * frames);
        for (size_t i = 0; i < frames; ++i) {
            out[2 * i] = l[i];
            out[2 * i + 1] = r[i];
        }
    } else {
        return false;
    }
    return true;
}

} // namespace

std::shared_ptr<SoundData> fail_sound(std::string* error, const std::string& message) {
    if (error) {
        *error = message;
    }
    return nullptr;
}

std::shared_ptr<SoundData> parse_wav(const uint8_t* bytes, size_t size, std::string* error) {
    const Bytes in{bytes, size};
    if (size < 12 || !in.is(0, "RIFF") || !in.is(8, "WAVE")) {
        return fail_sound(error, "nao e um WAV (RIFF/WAVE)");
    }
    if (size < 20) {
        return fail_sound(error, "WAV sem chunk fmt valido");
    }
    WavChunks wav;
    if (!walk_chunks(in, wav)) {
        return fail_sound(error, "WAV truncado");
    }
    const WavFormat& f = wav.format;
    if (f.tag == 0xFFFF || f.channels == 0 || f.rate == 0) {
        return fail_sound(error, "WAV sem chunk fmt valido");
    }
    if (f.channels > 8) {
        return fail_sound(error, "WAV com " + std::to_string(f.channels) + " canais: sem suporte");
    }
    if (!wav.hasData) {
        return fail_sound(error, "WAV sem chunk data (truncado?)");
    }
    auto sound = std::make_shared<SoundData>();
    sound->sampleRate = f.rate;
    sound->channels = uint8_t(f.channels);
    sound->loopStart = wav.loopStart;
    sound->loopEnd = wav.loopEnd;
    if (!decode_samples(wav, sound->samples)) {
        return fail_sound(error, "formato de WAV sem suporte (tag " + std::to_string(f.tag) + ", " +
                                     std::to_string(f.bits) + " bits)");
    }
    sound->samples.resize(sound->samples.size() - sound->samples.size() % f.channels);
    return sound;
}

std::shared_ptr<SoundData> decode_flac(const uint8_t*, size_t, std::string* error) {
    return fail_sound(error, "FLAC ainda nao suportado (VK14 fase F: mods)");
}

std::shared_ptr<SoundData> decode_ogg(const uint8_t*, size_t, std::string* error) {
    return fail_sound(error, "OGG/Vorbis ainda nao suportado (VK14 fase F: mods)");
}

} // namespace vk::native::audio
