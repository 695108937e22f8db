// The checks and time stamps that the MP4 writers of both platforms share; the
// encoding itself is each platform's writeSample (mp4_writer_av.cpp, mp4_writer_mf.cpp).
#include "video/mp4_writer.h"

#include "video/media_math.h"

namespace vk::native::video {

namespace {

bool fail(std::string* error, const char* text) {
    if (error) {
        *error = text;
    }
    return false;
}

} // namespace

bool Mp4Writer::writeVideo(const uint32_t* pixels, size_t count, std::string* error) {
    if (!state_) {
        return fail(error, "gravador fechado");
    }
    const Mp4WriterSettings& s = streams_.settings;
    if (count != size_t(s.width) * s.height) {
        return fail(error, "quadro com tamanho diferente do formato");
    }
    const SampleTime t = video_frame_time(streams_.videoFrames++, s.fpsNum, s.fpsDen);
    return writeSample(streams_.video, pixels, count * 4, t.time, t.duration, error);
}

bool Mp4Writer::writeAudio(const int16_t* samples, size_t count, std::string* error) {
    if (!state_ || !streams_.settings.audio) {
        return fail(error, "gravador sem audio");
    }
    const Mp4WriterSettings& s = streams_.settings;
    const SampleTime t = audio_block_time(streams_.audioFrames, count, s.channels, s.sampleRate);
    return writeSample(streams_.audio, samples, count * 2, t.time, t.duration, error);
}

} // namespace vk::native::video
