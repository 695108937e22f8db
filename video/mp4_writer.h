// MP4 files with one H.264 video stream and, optionally, one AAC audio stream, fed with
// 32-bit BGRA frames and interleaved 16-bit PCM. Every sample is stamped from the frame
// rate or the sample rate (video_frame_time, audio_block_time), so the file's timing
// follows the counts exactly.
//
// Windows: the Media Foundation sink writer with the software H.264 and AAC encoders of
// Windows (mp4_writer_mf.cpp). Host port: FFmpeg's libraries (mp4_writer_av.cpp) with
// libx264 and FFmpeg's own AAC encoder. The settings mean the same on both:
// - `quality` 1-100 asks for constant quality; on the host port it becomes x264's
//   constant rate factor crf = 12 + (100 - quality) * 0.39, so 100 gives crf 12 (visually
//   lossless, not mathematically) and 1 gives about crf 50.6. 0 selects unconstrained
//   variable bit rate around `bitrate` (x264's average-bit-rate mode without a VBV
//   buffer).
// - `bitrate` is also the average bit rate the video stream declares.
// - `aacBytesPerSecond` x 8 is the AAC bit rate.
// A missing encoder gives "codificador H.264 indisponivel" or "codificador AAC
// indisponivel", which the film step treats as a missing outside component.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <system_error>

namespace vk::native::video {

struct Mp4WriterSettings {
    uint32_t width = 320; // both even
    uint32_t height = 240;
    uint32_t fpsNum = 30; // both non-zero
    uint32_t fpsDen = 1;
    uint32_t bitrate = 4000000;
    uint32_t quality = 0;
    bool audio = true;
    uint32_t sampleRate = 44100;
    uint32_t channels = 2;
    uint32_t aacBytesPerSecond = 24000;
};

class Mp4Writer {
  public:
    Mp4Writer() = default;
    Mp4Writer(const Mp4Writer&) = delete;
    Mp4Writer& operator=(const Mp4Writer&) = delete;
    // Releases the state without finalizing: an unfinished file stays incomplete.
    ~Mp4Writer();

    // The name must end in ".mp4". An open writer is released first.
    bool open(const std::filesystem::path& file, const Mp4WriterSettings& settings,
              std::string* error);
    // Exactly width x height pixels 0xAARRGGBB, rows top to bottom.
    bool writeVideo(const uint32_t* pixels, size_t count, std::string* error);
    // Interleaved samples of all channels, any number of them.
    bool writeAudio(const int16_t* samples, size_t count, std::string* error);
    // Finalizes the file and closes the writer in every case.
    bool finish(std::string* error);
    // The system's error when a call failed because the file itself could not be created
    // or written (a full disk, an access refused); empty for every other failure.
    const std::error_code& fileError() const { return fileError_; }

    struct State;

  private:
    void release();
    // The common path of both writes; `stream` is the index open() gave the stream.
    bool writeSample(uint32_t stream, const void* bytes, size_t count, uint64_t time,
                     uint64_t duration, std::string* error);

    // What the writes of both platforms share (mp4_writer.cpp): the format, the stream
    // numbers open() was given, and the samples written so far, whose counts stamp the
    // next ones.
    struct Streams {
        Mp4WriterSettings settings;
        uint32_t video = 0;
        uint32_t audio = 0;
        uint64_t videoFrames = 0;
        uint64_t audioFrames = 0;
    };

    State* state_ = nullptr;
    Streams streams_;
    std::error_code fileError_;
};

} // namespace vk::native::video
