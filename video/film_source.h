// Everything that touches a source film and the outside programs that decode it: the
// check of the film's own header, the ffprobe run that learns its streams, the FFmpeg
// command lines, and the readers of FFmpeg's decoded output.
//
// A 4X Movie starts with "RIFF", a 32-bit size and "4XMV" (all integers unsigned 32-bit
// little-endian). Somewhere in its first 64 KiB stands the video track chunk:
//
//   tag + 0   "vtrk"
//   tag + 4   chunk size (at least 44; tag + 8 + size must lie within the bytes read)
//   tag + 24  frame count
//   tag + 36  width            tag + 44  display width (0 = the width)
//   tag + 40  height           tag + 48  display height (0 = the height)
//
// The system does not decode the films itself: ffprobe reports the streams and FFmpeg
// writes the first video stream as raw BGRA frames and the first audio stream as
// interleaved signed 16-bit little-endian samples to a pipe.
#pragma once

#include "video/ffmpeg_child.h"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace vk::builder::video {

struct ConvertOptions {
    std::filesystem::path ffmpeg = "ffmpeg"; // a bare name is found on the search path
    uint32_t quality = 100;                  // H.264 quality 1-100; 0 selects bit-rate mode
    uint32_t aacBytesPerSecond = 24000;      // 192 kbit/s
    uint32_t audioRate = 48000;              // FFmpeg resamples to it; the MP4 carries it
    const std::atomic<bool>* cancel = nullptr;
};

struct VtrkInfo {
    uint32_t frames = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t displayWidth = 0;
    uint32_t displayHeight = 0;
};

struct SourceInfo {
    uint32_t width = 0; // as ffprobe reports the video stream
    uint32_t height = 0;
    uint32_t fpsNum = 0;
    uint32_t fpsDen = 1;
    uint32_t sampleRate = 0; // first audio stream; 0 = no audio
    uint32_t channels = 0;
    VtrkInfo vtrk;
    uint32_t frames = 0; // decoded and encoded
    int64_t videoEnd100ns = 0;
    uint32_t audioSamples = 0; // sample frames per channel
    int64_t audioEnd100ns = 0;
};

bool read_vtrk(const std::filesystem::path& film, VtrkInfo& out, std::string* error);

// The checks of read_vtrk on bytes already read; `name` goes into the messages.
bool parse_vtrk(const std::string& bytes, const std::string& name, VtrkInfo& out,
                std::string* error);

bool probe_4xm(const std::filesystem::path& film, const ConvertOptions& options, SourceInfo& info,
               std::string* error);

// ffprobe's "key=value" lines into the probe members of `info`. Numbers that do not parse
// throw as std::stoul does.
void parse_probe_lines(const std::vector<std::string>& lines, SourceInfo& info);

// What a film can sensibly declare. A damaged header can name a rate, a size or a count
// that would make FFmpeg produce output far beyond anything the film holds (1 Hz sound
// resampled to 48 kHz grows 48000-fold), so such fields fail the film before any
// decoding. A 4X frame takes at least one 8-byte chunk header in the file.
inline constexpr uint32_t kMaxFilmSide = 4096;
inline constexpr double kMinFilmFps = 1.0;
inline constexpr double kMaxFilmFps = 240.0;
inline constexpr uint32_t kMinFilmFrameBytes = 8;
inline constexpr uint32_t kMinAudioRate = 4000;
inline constexpr uint32_t kMaxAudioRate = 192000;
inline constexpr uint32_t kMaxAudioChannels = 8;
// Sound a film may run on past its last picture before the rest is dropped.
inline constexpr uint32_t kAudioMarginSeconds = 2;

// The probed and declared fields of a film of `fileBytes` bytes against those bounds;
// false with `name` + ": " + the field and its value when one makes no sense.
bool check_stream_fields(const SourceInfo& info, uint64_t fileBytes, const std::string& name,
                         std::string* error);

// The most interleaved samples a film's sound can give at `audioRate`: its declared
// length (vtrk frames / fps) plus the margin, times the rate and the channels.
uint64_t audio_sample_bound(const SourceInfo& info, uint32_t audioRate);

// ffprobe beside the given FFmpeg, with FFmpeg's extension.
std::filesystem::path ffprobe_path_for(const std::filesystem::path& ffmpeg);

std::wstring ffmpeg_video_command(const std::filesystem::path& ffmpeg,
                                  const std::filesystem::path& film, const SourceInfo& info);
std::wstring ffmpeg_audio_command(const ConvertOptions& options, const std::filesystem::path& film,
                                  const SourceInfo& info);

// The output of one FFmpeg run as interleaved 16-bit samples, at most `maxSamples` of
// them: past that FFmpeg is ended and the rest is never read.
bool decode_audio(const std::wstring& commandLine, std::vector<int16_t>& samples,
                  std::string* error, const std::atomic<bool>* cancel,
                  uint64_t maxSamples = UINT64_MAX);
// The same for an FFmpeg already started: its output up to the end (or the bound), then
// `finish`.
bool collect_audio(ChildProcess& child, std::vector<int16_t>& samples, std::string* error,
                   uint64_t maxSamples = UINT64_MAX);

// Exactly `bytes` bytes of the child's output into `frame`; false when the stream ended
// first (a partly filled frame is dropped).
bool read_frame(ChildProcess& child, void* frame, size_t bytes);
// Waits for a decoding FFmpeg to end: "cancelado" when its watchdog killed it, its error
// text after "o FFmpeg falhou ao decodificar o <what>: " when it failed.
bool finish_decoder(ChildProcess& child, const std::string& what, std::string* error);

bool set_error(std::string* error, const std::string& message);

} // namespace vk::builder::video
