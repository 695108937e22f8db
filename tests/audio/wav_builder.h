// Byte builders for the WAV and stream files the audio-mod tests feed the reader.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vk::native::audio::test {

inline std::string le16(uint32_t v) {
    return {char(v & 0xFF), char((v >> 8) & 0xFF)};
}
inline std::string le32(uint32_t v) {
    return le16(v & 0xFFFF) + le16(v >> 16);
}

// One chunk with its declared length (the body's own length unless given) and the pad
// byte an odd length needs.
inline std::string chunk(const std::string& id, const std::string& body, int64_t declared = -1) {
    std::string out = id + le32(uint32_t(declared < 0 ? body.size() : size_t(declared))) + body;
    if (declared < 0 && body.size() % 2) {
        out += '\0';
    }
    return out;
}

inline std::string fmt_body(uint32_t tag, uint32_t channels, uint32_t rate, uint32_t bits) {
    const uint32_t align = channels * ((bits + 7) / 8);
    return le16(tag) + le16(channels) + le32(rate) + le32(rate * align) + le16(align) + le16(bits);
}

inline std::string riff(const std::string& chunks) {
    return "RIFF" + le32(uint32_t(chunks.size() + 4)) + "WAVE" + chunks;
}

inline std::string pcm16(const std::vector<int16_t>& samples) {
    std::string out;
    for (int16_t s : samples) {
        out += le16(uint16_t(s));
    }
    return out;
}

inline std::string wav16(const std::vector<int16_t>& samples, uint32_t channels, uint32_t rate) {
    return riff(chunk("fmt ", fmt_body(1, channels, rate, 16)) + chunk("data", pcm16(samples)));
}

inline std::vector<uint8_t> bytes_of(const std::string& s) {
    return {s.begin(), s.end()};
}
inline std::string string_of(const std::vector<uint8_t>& b) {
    return {b.begin(), b.end()};
}

} // namespace vk::native::audio::test
