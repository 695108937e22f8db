/*
 * Parses a RIFF/WAVE file held in memory into a SoundData. parse_wav checks the RIFF head, then
 * walk_chunks steps once through the chunks. It fills a WavChunks with the format, a pointer into
 * the input for the data body, and the first sampler loop; a later "fmt " or "data" chunk replaces
 * an earlier one. decode_samples then turns the data body into interleaved 16-bit samples, and
 * parse_wav trims them to whole frames. The data pointer points into the caller's bytes, which
 * must outlive the WavChunks.
 */
#include "audio/wav_reader.h"

#include "audio/adpcm.h"
#include "foundation/byte_reader.h"

#include <algorithm>
#include <string_view>

namespace vk::native::audio {
namespace {

struct WavFormat {
    // The tag stays 0xFFFF while no "fmt " has been read, and also when that read fails, because
    // read_format then returns a default WavFormat; parse_wav rejects this tag.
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

// The "fmt " fields the decoder needs, from a body of at least 16 bytes.
WavFormat read_format(ByteCursor body) {
    WavFormat f;
    f.tag = body.u16();
    f.channels = body.u16();
    f.rate = body.u32();
    body.skip(6); // byte rate and block alignment
    f.bits = body.u16();
    return body.ok() ? f : WavFormat{};
}

// The first loop of a "smpl" body of at least 60 bytes, when it has one.
void read_loop(ByteCursor body, WavChunks& out) {
    body.skip(28); // maker, product, period, unity note, pitch fraction, SMPTE format and offset
    const uint32_t loops = body.u32();
    body.skip(12); // sampler data, then the loop's cue point and type
    const uint32_t start = body.u32();
    const uint32_t end = body.u32();
    // With a zero loop count the loop fields stay -1. The stored end is inclusive, so one is
    // added: an end of 999 becomes an exclusive end of 1000.
    if (body.ok() && loops != 0) {
        out.loopStart = start;
        out.loopEnd = int64_t(end) + 1;
    }
}

// Walks the chunks after the RIFF head; false when a chunk runs past the end.
bool walk_chunks(const ByteView& in, WavChunks& out) {
    uint64_t offset = 12;
    // Fewer than 8 bytes left cannot hold a chunk head, so trailing bytes end the walk without an
    // error.
    while (in.has(offset, 8)) {
        ByteCursor head(in, offset + 4);
        const uint64_t length = head.u32();
        const uint64_t body = offset + 8;
        if (head.failed() || !in.has(body, length)) {
            return false;
        }
        if (in.matches(offset, "fmt ") && length >= 16) {
            out.format = read_format(ByteCursor(in, body));
        } else if (in.matches(offset, "data")) {
            out.data = in.data() + body;
            out.dataSize = length;
            out.hasData = true;
        } else if (in.matches(offset, "smpl") && length >= 60) {
            read_loop(ByteCursor(in, body), out);
        }
        const bool fmt18 = in.matches(offset, "fmt ") && length == 18;
        // An odd body carries a pad byte: a 17-byte body puts the next chunk at body + 18.
        offset = body + length + (length & 1);
        // Our stream files keep two zero bytes of the 20-byte format body after the
        // 18 that "fmt " declares.
        if (fmt18 && in.has(offset, 10) && in.matches(offset, std::string_view("\0\0data", 6))) {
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
            // Little-endian; size / 2 drops an odd trailing byte.
            out[i] = int16_t(uint16_t(body[2 * i] | body[2 * i + 1] << 8));
        }
    } else if (f.tag == 1 && f.bits == 8) {
        out.resize(size);
        for (uint64_t i = 0; i < size; ++i) {
            // 8-bit PCM is unsigned around 128: 0 becomes -32768, 128 becomes 0 and 255 becomes
            // 32512.
            out[i] = int16_t((int(body[i]) - 128) * 256);
        }
    } else if (f.tag == 0 && f.bits == 4 && f.channels == 1) {
        AdpcmState state;
        // A limit of two samples per byte decodes every nibble, starting from the same state as
        // the encoder.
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
        // An odd byte count leaves the left channel one byte longer. For example, 5 bytes give
        // left 3 bytes (6 samples) and right 2 (4 samples), so 4 frames, and the unmatched samples
        // are dropped.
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
    const ByteView in(bytes, size);
    if (size < 12 || !in.matches(0, "RIFF") || !in.matches(8, "WAVE")) {
        return fail_sound(error, "nao e um WAV (RIFF/WAVE)");
    }
    // Fewer than 20 bytes cannot hold a chunk head after the 12-byte RIFF head.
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
    // Capping the count at 8 also means the uint8_t cast below loses nothing.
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
    // Drops a partial last frame: 7 samples in 3 channels become 6.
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
