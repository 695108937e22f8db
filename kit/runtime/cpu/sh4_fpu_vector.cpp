#include "cpu/sh4_fpu_vector.h"

#include <bit>
#include <cstring>

namespace vk::fpu {
namespace {

// Bit positions count from the accumulator's unit, 2^-298. A float's last place is
// 2^-149 at the least, which is position 149.
constexpr int kFloatUnit = 149;
// 18 digits of 32 bits: a product reaches at most position 506 + 48, and the sum of
// four stays below 2^556 (position 556), well inside 576 bits.
constexpr int kDigits = 18;

struct Split {
    uint32_t sign;
    uint32_t significand; // with the hidden bit of a normal number
    int position;         // of its last place
};

Split split(uint32_t w) {
    const uint32_t exponent = (w >> 23) & 0xFFu, fraction = w & 0x7FFFFFu;
    if (exponent == 0)
        return {w >> 31, fraction, 0};
    return {w >> 31, fraction | 0x800000u, static_cast<int>(exponent) - 1};
}

uint32_t operand(const Sh4Context* c, uint32_t w) {
    if ((c->fpscr & kFpscrDn) && (w & 0x7F800000u) == 0)
        return w & 0x80000000u;
    return w;
}

// A nonzero product: magnitude * 2^(position - 298), negative or not.
struct Term {
    bool negative;
    uint64_t magnitude;
    int position;
};

class Accumulator {
  public:
    // Only the digits the terms reach are cleared and used: the sum of four products
    // of similar size spans a handful of them.
    Accumulator(const Term* terms, int count) {
        for (int t = 0; t < count; ++t) {
            const int i = terms[t].position >> 5;
            lowest_ = i < lowest_ ? i : lowest_;
            highest_ = i + 2 > highest_ ? i + 2 : highest_;
        }
        for (int i = lowest_; i <= highest_; ++i)
            digit_[i] = 0;
        for (int t = 0; t < count; ++t)
            add(terms[t]);
    }

    // Propagates the carries; true when the sum is negative, and then the digits
    // hold its magnitude. Each term is below 2^16 in its highest digit, so the sum of
    // four fits in the digits touched and what carries out of them is its sign.
    bool normalise() {
        int64_t carry = 0;
        for (int i = lowest_; i <= highest_; ++i) {
            const int64_t v = digit_[i] + carry;
            digit_[i] = v & 0xFFFFFFFF;
            carry = v >> 32; // arithmetic: a borrow is -1
        }
        if (carry >= 0)
            return false;
        // Two's complement of the whole number.
        int64_t add = 1;
        for (int i = lowest_; i <= highest_; ++i) {
            const int64_t v = (~digit_[i] & 0xFFFFFFFF) + add;
            digit_[i] = v & 0xFFFFFFFF;
            add = v >> 32;
        }
        return true;
    }

    // Position of the highest set bit, or -1 for zero.
    int top() const {
        for (int i = highest_; i >= lowest_; --i) {
            if (digit_[i] != 0)
                return 32 * i + 31 - std::countl_zero(static_cast<uint32_t>(digit_[i]));
        }
        return -1;
    }

    // Up to 32 bits from position `from` on.
    uint32_t bitsFrom(int from) const {
        const int i = from >> 5, shift = from & 31;
        uint64_t v = digit(i) | (digit(i + 1) << 32);
        return static_cast<uint32_t>(v >> shift);
    }

    // Whether any bit below `position` is set.
    bool anyBelow(int position) const {
        const int i = position >> 5, shift = position & 31;
        if (shift != 0 && (digit(i) & ((uint64_t(1) << shift) - 1)) != 0)
            return true;
        for (int k = lowest_; k < i; ++k) {
            if (digit_[k] != 0)
                return true;
        }
        return false;
    }

  private:
    void add(const Term& t) {
        const int i = t.position >> 5, shift = t.position & 31;
        // The magnitude has at most 48 bits: shifted, it spans three digits.
        const uint64_t low = (t.magnitude << shift) & 0xFFFFFFFFu;
        const uint64_t high = shift == 0 ? t.magnitude >> 32 : t.magnitude >> (32 - shift);
        const int64_t s = t.negative ? -1 : 1;
        digit_[i] += s * static_cast<int64_t>(low);
        digit_[i + 1] += s * static_cast<int64_t>(high & 0xFFFFFFFFu);
        digit_[i + 2] += s * static_cast<int64_t>(high >> 32);
    }

    uint64_t digit(int i) const {
        return i >= lowest_ && i <= highest_ ? static_cast<uint64_t>(digit_[i]) : 0;
    }

    int64_t digit_[kDigits]; // only lowest_ to highest_ are in use
    int lowest_ = kDigits;
    int highest_ = -1;
};

// The exact sum of finite products, rounded once.
uint32_t round_sum(const Sh4Context* c, const Split (&a)[4], const Split (&b)[4]) {
    Term terms[4];
    int count = 0;
    bool allNegativeZeros = true;
    for (int i = 0; i < 4; ++i) {
        const bool negative = (a[i].sign ^ b[i].sign) != 0;
        const uint64_t magnitude = uint64_t(a[i].significand) * b[i].significand;
        allNegativeZeros = allNegativeZeros && negative && magnitude == 0;
        if (magnitude != 0)
            terms[count++] = {negative, magnitude, a[i].position + b[i].position};
    }
    Accumulator acc(terms, count);
    const uint32_t sign = acc.normalise() ? 0x80000000u : 0u;
    const int top = acc.top();
    if (top < 0)
        return allNegativeZeros ? 0x80000000u : 0u; // an exact zero is +0 in both modes
    // Last place of the result: 24 significant bits, or the denormals' fixed one.
    const int last = top - 23 > kFloatUnit ? top - 23 : kFloatUnit;
    uint32_t significand = acc.bitsFrom(last) & 0xFFFFFFu;
    if ((c->fpscr & kFpscrRm) == 0) {
        const bool half = (acc.bitsFrom(last - 1) & 1u) != 0;
        if (half && (acc.anyBelow(last - 1) || (significand & 1u)))
            ++significand; // a carry out of 24 bits moves into the exponent below
    }
    // The exponent field and the significand with its hidden bit add up to the word.
    uint32_t word = (static_cast<uint32_t>(last - kFloatUnit) << 23) + significand;
    if (word >= 0x7F800000u)
        word = (c->fpscr & kFpscrRm) ? 0x7F7FFFFFu : 0x7F800000u;
    if ((c->fpscr & kFpscrDn) && (word & 0x7F800000u) == 0)
        word = 0;
    return sign | word;
}

float as_float(uint32_t w) {
    float f;
    std::memcpy(&f, &w, 4);
    return f;
}

} // namespace

uint32_t dot4(const Sh4Context* c, const uint32_t a[4], const uint32_t b[4]) {
    Split sa[4], sb[4];
    bool special = false;
    for (int i = 0; i < 4; ++i) {
        const uint32_t x = operand(c, a[i]), y = operand(c, b[i]);
        special = special || (x & 0x7F800000u) == 0x7F800000u || (y & 0x7F800000u) == 0x7F800000u;
        sa[i] = split(x);
        sb[i] = split(y);
    }
    if (!special)
        return round_sum(c, sa, sb);
    // Infinities and NaNs: every finite product is exact in double, and the result
    // is an infinity or a NaN whatever the rounding.
    double sum = 0.0;
    for (int i = 0; i < 4; ++i)
        sum += static_cast<double>(as_float(operand(c, a[i]))) *
               static_cast<double>(as_float(operand(c, b[i])));
    const float f = static_cast<float>(sum);
    uint32_t w;
    std::memcpy(&w, &f, 4);
    if ((w & 0x7F800000u) == 0x7F800000u && (w & 0x7FFFFFu) != 0)
        return 0x7FBFFFFFu;
    return w;
}

} // namespace vk::fpu
