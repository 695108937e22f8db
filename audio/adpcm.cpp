#include "audio/adpcm.h"

#include <algorithm>
#include <cstdlib>

namespace vk::native::audio {
namespace {

constexpr int32_t kFactor[16] = {1, 3, 5, 7, 9, 11, 13, 15, -1, -3, -5, -7, -9, -11, -13, -15};
constexpr int32_t kScale[16] = {230, 230, 230, 230, 307, 409, 512, 614,
                                230, 230, 230, 230, 307, 409, 512, 614};

int32_t clamp16(int32_t v) {
    return std::clamp<int32_t>(v, -32768, 32767);
}

// a when `pick`, else b, by arithmetic: compilers turn the plain conditional into jumps
// that the processor mispredicts on audio.
inline int32_t choose(bool pick, int32_t a, int32_t b) {
    return b ^ ((a ^ b) & -int32_t(pick));
}

// Encodes one sample: picks the code whose decoded value lies nearest to `s`, the lower
// code on a tie (the same choice as trying all sixteen), and moves the state on.
//
// Codes 0-7 move the predictor up by d(k), codes 8-15 down by d(k), with
// d(k) = step * (2k + 1) / 8 (truncation toward zero is symmetric), the result clamped
// to 16 bits. Measured from p toward s, the half that heads toward s moves by
// min(d(k), room) where `room` is the distance to the end of the range on that side;
// its distance to s falls strictly while it stays short of s and never falls again
// once it reaches s, so its best code is the last one short of s or the first one
// past it. The count of codes short of s is the count of odd m with step * m < 8 gap,
// one division. The other half moves away from s, so its first code is its best; it
// still wins where the end of the range stops the first half short. No branches: the
// encoder's speed is bound by this work, sample after sample.
inline unsigned encode_one(int32_t s, int32_t& p, int32_t& step) {
    const int32_t up = s - p;
    const bool rising = up > 0;
    const int32_t gap = std::abs(up);
    const int32_t room = choose(rising, 32767 - p, p + 32768);
    const int32_t st = step;
    auto d_of = [st](int32_t k) { return st * (2 * k + 1) >> 3; };

    const int32_t shortCount = std::min((((8 * gap - 1) / step) + 1) >> 1, 8);
    const int32_t a = shortCount - (shortCount != 0); // last short of s, else the first
    const int32_t b = shortCount - (shortCount >> 3); // first past s, else the last
    const int32_t moveA = std::min(d_of(a), room), moveB = std::min(d_of(b), room);
    const int32_t distA = std::abs(moveA - gap), distB = std::abs(moveB - gap);
    const bool pickA = distA <= distB;
    const int32_t towardDist = std::min(distA, distB);

    const int32_t awayMove = std::min(st >> 3, 65535 - room);
    const int32_t awayDist = gap + awayMove;
    // On equal distances the lower code wins: the rising half's.
    const bool away = awayDist < towardDist + !rising;

    const int32_t k = choose(away, 0, choose(pickA, a, b));
    const int32_t move = choose(away, -awayMove, choose(pickA, moveA, moveB));
    p += choose(rising, move, -move);
    step = std::clamp<int32_t>(step * kScale[k] >> 8, 127, 24576);
    return unsigned(k + choose(rising != away, 0, 8));
}

} // namespace

int16_t aica_adpcm_step(unsigned code, AdpcmState& state) {
    code &= 15;
    state.predictor = clamp16(state.predictor + state.step * kFactor[code] / 8);
    state.step = std::clamp<int32_t>(state.step * kScale[code] / 256, 127, 24576);
    return static_cast<int16_t>(state.predictor);
}

void decode_adpcm_nibbles(const uint8_t* bytes, size_t size, std::vector<int16_t>& out,
                          AdpcmState& state, size_t maxSamples) {
    const size_t count = std::min(2 * size, maxSamples);
    out.reserve(out.size() + count);
    for (size_t i = 0; i < count; ++i) {
        const uint8_t byte = bytes[i / 2];
        out.push_back(aica_adpcm_step((i & 1) ? byte >> 4 : byte & 15, state));
    }
}

std::vector<uint8_t> encode_aica_adpcm(const int16_t* samples, size_t count, AdpcmState& state) {
    std::vector<uint8_t> out((count + 1) / 2, 0);
    int32_t p = state.predictor;
    int32_t step = state.step;
    for (size_t i = 0; i < count; ++i) {
        const unsigned code = encode_one(samples[i], p, step);
        out[i / 2] |= uint8_t(i % 2 ? code << 4 : code);
    }
    state = {p, step};
    return out;
}

void encode_aica_adpcm_stereo(const int16_t* frames, size_t count, AdpcmState& left,
                              AdpcmState& right, uint8_t* out) {
    // Both channels in one loop: two independent chains keep the processor busy.
    int32_t lp = left.predictor, ls = left.step;
    int32_t rp = right.predictor, rs = right.step;
    for (size_t i = 0; i < count; ++i) {
        const unsigned l = encode_one(frames[2 * i], lp, ls);
        const unsigned r = encode_one(frames[2 * i + 1], rp, rs);
        const size_t at = 2 * (i / 2);
        out[at] |= uint8_t(i % 2 ? l << 4 : l);
        out[at + 1] |= uint8_t(i % 2 ? r << 4 : r);
    }
    left = {lp, ls};
    right = {rp, rs};
}

} // namespace vk::native::audio
