// Fixtures of the film tests: films made by the host tool mk4xm, a minimal 4X Movie
// header, the FFmpeg stand-in for the child-process tests and ffprobe's view of a file.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace vk::test {

// Why the real films cannot be made and converted here; empty when they can.
std::string film_tools_missing();

// Writes a film with mk4xm; `args` are its options ("--frames 10 --audio adpcm").
void make_film(const std::filesystem::path& film, const std::string& args);

// RIFF/4XMV with one vtrk chunk (size 68) after `padding` bytes of filler.
std::string minimal_4xm(uint32_t frames, uint32_t width, uint32_t height, size_t padding = 0);

// The command line of the FFmpeg stand-in (see fake_ffmpeg.cpp).
std::wstring fake_ffmpeg_command(long outBytes, long errBytes, long sleepMs, int exitCode);

// ffprobe's "key=value" lines for the file's streams (codec_name, codec_type, width,
// height, r_frame_rate, nb_read_frames, sample_rate, channels).
std::vector<std::string> ffprobe_streams(const std::filesystem::path& file);

} // namespace vk::test

namespace vk::test {

// Sets PATH for this process and returns its previous value.
std::string replace_path_variable(const std::string& value);

} // namespace vk::test

namespace vk::test {

// Sets the flag shortly after the file appears (the conversion is then past its probe and
// audio decoding and inside its frame loop); gives up after 60 s.
void cancel_when_created(std::filesystem::path file, std::atomic<bool>& cancel);

} // namespace vk::test
