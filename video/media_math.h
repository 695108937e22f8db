// The arithmetic that the MP4 writer and reader share on every platform: the time
// stamps of video frames and audio blocks in 100-ns units, and the conversion of an
// NV12 picture (a luma plane followed by interleaved U/V rows at half resolution) to
// 32-bit BGRA pixels with the ITU-R BT.601 limited-range integer formulas.
#pragma once

#include <cstdint>
#include <vector>

namespace vk::native::video {

struct SampleTime {
    uint64_t time = 0;     // 100-ns units
    uint64_t duration = 0; // 100-ns units
};

// Frame n (from 0) at fpsNum/fpsDen frames per second. Each time is computed from the
// frame number, so the times never drift.
SampleTime video_frame_time(uint64_t n, uint32_t fpsNum, uint32_t fpsDen);

// A block of `count` interleaved int16 samples after `framesWritten` sample frames;
// advances `framesWritten` by count / channels (rounded down).
SampleTime audio_block_time(uint64_t& framesWritten, uint64_t count, uint32_t channels,
                            uint32_t sampleRate);

// One pixel: 0xFF000000 | R << 16 | G << 8 | B.
uint32_t yuv_to_bgra(int y, int u, int v);

// The whole picture: `nv12` holds width x height luma bytes followed by height / 2 rows
// of width interleaved chroma bytes. `pixels` is resized, not reallocated, per frame.
// An odd last row reuses the chroma row above it.
void nv12_to_bgra(const uint8_t* nv12, uint32_t width, uint32_t height,
                  std::vector<uint32_t>& pixels);

// Where the planes of a decoded NV12 buffer lie: each row `pitch` bytes apart, the chroma
// rows from row `chromaRow` on (a decoder may pad the luma plane below the picture).
struct Nv12Planes {
    uint64_t pitch = 0;
    uint64_t chromaRow = 0;
};

// The planes of a `length`-byte NV12 buffer of a width x height picture whose default
// stride is `stride` (below 1: the width). False when the buffer cannot hold them, or
// when the stride is shorter than a row, which would make every row copy read past it.
bool nv12_planes(uint64_t length, int64_t stride, uint32_t width, uint32_t height,
                 Nv12Planes& planes);

// Copies the planes into the compact layout nv12_to_bgra reads (resized, not
// reallocated, per frame).
void extract_nv12(const uint8_t* buffer, const Nv12Planes& planes, uint32_t width, uint32_t height,
                  std::vector<uint8_t>& nv12);

// Whether a `length`-byte RGB32 buffer holds height rows of `stride` bytes (0: width x 4;
// negative: rows stored bottom up), each at least width x 4 bytes.
bool rgb32_fits(uint64_t length, int64_t stride, uint32_t width, uint32_t height);

// The rows of an RGB32 buffer that rgb32_fits accepted, top to bottom, alpha set to 255.
void copy_rgb32(const uint8_t* buffer, int64_t stride, uint32_t width, uint32_t height,
                std::vector<uint32_t>& pixels);

} // namespace vk::native::video
