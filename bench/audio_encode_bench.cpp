// Speed of the audio-mod encoder: ten minutes of stereo 44.1 kHz music-like audio to a
// stream file, as a multiple of real time (goal: above 500x).
#include "audio/audio_mod.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <random>

using Clock = std::chrono::steady_clock;

int main() {
    constexpr uint32_t kRate = 44100;
    constexpr double kSeconds = 600;
    // This gives 26,460,000 frames. The size check below expects 48 + frames: each channel packs
    // two samples per byte, so with an even frame count the two channels together take exactly one
    // byte per frame.
    const size_t frames = size_t(kSeconds * kRate);

    vk::native::audio::SoundData sound;
    sound.channels = 2;
    sound.sampleRate = kRate;
    sound.samples.resize(2 * frames);
    // A fixed seed gives the same input on every run, so the timings of different runs can be
    // compared.
    std::mt19937 rng(1);
    std::normal_distribution<double> hiss(0, 200);
    const double w = 2 * std::numbers::pi / kRate;
    for (size_t i = 0; i < frames; ++i) {
        const double t = double(i);
        // A decay that restarts every half second, like a beat.
        const double beat = std::exp(-6 * std::fmod(t / kRate, 0.5));
        const double chord = 7000 * std::sin(w * 220 * t) + 5000 * std::sin(w * 277.18 * t) +
                             4000 * std::sin(w * 329.63 * t) + 2000 * std::sin(w * 1760 * t);
        const double bass = 9000 * beat * std::sin(w * 55 * t);
        // Before the hiss, the left channel peaks at most 0.8 × 18000 + 9000 = 23400, well inside
        // 16 bits.
        sound.samples[2 * i] = int16_t(std::lround(0.8 * chord + bass + hiss(rng)));
        sound.samples[2 * i + 1] = int16_t(std::lround(0.7 * chord - bass + hiss(rng)));
    }

    // Only encode_adp is timed, not the synthesis of the input.
    const auto t0 = Clock::now();
    const std::vector<uint8_t> file = vk::native::audio::encode_adp(sound);
    const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
    if (file.size() != 48 + frames) {
        std::fprintf(stderr, "unexpected stream size %zu\n", file.size());
        return 1;
    }
    std::printf("encode_adp: %.0f s of stereo 44.1 kHz in %.3f s, %.0fx real time (goal > 500x)\n",
                kSeconds, seconds, kSeconds / seconds);
    return 0;
}
