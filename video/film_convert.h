// The work on one film: convert_4xm checks the film's own declaration against ffprobe,
// decodes audio and video with FFmpeg and encodes an MP4, feeding the audio in step with
// the frames; verify_mp4 reads the MP4 back, decodes the source a second time and
// measures how close the two are (frame counts, picture PSNR per frame, audio delay and
// signal-to-noise ratio). No PSNR, delay or SNR figure fails a film; only the frame
// counts are enforced, by the film step.
#pragma once

#include "video/film_source.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace vk::builder::video {

struct VerifyStats {
    uint32_t sourceFrames = 0;     // frames of the second decode of the source
    uint32_t mp4Frames = 0;        // frames read from the MP4
    double psnrMin = 0;            // dB; 1e9 once the comparison begins
    double psnrMean = 0;           // sum of the frame PSNRs / sourceFrames
    double audioSnr = 0;           // dB
    int32_t audioDelaySamples = 0; // MP4 audio behind the source, 0 to 4096 sample frames
};

// `writeError`, when given, receives the system's error when the MP4 itself could not be
// written (a full disk, an access refused), and stays empty for every other failure.
bool convert_4xm(const std::filesystem::path& film, const std::filesystem::path& output,
                 const ConvertOptions& options, SourceInfo& info, std::string* error,
                 std::error_code* writeError = nullptr);

bool verify_mp4(const std::filesystem::path& film, const std::filesystem::path& mp4,
                const ConvertOptions& options, VerifyStats& stats, std::string* error);

// Interleaved samples handed to the writer once `frames` frames are written:
// ch x min(floor(fpsDen x frames x audioRate / fpsNum), floor(total / ch)).
uint64_t audio_target(uint64_t frames, uint32_t fpsNum, uint32_t fpsDen, uint32_t audioRate,
                      uint64_t total, uint32_t ch);

// PSNR of two BGRA pictures over the B, G and R bytes; 99 when they are equal.
double frame_psnr(const uint32_t* a, const uint32_t* b, size_t pixels);

// The lag (0 to 4096 sample frames) at which the MP4's channel 0 best matches the
// source's, over at most two seconds from the source's onset.
int32_t audio_delay(const std::vector<int16_t>& source, const std::vector<int16_t>& mp4,
                    uint32_t ch, uint32_t audioRate);

// Signal-to-noise ratio of the MP4 audio against the source at that delay; 99 without
// noise.
double audio_snr(const std::vector<int16_t>& source, const std::vector<int16_t>& mp4, uint32_t ch,
                 int32_t delay);

} // namespace vk::builder::video
