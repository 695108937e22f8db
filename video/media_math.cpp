/*
 * Timing and pixel helpers for the video reader and writer. Sample times are in 100-ns units and
 * are computed from absolute positions, so rounding never accumulates. NV12 buffers are first
 * located with nv12_planes, then copied tightly packed by extract_nv12, then turned into opaque
 * BGRA by nv12_to_bgra; RGB32 buffers go through rgb32_fits and copy_rgb32.
 */
#include "video/media_math.h"

#include <algorithm>
#include <cstring>

namespace vk::native::video {

namespace {
constexpr uint64_t kSecond = 10000000; // 100-ns units per second

int clamp_byte(int value) {
    return std::clamp(value, 0, 255);
}
} // namespace

SampleTime video_frame_time(uint64_t n, uint32_t fpsNum, uint32_t fpsDen) {
    // Both ends come from the frame index, so durations alternate instead of drifting. At 15/1
    // fps, frame 0 runs 0 to 666666 and frame 1 runs 666666 to 1333333, which is 666667 long.
    const uint64_t time = uint64_t(fpsDen) * n * kSecond / fpsNum;
    const uint64_t next = uint64_t(fpsDen) * (n + 1) * kSecond / fpsNum;
    return {time, next - time};
}

SampleTime audio_block_time(uint64_t& framesWritten, uint64_t count, uint32_t channels,
                            uint32_t sampleRate) {
    // `count` is interleaved samples, so it is divided by channels; a channel count of 0 is
    // treated as 1. Example: 2048 stereo samples at 48000 Hz are 1024 frames, starting at 0 and
    // lasting 213333.
    const uint64_t time = framesWritten * kSecond / sampleRate;
    framesWritten += count / std::max<uint32_t>(channels, 1);
    return {time, framesWritten * kSecond / sampleRate - time};
}

uint32_t yuv_to_bgra(int y, int u, int v) {
    // Right shifts of negative values are arithmetic in C++20.
    const int luma = ((y - 16) * 76309) >> 16;
    const int r = clamp_byte(luma + (((v - 128) * 104597) >> 16));
    const int g = clamp_byte(luma - (((u - 128) * 25674 + (v - 128) * 53278) >> 16));
    const int b = clamp_byte(luma + (((u - 128) * 132201) >> 16));
    return 0xFF000000u | uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b);
}

void nv12_to_bgra(const uint8_t* nv12, uint32_t width, uint32_t height,
                  std::vector<uint32_t>& pixels) {
    // Expects tightly packed input: a luma plane of width*height bytes, then one interleaved UV
    // row of width bytes for every two luma rows.
    pixels.resize(size_t(width) * height);
    const uint8_t* chroma = nv12 + size_t(width) * height;
    const uint32_t chromaRows = height / 2;
    for (uint32_t i = 0; i < height; ++i) {
        const uint8_t* luma = nv12 + size_t(i) * width;
        // For odd heights the last luma row reuses the last chroma row: at height 5 there are 2
        // chroma rows, and row 4 reads row 1.
        const uint32_t row = std::min(i / 2, chromaRows > 0 ? chromaRows - 1 : 0);
        const uint8_t* uv = chroma + size_t(row) * width;
        uint32_t* out = pixels.data() + size_t(i) * width;
        for (uint32_t j = 0; j < width; ++j) {
            // Each even/odd column pair shares one U,V pair. On an odd width the last column has
            // no V byte, so it is given grey.
            const uint32_t c = j & ~1u;
            // A one-row picture has no chroma row at all: grey.
            const int u = chromaRows > 0 && c + 1 < width ? uv[c] : 128;
            const int v = chromaRows > 0 && c + 1 < width ? uv[c + 1] : 128;
            out[j] = yuv_to_bgra(luma[j], u, v);
        }
    }
}

bool nv12_planes(uint64_t length, int64_t stride, uint32_t width, uint32_t height,
                 Nv12Planes& planes) {
    // A stride below 1 means rows are exactly `width` bytes.
    const uint64_t p = stride >= 1 ? uint64_t(stride) : width;
    if (p < width || p == 0) {
        return false;
    }
    // Where the chroma plane starts, in rows. A buffer at least 1.5 frames long is taken as
    // two-thirds luma, which finds luma padded with extra rows: at 320x240 with 256 padded rows
    // (122880 bytes), chroma starts at row 256. A shorter buffer puts chroma right after `height`
    // rows.
    const uint64_t d = length < uint64_t(height) * p * 3 / 2 ? height : (2 * length / 3) / p;
    if (length < p * (d + height / 2)) {
        return false;
    }
    planes = {p, d};
    return true;
}

void extract_nv12(const uint8_t* buffer, const Nv12Planes& planes, uint32_t width, uint32_t height,
                  std::vector<uint8_t>& nv12) {
    nv12.resize(size_t(width) * height + size_t(width) * (height / 2));
    for (uint32_t i = 0; i < height; ++i) {
        // Each row copies only `width` bytes, dropping the pitch padding that nv12_to_bgra does
        // not expect.
        std::memcpy(&nv12[size_t(i) * width], buffer + planes.pitch * i, width);
    }
    for (uint32_t i = 0; i < height / 2; ++i) {
        std::memcpy(&nv12[size_t(width) * height + size_t(i) * width],
                    buffer + planes.pitch * (planes.chromaRow + i), width);
    }
}

bool rgb32_fits(uint64_t length, int64_t stride, uint32_t width, uint32_t height) {
    // A stride of 0 means rows of width*4 bytes. A negative stride means a bottom-up picture, so
    // only its size is checked.
    const int64_t s = stride != 0 ? stride : int64_t(width) * 4;
    const uint64_t a = s < 0 ? uint64_t(0) - uint64_t(s) : uint64_t(s);
    return a >= uint64_t(width) * 4 && length >= uint64_t(height) * a;
}

void copy_rgb32(const uint8_t* buffer, int64_t stride, uint32_t width, uint32_t height,
                std::vector<uint32_t>& pixels) {
    const int64_t s = stride != 0 ? stride : int64_t(width) * 4;
    const uint64_t a = s < 0 ? uint64_t(0) - uint64_t(s) : uint64_t(s);
    pixels.resize(size_t(width) * height);
    for (uint32_t i = 0; i < height; ++i) {
        // For a bottom-up picture the first output row is the last row in memory.
        const uint64_t row = s > 0 ? i : height - 1 - i;
        std::memcpy(&pixels[size_t(i) * width], buffer + a * row, size_t(width) * 4);
    }
    for (uint32_t& p : pixels) {
        // Alpha is forced to opaque, whatever the source stored in that byte.
        p |= 0xFF000000u;
    }
}

} // namespace vk::native::video
