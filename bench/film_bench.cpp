// The film conversion against a plain FFmpeg conversion of the same film, in one run:
// convert_4xm alone and convert_4xm + verify_mp4 against
// `ffmpeg -i film.4xm -c:v libx264 -c:a aac out.mp4`. Goals: conversion within 1.3x of
// plain FFmpeg, with verification within 2.5x.
// Usage: film_bench [scratch folder]
#include "foundation/text.h"
#include "video/film_convert.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

double seconds_since(Clock::time_point t0) {
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

} // namespace

int main(int argc, char** argv) {
    const fs::path dir =
        (argc > 1 ? fs::path(argv[1]) : fs::temp_directory_path()) / "vk-film-bench";
    fs::create_directories(dir);
    const fs::path film = dir / "film.4xm";
    // A game-sized film: 640x480 at 15 fps for 20 s, 4X ADPCM stereo at 22050 Hz.
    const std::string make = std::string(VK_MK4XM) + " '" + film.string() +
                             "' --size 640x480 --frames 300 --fps 15 --audio adpcm --channels 2 "
                             "--rate 22050";
    if (std::system(make.c_str()) != 0) {
        std::fprintf(stderr, "mk4xm failed\n");
        return 1;
    }

    // FFmpeg's start-up and the page cache warm up once before anything is timed.
    const std::string plain = "ffmpeg -y -v error -nostdin -i '" + film.string() +
                              "' -c:v libx264 -c:a aac '" + (dir / "plain.mp4").string() + "'";
    if (std::system(plain.c_str()) != 0) {
        std::fprintf(stderr, "ffmpeg failed\n");
        return 1;
    }
    auto t0 = Clock::now();
    std::system(plain.c_str());
    const double plainSeconds = seconds_since(t0);

    vk::builder::video::ConvertOptions options;
    vk::builder::video::SourceInfo info;
    vk::builder::video::VerifyStats stats;
    std::string error;
    t0 = Clock::now();
    if (!vk::builder::video::convert_4xm(film, dir / "ours.mp4", options, info, &error)) {
        std::fprintf(stderr, "convert_4xm: %s\n", error.c_str());
        return 1;
    }
    const double convertSeconds = seconds_since(t0);
    t0 = Clock::now();
    if (!vk::builder::video::verify_mp4(film, dir / "ours.mp4", options, stats, &error)) {
        std::fprintf(stderr, "verify_mp4: %s\n", error.c_str());
        return 1;
    }
    const double verifySeconds = seconds_since(t0);
    fs::remove_all(dir);

    const double convertRatio = convertSeconds / plainSeconds;
    const double totalRatio = (convertSeconds + verifySeconds) / plainSeconds;
    std::printf("film: %u frames %ux%u, PSNR med %.2f min %.2f dB, audio SNR %.1f dB\n",
                info.frames, info.width, info.height, stats.psnrMean, stats.psnrMin,
                stats.audioSnr);
    std::printf("plain ffmpeg:             %.2f s\n", plainSeconds);
    std::printf("convert_4xm:              %.2f s  (%.2fx, goal <= 1.30x) %s\n", convertSeconds,
                convertRatio, convertRatio <= 1.3 ? "ok" : "ABOVE GOAL");
    std::printf("convert_4xm + verify_mp4: %.2f s  (%.2fx, goal <= 2.50x) %s\n",
                convertSeconds + verifySeconds, totalRatio,
                totalRatio <= 2.5 ? "ok" : "ABOVE GOAL");
    return 0;
}
