// mk4xm: writes small 4X Movie films for the film tests.
//
// The container is RIFF with the form type "4XMV"; all integers are little-endian:
//
//   RIFF <size> 4XMV
//     LIST <size> HEAD
//       std_ 8: u32 0, f32 frames per second
//       LIST <size> TRK_   vtrk 68: +16 version, +24 frame count, +36 width, +40 height,
//                                   +44 display width, +48 display height
//       LIST <size> TRK_   strk 40: +8 track, +12 ADPCM flag, +36 channels, +40 rate, +44 bits
//     LIST <size> MOVI
//       LIST <size> FRAM   (one per frame)
//         snd_ <size>: u32 track, u32 decoded size, samples
//         ifr2 <size>: per 16x16 block two 15-bit colours (bit 15 clear) and 32 bits of
//                      2-bit indices, one per 4x4 cell; padded to at least 12 bytes
//
// Each track sits in its own LIST TRK_: FFmpeg's header scan steps one byte past every
// track chunk, so a strk right behind a vtrk would be missed. The std_ chunk comes first
// so the frame rate is known when the video track is declared.
//
// 4X ADPCM blocks hold every channel's predictor (s16), then every channel's step index
// (s16), then each channel's nibbles in turn, low nibble first, expanded like IMA ADPCM
// with the difference shifted right by 4 instead of 3.
//
// The pictures move (a gradient that slides by one block per frame, with a diagonal edge
// inside every block) and the sound is a gliding tone with a little noise, silent for the
// first 50 ms, so picture and audio comparisons have something to measure.
//
// Usage: mk4xm OUT [--size WxH] [--frames N] [--fps F] [--audio none|pcm|pcm8|adpcm]
//              [--channels C] [--rate R] [--broken KIND]
// KIND: truncated (cut in the middle of the films' frames), vtrk-count (declares one
// frame more than it holds), no-vtrk, not-riff, vtrk-size (a vtrk size that wraps a
// 32-bit sum), garbage (the second half of the frames overwritten with noise),
// rate-1hz (the sound header declares 1 Hz for sound written at --rate).
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace {

struct Options {
    std::string out;
    uint32_t width = 64;
    uint32_t height = 48;
    uint32_t frames = 10;
    double fps = 15.0;
    std::string audio = "pcm";
    uint32_t channels = 2;
    uint32_t rate = 22050;
    std::string broken;
};

void put32(std::string& b, uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        b.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    }
}

void put16(std::string& b, uint16_t v) {
    b.push_back(static_cast<char>(v & 0xFF));
    b.push_back(static_cast<char>(v >> 8));
}

void set32(std::string& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        b[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
    }
}

std::string chunk(const char* tag, const std::string& body) {
    std::string c(tag, 4);
    put32(c, static_cast<uint32_t>(body.size()));
    return c + body;
}

std::string list(const char* type, const std::string& body) {
    return chunk("LIST", std::string(type, 4) + body);
}

uint16_t rgb15(int r, int g, int b) {
    return static_cast<uint16_t>(((r & 31) << 10) | ((g & 31) << 5) | (b & 31));
}

std::string picture(const Options& o, uint32_t frame) {
    std::string d;
    const uint32_t bw = o.width / 16;
    const uint32_t bh = o.height / 16;
    for (uint32_t by = 0; by < bh; ++by) {
        for (uint32_t bx = 0; bx < bw; ++bx) {
            const int u = static_cast<int>((bx + frame) % 16);
            const int v = static_cast<int>(by % 16);
            // The two colours of a block share their hue and differ in brightness, as in
            // real pictures, where fine detail lives in the luma rather than the chroma.
            const int r = 2 * u, g = 2 * v + 1, b = 31 - 2 * u;
            put16(d, rgb15(r, g, b));
            put16(d, rgb15(r * 5 / 8, g * 5 / 8, b * 5 / 8));
            // Cells on or below the diagonal take colour 1, the others colour 0; the
            // diagonal itself shifts with the frame.
            uint32_t bits = 0;
            for (int cy = 0; cy < 4; ++cy) {
                for (int cx = 0; cx < 4; ++cx) {
                    const uint32_t index = (cx + static_cast<int>(frame % 4) <= cy + 1) ? 1 : 0;
                    bits |= index << (2 * cx + 8 * cy);
                }
            }
            put32(d, bits);
        }
    }
    while (d.size() < 12) {
        d.push_back(0);
    }
    return d;
}

// The source signal: silence for 50 ms, then a tone gliding from 300 Hz upwards with a
// little noise, the right channel a fifth above the left.
std::vector<int16_t> signal(const Options& o, uint64_t totalFrames) {
    std::vector<int16_t> s(totalFrames * o.channels);
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> noise(-300, 300);
    double phase[2] = {0, 0};
    for (uint64_t k = 0; k < totalFrames; ++k) {
        const double t = static_cast<double>(k) / o.rate;
        for (uint32_t c = 0; c < o.channels; ++c) {
            double value = 0;
            if (t >= 0.05) {
                const double f = (300.0 + 400.0 * t) * (c == 0 ? 1.0 : 1.5);
                phase[c % 2] += 2 * M_PI * f / o.rate;
                value = 9000.0 * std::sin(phase[c % 2]) + noise(rng);
            }
            s[k * o.channels + c] = static_cast<int16_t>(std::lround(value));
        }
    }
    return s;
}

constexpr int kIndexTable[16] = {-1, -1, -1, -1, 2, 4, 6, 8, -1, -1, -1, -1, 2, 4, 6, 8};
constexpr int kStepTable[89] = {
    7,     8,     9,     10,    11,    12,    13,    14,    16,    17,    19,   21,    23,
    25,    28,    31,    34,    37,    41,    45,    50,    55,    60,    66,   73,    80,
    88,    97,    107,   118,   130,   143,   157,   173,   190,   209,   230,  253,   279,
    307,   337,   371,   408,   449,   494,   544,   598,   658,   724,   796,  876,   963,
    1060,  1166,  1282,  1411,  1552,  1707,  1878,  2066,  2272,  2499,  2749, 3024,  3327,
    3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845,  8630,  9493, 10442, 11487,
    12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};

struct AdpcmState {
    int predictor = 0;
    int index = 0;
};

int expand(AdpcmState& s, int nibble) {
    const int step = kStepTable[s.index];
    const int diff = ((2 * (nibble & 7) + 1) * step) >> 4;
    int p = (nibble & 8) ? s.predictor - diff : s.predictor + diff;
    p = p < -32768 ? -32768 : (p > 32767 ? 32767 : p);
    s.predictor = p;
    s.index += kIndexTable[nibble];
    s.index = s.index < 0 ? 0 : (s.index > 88 ? 88 : s.index);
    return p;
}

// The nibble whose expansion lands closest to the target, given the decoder's state.
int best_nibble(const AdpcmState& s, int target) {
    int best = 0;
    long bestError = -1;
    for (int n = 0; n < 16; ++n) {
        AdpcmState trial = s;
        const long e = std::labs(static_cast<long>(expand(trial, n)) - target);
        if (bestError < 0 || e < bestError) {
            best = n;
            bestError = e;
        }
    }
    return best;
}

std::string adpcm_block(const std::vector<int16_t>& s, uint64_t first, uint32_t count,
                        uint32_t channels, std::vector<AdpcmState>& state) {
    std::string b;
    for (uint32_t c = 0; c < channels; ++c) {
        put16(b, static_cast<uint16_t>(static_cast<int16_t>(state[c].predictor)));
    }
    for (uint32_t c = 0; c < channels; ++c) {
        put16(b, static_cast<uint16_t>(state[c].index));
    }
    for (uint32_t c = 0; c < channels; ++c) {
        for (uint32_t k = 0; k < count; k += 2) {
            const int lo = best_nibble(state[c], s[(first + k) * channels + c]);
            expand(state[c], lo);
            const int hi = best_nibble(state[c], s[(first + k + 1) * channels + c]);
            expand(state[c], hi);
            b.push_back(static_cast<char>(lo | (hi << 4)));
        }
    }
    return b;
}

std::string sound(const Options& o, const std::vector<int16_t>& s, uint64_t first, uint32_t count,
                  std::vector<AdpcmState>& state) {
    std::string b;
    put32(b, 0);
    put32(b, count * o.channels * 2);
    if (o.audio == "adpcm") {
        b += adpcm_block(s, first, count, o.channels, state);
    } else if (o.audio == "pcm8") {
        for (uint64_t i = first * o.channels; i < (first + count) * o.channels; ++i) {
            b.push_back(static_cast<char>((s[i] >> 8) + 128));
        }
    } else {
        for (uint64_t i = first * o.channels; i < (first + count) * o.channels; ++i) {
            put16(b, static_cast<uint16_t>(s[i]));
        }
    }
    return b;
}

std::string header(const Options& o, uint32_t declaredFrames) {
    std::string std_;
    put32(std_, 0);
    const float fps = static_cast<float>(o.fps);
    uint32_t fpsBits;
    std::memcpy(&fpsBits, &fps, 4);
    put32(std_, fpsBits);

    std::string vtrk(68, '\0');
    set32(vtrk, 24 - 8, declaredFrames);
    set32(vtrk, 36 - 8, o.width);
    set32(vtrk, 40 - 8, o.height);
    set32(vtrk, 44 - 8, o.width);
    set32(vtrk, 48 - 8, o.height);
    std::string head = chunk("std_", std_);
    if (o.broken != "no-vtrk") {
        std::string v = chunk("vtrk", vtrk);
        if (o.broken == "vtrk-size") {
            set32(v, 4, 0xFFFFFFF8u);
        }
        head += list("TRK_", v);
    }
    if (o.audio != "none") {
        std::string strk(40, '\0');
        set32(strk, 12 - 8, o.audio == "adpcm" ? 1 : 0);
        set32(strk, 36 - 8, o.channels);
        set32(strk, 40 - 8, o.broken == "rate-1hz" ? 1 : o.rate);
        set32(strk, 44 - 8, o.audio == "pcm8" ? 8 : 16);
        head += list("TRK_", chunk("strk", strk));
    }
    return list("HEAD", head);
}

std::string film(const Options& o) {
    // Audio blocks follow the frames: frame n carries the samples up to its end time,
    // with an even count per block (ADPCM packs two per byte).
    auto samplesUpTo = [&](uint64_t n) {
        const uint64_t k = static_cast<uint64_t>(std::floor(n * o.rate / o.fps));
        return k & ~uint64_t(1);
    };
    const uint64_t totalSamples = samplesUpTo(o.frames);
    const std::vector<int16_t> s =
        o.audio == "none" ? std::vector<int16_t>() : signal(o, totalSamples);
    std::vector<AdpcmState> state(o.channels);

    std::string movi;
    for (uint32_t n = 0; n < o.frames; ++n) {
        std::string body;
        if (o.audio != "none") {
            const uint64_t a = samplesUpTo(n);
            const uint64_t b = samplesUpTo(n + 1);
            body += chunk("snd_", sound(o, s, a, static_cast<uint32_t>(b - a), state));
        }
        body += chunk("ifr2", picture(o, n));
        movi += list("FRAM", body);
    }

    const uint32_t declared = o.broken == "vtrk-count" ? o.frames + 1 : o.frames;
    std::string riff = "4XMV" + header(o, declared) + list("MOVI", movi);
    std::string file = chunk(o.broken == "not-riff" ? "RIFX" : "RIFF", riff);
    if (o.broken == "garbage") {
        // Noise over the second half of the frames: chunk tags and sizes included.
        std::mt19937 rng(11);
        for (size_t i = file.size() - movi.size() / 2; i < file.size(); ++i) {
            file[i] = static_cast<char>(rng());
        }
    }
    if (o.broken == "truncated") {
        file.resize(file.size() - movi.size() / 2);
    }
    return file;
}

[[noreturn]] void usage(const char* why) {
    std::fprintf(stderr,
                 "mk4xm: %s\nusage: mk4xm OUT [--size WxH] [--frames N] [--fps F] "
                 "[--audio none|pcm|pcm8|adpcm] [--channels C] [--rate R] [--broken KIND]\n",
                 why);
    std::exit(2);
}

Options parse(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a.rfind("--", 0) != 0) {
            if (!o.out.empty()) {
                usage("more than one output");
            }
            o.out = a;
            continue;
        }
        if (i + 1 >= argc) {
            usage("option without value");
        }
        const std::string v = argv[++i];
        if (a == "--size") {
            if (std::sscanf(v.c_str(), "%ux%u", &o.width, &o.height) != 2) {
                usage("bad --size");
            }
        } else if (a == "--frames") {
            o.frames = static_cast<uint32_t>(std::stoul(v));
        } else if (a == "--fps") {
            o.fps = std::stod(v);
        } else if (a == "--audio") {
            o.audio = v;
        } else if (a == "--channels") {
            o.channels = static_cast<uint32_t>(std::stoul(v));
        } else if (a == "--rate") {
            o.rate = static_cast<uint32_t>(std::stoul(v));
        } else if (a == "--broken") {
            o.broken = v;
        } else {
            usage("unknown option");
        }
    }
    if (o.out.empty()) {
        usage("no output");
    }
    if (o.width == 0 || o.height == 0 || o.width % 16 || o.height % 16) {
        usage("width and height must be non-zero multiples of 16");
    }
    if (o.frames == 0 || o.fps <= 0 || o.channels < 1 || o.channels > 2 || o.rate == 0) {
        usage("frames, fps, channels (1 or 2) and rate must be positive");
    }
    if (o.audio != "none" && o.audio != "pcm" && o.audio != "pcm8" && o.audio != "adpcm") {
        usage("unknown --audio");
    }
    return o;
}

} // namespace

int main(int argc, char** argv) {
    const Options o = parse(argc, argv);
    const std::string bytes = film(o);
    std::ofstream out(o.out, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) {
        std::fprintf(stderr, "mk4xm: cannot write %s\n", o.out.c_str());
        return 1;
    }
    return 0;
}
