/*
 * Computes SHA-256 digests. Sha256 keeps an eight-word chaining state, a 64-byte buffer for an
 * incomplete block and a running byte count. update sends whole 64-byte blocks to compress, which
 * uses the hardware routine when the processor supports it and the portable compress_one loop
 * otherwise, and buffers only the remainder. finish pads the tail, appends the length and writes
 * the state out big-endian. hash_stream feeds a file through this for the two file helpers.
 */
#include "foundation/sha256.h"

#include "foundation/sha256_hw.h"

#include <cstring>
#include <fstream>
#include <vector>

namespace vk {

namespace {

constexpr uint32_t kInitial[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                  0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};

// n is between 2 and 25 at every call here; an n of 0 would shift by 32, which C++ leaves
// undefined.
inline uint32_t rotr(uint32_t x, int n) {
    return (x >> n) | (x << (32 - n));
}

// Most significant byte first: the bytes 01 02 03 04 give 0x01020304.
inline uint32_t load_be32(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

inline void store_be32(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v >> 24);
    p[1] = uint8_t(v >> 16);
    p[2] = uint8_t(v >> 8);
    p[3] = uint8_t(v);
}

// The first 16 schedule words are the block's big-endian words and the other 48 are mixed from
// earlier ones. Then 64 rounds run on the copies a to h, and their results are added back into
// state.
void compress_one(uint32_t state[8], const uint8_t block[64]) {
    uint32_t w[64];
    for (int i = 0; i < 16; ++i) {
        w[i] = load_be32(block + 4 * i);
    }
    for (int i = 16; i < 64; ++i) {
        const uint32_t s0 = rotr(w[i - 15], 7) ^ rotr(w[i - 15], 18) ^ (w[i - 15] >> 3);
        const uint32_t s1 = rotr(w[i - 2], 17) ^ rotr(w[i - 2], 19) ^ (w[i - 2] >> 10);
        w[i] = w[i - 16] + s0 + w[i - 7] + s1;
    }
    uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
    uint32_t e = state[4], f = state[5], g = state[6], h = state[7];
    for (int i = 0; i < 64; ++i) {
        const uint32_t s1 = rotr(e, 6) ^ rotr(e, 11) ^ rotr(e, 25);
        const uint32_t ch = (e & f) ^ (~e & g);
        const uint32_t t1 = h + s1 + ch + detail::kRound[i] + w[i];
        const uint32_t s0 = rotr(a, 2) ^ rotr(a, 13) ^ rotr(a, 22);
        const uint32_t maj = (a & b) ^ (a & c) ^ (b & c);
        const uint32_t t2 = s0 + maj;
        h = g;
        g = f;
        f = e;
        e = d + t1;
        d = c;
        c = b;
        b = a;
        a = t1 + t2;
    }
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
    state[4] += e;
    state[5] += f;
    state[6] += g;
    state[7] += h;
}

} // namespace

namespace detail {

// Blocks are processed in order, each one's state feeding the next. data must hold 64 * blocks
// bytes, and zero blocks leave state unchanged.
void sha256_portable_blocks(uint32_t state[8], const uint8_t* data, size_t blocks) {
    for (; blocks > 0; --blocks, data += 64) {
        compress_one(state, data);
    }
}

} // namespace detail

// Only the first `buffered` bytes of buffer are ever read.
Sha256::Sha256() {
    std::memcpy(state, kInitial, sizeof state);
    std::memset(buffer, 0, sizeof buffer);
}

void Sha256::transform(const uint8_t block[64]) {
    compress(block, 1);
}

// sha256_hw_available caches its answer, so after the first call this only tests a flag.
void Sha256::compress(const uint8_t* blocks, size_t count) {
    if (detail::sha256_hw_available()) {
        detail::sha256_hw_blocks(state, blocks, count);
        return;
    }
    detail::sha256_portable_blocks(state, blocks, count);
}

void Sha256::update(const void* data, size_t count) {
    const auto* p = static_cast<const uint8_t*>(data);
    // total counts every byte passed in, for the length that finish appends.
    total += count;
    // Whole blocks straight from the caller's bytes; only a tail is buffered.
    if (buffered == 0 && count >= 64) {
        const size_t whole = count / 64;
        compress(p, whole);
        p += whole * 64;
        count -= whole * 64;
    }
    // Example: with 10 bytes buffered and 200 passed in, 54 bytes fill the block, which is
    // compressed. The next 128 go as two whole blocks, and 18 stay buffered.
    while (count > 0) {
        const size_t n = std::min<size_t>(count, 64 - buffered);
        std::memcpy(buffer + buffered, p, n);
        buffered += n;
        p += n;
        count -= n;
        if (buffered == 64) {
            transform(buffer);
            buffered = 0;
            if (count >= 64) {
                const size_t whole = count / 64;
                compress(p, whole);
                p += whole * 64;
                count -= whole * 64;
            }
        }
    }
}

// 0x80 follows the data, and the bit length fills the last eight bytes big-endian. With 55 or
// fewer bytes buffered this fits one block (55 + 1 + 8 = 64); with 56 to 63 it needs two. Example:
// with 3 bytes in total, 0x80 lands at offset 3 and 24 lands in byte 63.
void Sha256::finish(uint8_t out[32]) {
    uint8_t tail[128] = {};
    std::memcpy(tail, buffer, buffered);
    tail[buffered] = 0x80;
    const size_t blocks = buffered <= 55 ? 1 : 2;
    const uint64_t bits = total * 8;
    for (int i = 0; i < 8; ++i) {
        tail[blocks * 64 - 1 - i] = uint8_t(bits >> (8 * i));
    }
    transform(tail);
    if (blocks == 2) {
        transform(tail + 64);
    }
    buffered = 0;
    for (int i = 0; i < 8; ++i) {
        store_be32(out + 4 * i, state[i]);
    }
}

// Goes through finish, so it spends the hasher too.
std::string Sha256::hexDigest() {
    uint8_t digest[32];
    finish(digest);
    return hex_lower(digest, sizeof digest);
}

// Example: the byte 0xA5 gives 'a' from its high nibble and '5' from its low one; a count of 0
// gives an empty string.
std::string hex_lower(const uint8_t* bytes, size_t count) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out(count * 2, '0');
    for (size_t i = 0; i < count; ++i) {
        out[2 * i] = kDigits[bytes[i] >> 4];
        out[2 * i + 1] = kDigits[bytes[i] & 15];
    }
    return out;
}

namespace {

// The last, short read still counts through gcount. A stream that never opened is not good, so no
// bytes are hashed and the result is the empty-input digest.
std::string hash_stream(std::ifstream& in) {
    std::vector<char> chunk(1 << 20);
    Sha256 hasher;
    while (in.good()) {
        in.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
        hasher.update(chunk.data(), static_cast<size_t>(in.gcount()));
    }
    return hasher.hexDigest();
}

} // namespace

// Only a failed open returns empty; a read error later still yields the digest of the bytes read
// before it.
std::string sha256_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return {};
    }
    return hash_stream(in);
}

std::string sha256_file_or_empty_input(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return hash_stream(in);
}

} // namespace vk
