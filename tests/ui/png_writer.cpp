/*
 * Builds PNG files without an imaging library: each row gets a zero filter byte, the rows go
 * through zlib_compress, and chunk frames each part with its big-endian length and CRC-32.
 * zlib_compress makes a single deflate block with the fixed Huffman codes, choosing greedily at
 * each position between a literal and the longest match found along a hash chain of earlier
 * three-byte positions. BitWriter collects the bits, literal_or_length and match turn symbols into
 * codes, and the stream ends with the end-of-block symbol and the Adler-32 of the input.
 */
#include "tests/ui/png_writer.h"

#include <algorithm>
#include <array>
#include <stdexcept>

namespace vk::uitest {
namespace {

class BitWriter {
  public:
    // Deflate packs fields from the least significant bit of each byte.
    void bits(uint32_t value, int count) {
        for (int i = 0; i < count; ++i) {
            // used_ counts the bits already filled in the last byte; at zero a new byte is
            // started, so the final byte's unused high bits stay zero as padding before the
            // byte-aligned Adler-32.
            if (used_ == 0)
                out_.push_back('\0');
            if ((value >> i) & 1u)
                out_.back() = static_cast<char>(static_cast<uint8_t>(out_.back()) | (1u << used_));
            used_ = (used_ + 1) & 7;
        }
    }
    // Huffman codes go most significant bit first.
    void code(uint32_t code, int length) {
        for (int i = length - 1; i >= 0; --i)
            bits((code >> i) & 1u, 1);
    }
    std::string& bytes() { return out_; }

  private:
    std::string out_;
    int used_ = 0;
};

// For example literal 65 is sent as the 8-bit code 0x30 + 65 = 0x71, and the end-of-block symbol
// 256 as seven zero bits.
void literal_or_length(BitWriter& w, int symbol) {
    if (symbol < 144)
        w.code(0x30 + symbol, 8);
    else if (symbol < 256)
        w.code(0x190 + symbol - 144, 9);
    else if (symbol < 280)
        w.code(symbol - 256, 7);
    else
        w.code(0xC0 + symbol - 280, 8);
}

constexpr std::array<int, 29> kLengthBase = {3,  4,  5,  6,   7,   8,   9,   10,  11, 13,
                                             15, 17, 19, 23,  27,  31,  35,  43,  51, 59,
                                             67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr std::array<int, 29> kLengthExtra = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                              2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr std::array<int, 30> kDistBase = {
    1,   2,   3,   4,   5,   7,    9,    13,   17,   25,   33,   49,   65,    97,    129,
    193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr std::array<int, 30> kDistExtra = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                            6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

void match(BitWriter& w, int length, int distance) {
    // Scans down to the largest base not above length: length 10 gives index 7, symbol 264 with no
    // extra bits; length 257 gives index 27, base 227, with 30 sent in 5 extra bits.
    int l = 28;
    while (kLengthBase[l] > length)
        --l;
    literal_or_length(w, 257 + l);
    w.bits(length - kLengthBase[l], kLengthExtra[l]);
    int d = 29;
    while (kDistBase[d] > distance)
        --d;
    // Fixed-scheme distance codes are plain 5-bit numbers sent most significant bit first; index
    // 29, base 24577 with 13 extra bits, reaches 32768.
    w.code(d, 5);
    w.bits(distance - kDistBase[d], kDistExtra[d]);
}

void put_u32(std::string& out, uint32_t v) {
    out += static_cast<char>(v >> 24);
    out += static_cast<char>(v >> 16);
    out += static_cast<char>(v >> 8);
    out += static_cast<char>(v);
}

// The CRC covers type and data but not the length.
void chunk(std::string& png, const char* type, const std::string& data) {
    put_u32(png, static_cast<uint32_t>(data.size()));
    std::string typed = std::string(type, 4) + data;
    png += typed;
    put_u32(png, crc32(typed));
}

} // namespace

uint32_t crc32(std::string_view bytes, uint32_t crc) {
    static const std::array<uint32_t, 256> table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t n = 0; n < 256; ++n) {
            uint32_t c = n;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    // Inverting on entry and exit lets a result be passed back as crc to continue over further
    // bytes.
    crc = ~crc;
    for (unsigned char b : bytes)
        crc = table[(crc ^ b) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

uint32_t adler32(std::string_view bytes) {
    uint32_t a = 1, b = 0;
    for (unsigned char c : bytes) {
        // Taking the modulus at each byte keeps a and b below 65521, so the sums never overflow 32
        // bits.
        a = (a + c) % 65521;
        b = (b + a) % 65521;
    }
    return (b << 16) | a;
}

std::string zlib_compress(std::string_view data) {
    constexpr int kWindow = 32768, kMaxLength = 258, kHashBits = 15, kChain = 32;
    BitWriter w;
    w.bits(0x78, 8); // deflate, 32 KiB window
    w.bits(0x01, 8); // no dictionary; (0x78 * 256 + 0x01) is a multiple of 31
    w.bits(1, 1);    // the last block
    w.bits(1, 2);    // fixed Huffman codes

    const size_t n = data.size();
    // head holds the latest position for each hash value and prev links each position to the
    // earlier one with the same hash, -1 ending a chain.
    std::vector<int64_t> head(size_t{1} << kHashBits, -1);
    std::vector<int64_t> prev(n, -1);
    auto hash = [&](size_t i) {
        uint32_t v = static_cast<uint8_t>(data[i]) << 16 | static_cast<uint8_t>(data[i + 1]) << 8 |
                     static_cast<uint8_t>(data[i + 2]);
        return (v * 2654435761u) >> (32 - kHashBits);
    };
    auto insert = [&](size_t i) {
        // Only positions with three bytes left are hashed, since hash reads data[i + 2].
        if (i + 2 < n) {
            uint32_t h = hash(i);
            prev[i] = head[h];
            head[h] = static_cast<int64_t>(i);
        }
    };

    size_t i = 0;
    while (i < n) {
        int bestLength = 0, bestDistance = 0;
        if (i + 2 < n) {
            int64_t candidate = head[hash(i)];
            size_t limit = std::min<size_t>(kMaxLength, n - i);
            for (int depth = 0; candidate >= 0 && depth < kChain; ++depth) {
                size_t distance = i - static_cast<size_t>(candidate);
                if (distance > kWindow)
                    break;
                size_t length = 0;
                // A hash collision can give a candidate whose bytes differ; its length then stays
                // short and the three-byte minimum below rejects it. The compared range may
                // overlap the current position, as deflate copies allow.
                while (length < limit && data[candidate + length] == data[i + length])
                    ++length;
                if (static_cast<int>(length) > bestLength) {
                    bestLength = static_cast<int>(length);
                    bestDistance = static_cast<int>(distance);
                    if (length == limit)
                        break;
                }
                candidate = prev[candidate];
            }
        }
        if (bestLength >= 3) {
            match(w, bestLength, bestDistance);
            // Every position inside the match is hashed too, so later matches can start from it.
            for (int k = 0; k < bestLength; ++k)
                insert(i + k);
            i += bestLength;
        } else {
            literal_or_length(w, static_cast<uint8_t>(data[i]));
            insert(i);
            ++i;
        }
    }
    literal_or_length(w, 256);
    std::string out = std::move(w.bytes());
    put_u32(out, adler32(data));
    return out;
}

std::string encode_png(int width, int height, const std::vector<uint8_t>& rgb) {
    if (width <= 0 || height <= 0 ||
        rgb.size() != static_cast<size_t>(width) * static_cast<size_t>(height) * 3)
        throw std::invalid_argument("encode_png: picture size and pixel count differ");
    std::string raw;
    raw.reserve(static_cast<size_t>(height) * (static_cast<size_t>(width) * 3 + 1));
    const size_t stride = static_cast<size_t>(width) * 3;
    for (int y = 0; y < height; ++y) {
        raw += '\0'; // filter: none
        raw.append(reinterpret_cast<const char*>(rgb.data()) + y * stride, stride);
    }
    std::string header;
    put_u32(header, static_cast<uint32_t>(width));
    put_u32(header, static_cast<uint32_t>(height));
    header += std::string("\x08\x02\x00\x00\x00", 5); // 8 bits, RGB, deflate, no interlace

    std::string png = "\x89PNG\r\n\x1a\n";
    chunk(png, "IHDR", header);
    chunk(png, "IDAT", zlib_compress(raw));
    chunk(png, "IEND", "");
    return png;
}

bool is_uniform(const std::vector<uint8_t>& rgb) {
    for (size_t i = 3; i + 2 < rgb.size(); i += 3)
        if (rgb[i] != rgb[0] || rgb[i + 1] != rgb[1] || rgb[i + 2] != rgb[2])
            return false;
    return true;
}

} // namespace vk::uitest
