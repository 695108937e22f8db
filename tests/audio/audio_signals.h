// Test signals for the audio-mod tests: tones, noise, silence, clipping squares and a
// music-like mix, all deterministic.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <numbers>
#include <random>
#include <vector>

namespace vk::native::audio::test {

inline int16_t to_pcm(double v) {
    return int16_t(std::clamp(std::lround(v), -32768L, 32767L));
}

inline std::vector<int16_t> sine(size_t count, double hz, double amplitude, double rate = 44100) {
    std::vector<int16_t> out(count);
    for (size_t i = 0; i < count; ++i) {
        out[i] = to_pcm(amplitude * std::sin(2 * std::numbers::pi * hz * double(i) / rate));
    }
    return out;
}

inline std::vector<int16_t> noise(size_t count, int amplitude, unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> dist(-amplitude, amplitude - 1);
    std::vector<int16_t> out(count);
    for (int16_t& s : out) {
        s = int16_t(dist(rng));
    }
    return out;
}

// Full-scale square wave: the predictor runs into both clamps.
inline std::vector<int16_t> square(size_t count, size_t halfPeriod) {
    std::vector<int16_t> out(count);
    for (size_t i = 0; i < count; ++i) {
        out[i] = (i / halfPeriod) % 2 ? int16_t(-32768) : int16_t(32767);
    }
    return out;
}

// A few seconds of something like music: a chord of notes with harmonics, vibrato and
// decaying envelopes, a bass line and a little noise. `channel` shifts the voicing so
// the two sides of a stereo mix differ.
inline std::vector<int16_t> music(size_t count, int channel = 0, double rate = 44100) {
    const double notes[] = {220.0, 277.18, 329.63, 440.0, 554.37};
    std::mt19937 rng(7 + channel);
    std::normal_distribution<double> hiss(0, 60);
    std::vector<int16_t> out(count);
    for (size_t i = 0; i < count; ++i) {
        const double t = double(i) / rate;
        const double beat = std::fmod(t, 0.5);
        double v = 0;
        for (size_t n = 0; n < std::size(notes); ++n) {
            const double f = notes[n] * (1 + 0.003 * std::sin(2 * std::numbers::pi * 5 * t)) *
                             (channel ? 1.002 : 1.0);
            for (int h = 1; h <= 4; ++h) {
                v += 1800.0 / h * std::sin(2 * std::numbers::pi * f * h * t + n);
            }
        }
        v *= 0.6 + 0.4 * std::exp(-6 * beat);
        v += 6000 * std::sin(2 * std::numbers::pi * 55 * t) * std::exp(-3 * beat);
        out[i] = to_pcm(v + hiss(rng));
    }
    return out;
}

// Signal-to-noise ratio of `decoded` against `original`, in dB.
inline double snr_db(const std::vector<int16_t>& original, const std::vector<int16_t>& decoded) {
    double signal = 0, error = 0;
    for (size_t i = 0; i < original.size(); ++i) {
        const double d = double(original[i]) - double(decoded[i]);
        signal += double(original[i]) * original[i];
        error += d * d;
    }
    return 10 * std::log10(signal / std::max(error, 1.0));
}

} // namespace vk::native::audio::test
