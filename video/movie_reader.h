// Reading MP4 files back to verify them: video as 32-bit BGRA frames, audio as
// interleaved signed 16-bit PCM. The reader asks for NV12 pictures and converts them
// itself with nv12_to_bgra (media_math.h), so both platforms share the colour
// arithmetic; on Windows it falls back to RGB32 from Media Foundation's own video
// processing when the decoder refuses NV12.
//
// `MovieReader` is the Media Foundation source reader on Windows (movie_reader_mf.cpp)
// and FFmpeg's libavformat and libavcodec on the host port (movie_reader_av.cpp).
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace vk::native::video {

struct MovieInfo {
    uint32_t width = 0;
    uint32_t height = 0;
    double fps = 0;
    int64_t duration100ns = 0;
    bool hasAudio = false; // an audio stream delivers 16-bit PCM
    uint32_t sampleRate = 0;
    uint32_t channels = 0;
};

struct VideoFrame {
    std::vector<uint32_t> pixels; // 0xAARRGGBB, rows top to bottom, alpha 255
    uint32_t width = 0;
    uint32_t height = 0;
    int64_t pts100ns = 0;
    int64_t duration100ns = 0;
};

class IMovieDecoder {
  public:
    virtual ~IMovieDecoder() = default;
    virtual bool open(const std::filesystem::path& file, std::string* error) = 0;
    virtual const MovieInfo& info() const = 0;
    // False at the end of the stream (no message) or on failure (with one).
    virtual bool readFrame(VideoFrame& frame, std::string* error) = 0;
    // Replaces `samples` with the next block; false without audio or at its end.
    virtual bool readAudio(std::vector<int16_t>& samples, int64_t* pts100ns,
                           std::string* error) = 0;
    virtual void close() = 0;
};

class MovieReader final : public IMovieDecoder {
  public:
    MovieReader() = default;
    MovieReader(const MovieReader&) = delete;
    MovieReader& operator=(const MovieReader&) = delete;
    ~MovieReader() override;

    bool open(const std::filesystem::path& file, std::string* error) override;
    const MovieInfo& info() const override { return info_; }
    bool readFrame(VideoFrame& frame, std::string* error) override;
    bool readAudio(std::vector<int16_t>& samples, int64_t* pts100ns, std::string* error) override;
    void close() override;

    struct State;

  private:
    State* state_ = nullptr;
    MovieInfo info_;
};

} // namespace vk::native::video
