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

} // namespace vk::native::video
