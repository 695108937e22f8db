// The MP4 writer of the host port over FFmpeg's libraries: libx264 for the picture
// (BGRA converted to 4:2:0 by libswscale with the BT.601 limited-range matrix that the
// reader undoes), FFmpeg's AAC encoder for the sound (16-bit PCM converted to planar
// float by libswresample), the mp4 muxer of libavformat for the file.
#include "video/mp4_writer.h"

#include "foundation/text.h"
#include "video/libav_av.h"

#include <memory>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

namespace vk::native::video {

namespace {

constexpr AVRational kHundredNs = {1, 10000000};

// x264's constant rate factor for the 1-100 quality scale (see mp4_writer.h).
double crf_for_quality(uint32_t quality) {
    const double q = quality > 100 ? 100.0 : double(quality);
    return 12.0 + (100.0 - q) * 0.39;
}

} // namespace

struct Mp4Writer::State {
    AVFormatContext* format = nullptr;
    AVCodecContext* video = nullptr;
    AVCodecContext* audio = nullptr;
    AVStream* videoStream = nullptr;
    AVStream* audioStream = nullptr;
    SwsContext* scaler = nullptr;
    SwrContext* resampler = nullptr;
    AVAudioFifo* fifo = nullptr;
    AVFrame* picture = nullptr;
    AVFrame* sound = nullptr;
    AVPacket* packet = nullptr;
    bool headerWritten = false;
    int fileError = 0;        // the library's code of the first failed write to the file
    int64_t audioEncoded = 0; // sample frames handed to the AAC encoder

    ~State() {
        av_packet_free(&packet);
        av_frame_free(&picture);
        av_frame_free(&sound);
        if (fifo) {
            av_audio_fifo_free(fifo);
        }
        swr_free(&resampler);
        sws_freeContext(scaler);
        avcodec_free_context(&video);
        avcodec_free_context(&audio);
        if (format) {
            if (format->pb) {
                avio_closep(&format->pb);
            }
            avformat_free_context(format);
        }
    }

    // Keeps the first failure of writing the file itself: the output's own error, which
    // tells it from a refusal of the muxer.
    void noteFileError() {
        if (fileError == 0 && format && format->pb && format->pb->error < 0) {
            fileError = format->pb->error;
        }
    }

    // Every packet the encoder has ready, into the file.
    int drain(AVCodecContext* codec, AVStream* stream) {
        for (;;) {
            int r = avcodec_receive_packet(codec, packet);
            if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) {
                return 0;
            }
            if (r < 0) {
                return r;
            }
            if (packet->duration == 0 && codec == video) {
                packet->duration = 1; // one frame; the muxer needs it for the last one
            }
            av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
            packet->stream_index = stream->index;
            r = av_interleaved_write_frame(format, packet);
            if (r < 0) {
                noteFileError();
                return r;
            }
        }
    }

    int encodeSound(int frames) {
        sound->nb_samples = frames;
        int r = av_frame_make_writable(sound);
        if (r < 0) {
            return r;
        }
        if (av_audio_fifo_read(fifo, reinterpret_cast<void**>(sound->data), frames) != frames) {
            return AVERROR(EIO);
        }
        sound->pts = audioEncoded;
        audioEncoded += frames;
        r = avcodec_send_frame(audio, sound);
        return r < 0 ? r : drain(audio, audioStream);
    }
};

Mp4Writer::~Mp4Writer() {
    release();
}

void Mp4Writer::release() {
    delete state_;
    state_ = nullptr;
}

namespace {

// The library gives a system error as its negated number; its own errors are tags far
// below them.
std::error_code system_error_of(int code) {
    constexpr int kLargestErrno = 4095;
    if (code < 0 && code >= -kLargestErrno) {
        return std::error_code(-code, std::system_category());
    }
    return {};
}

// x264 for the settings: 4:2:0 pictures in the limited BT.601 range that the reader
// undoes, the frame rate as the time base, constant quality when a quality is given.
void configure_h264(AVCodecContext* v, const Mp4WriterSettings& settings, bool globalHeader) {
    v->width = int(settings.width);
    v->height = int(settings.height);
    v->pix_fmt = AV_PIX_FMT_YUV420P;
    v->time_base = {int(settings.fpsDen), int(settings.fpsNum)};
    v->framerate = {int(settings.fpsNum), int(settings.fpsDen)};
    v->sample_aspect_ratio = {1, 1};
    v->bit_rate = settings.bitrate;
    v->color_range = AVCOL_RANGE_MPEG;
    v->colorspace = AVCOL_SPC_SMPTE170M;
    if (globalHeader) {
        v->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    }
    if (settings.quality != 0) {
        av_opt_set_double(v->priv_data, "crf", crf_for_quality(settings.quality), 0);
    }
}

// The scaler from BGRA to the encoder's 4:2:0, the picture it fills and the packet both
// streams are drained through.
bool make_picture(Mp4Writer::State& s, std::string* error) {
    const AVCodecContext* v = s.video;
    s.scaler = sws_getContext(v->width, v->height, AV_PIX_FMT_BGRA, v->width, v->height,
                              AV_PIX_FMT_YUV420P, SWS_BILINEAR | SWS_ACCURATE_RND, nullptr, nullptr,
                              nullptr);
    s.picture = av_frame_alloc();
    s.packet = av_packet_alloc();
    if (!s.scaler || !s.picture || !s.packet) {
        return libav_fail(error, "entrada de video recusada pelo H.264", AVERROR(ENOMEM));
    }
    s.picture->format = v->pix_fmt;
    s.picture->width = v->width;
    s.picture->height = v->height;
    const int r = av_frame_get_buffer(s.picture, 0);
    return r < 0 ? libav_fail(error, "entrada de video recusada pelo H.264", r) : true;
}

// The H.264 stream with its encoder, and what feeds it.
bool set_up_video(Mp4Writer::State& s, const Mp4WriterSettings& settings, bool globalHeader,
                  std::string* error) {
    const AVCodec* h264 = avcodec_find_encoder_by_name("libx264");
    if (!h264) {
        return libav_fail(error, "codificador H.264 indisponivel");
    }
    s.video = avcodec_alloc_context3(h264);
    s.videoStream = avformat_new_stream(s.format, nullptr);
    if (!s.video || !s.videoStream) {
        return libav_fail(error, "codificador H.264 indisponivel", AVERROR(ENOMEM));
    }
    configure_h264(s.video, settings, globalHeader);
    const int r = avcodec_open2(s.video, h264, nullptr);
    if (r < 0) {
        return libav_fail(error, "entrada de video recusada pelo H.264", r);
    }
    avcodec_parameters_from_context(s.videoStream->codecpar, s.video);
    s.videoStream->time_base = s.video->time_base;
    s.videoStream->avg_frame_rate = s.video->framerate;
    return make_picture(s, error);
}

// FFmpeg's AAC encoder for the settings: planar float at the sample rate as its input.
void configure_aac(AVCodecContext* a, const Mp4WriterSettings& settings, bool globalHeader) {
    a->sample_fmt = AV_SAMPLE_FMT_FLTP;
    a->sample_rate = int(settings.sampleRate);
    av_channel_layout_default(&a->ch_layout, int(settings.channels));
    a->bit_rate = int64_t(settings.aacBytesPerSecond) * 8;
    a->time_base = {1, int(settings.sampleRate)};
    if (globalHeader) {
        a->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    }
}

// The resampler from interleaved 16-bit PCM to the encoder's planar float, the FIFO that
// cuts the sound into the encoder's frames, and the frame it fills.
bool make_sound_buffers(Mp4Writer::State& s, const Mp4WriterSettings& settings,
                        std::string* error) {
    AVCodecContext* a = s.audio;
    int r = swr_alloc_set_opts2(&s.resampler, &a->ch_layout, AV_SAMPLE_FMT_FLTP, a->sample_rate,
                                &a->ch_layout, AV_SAMPLE_FMT_S16, a->sample_rate, 0, nullptr);
    if (r < 0 || swr_init(s.resampler) < 0) {
        return libav_fail(error, "entrada PCM recusada pelo AAC", r);
    }
    s.fifo = av_audio_fifo_alloc(AV_SAMPLE_FMT_FLTP, int(settings.channels), a->frame_size);
    s.sound = av_frame_alloc();
    if (!s.fifo || !s.sound) {
        return libav_fail(error, "entrada PCM recusada pelo AAC", AVERROR(ENOMEM));
    }
    s.sound->format = AV_SAMPLE_FMT_FLTP;
    s.sound->sample_rate = a->sample_rate;
    av_channel_layout_copy(&s.sound->ch_layout, &a->ch_layout);
    s.sound->nb_samples = a->frame_size;
    r = av_frame_get_buffer(s.sound, 0);
    return r < 0 ? libav_fail(error, "entrada PCM recusada pelo AAC", r) : true;
}

// The AAC stream with its encoder, and what feeds it.
bool set_up_audio(Mp4Writer::State& s, const Mp4WriterSettings& settings, bool globalHeader,
                  std::string* error) {
    const AVCodec* aac = avcodec_find_encoder(AV_CODEC_ID_AAC);
    if (!aac) {
        return libav_fail(error, "codificador AAC indisponivel");
    }
    s.audio = avcodec_alloc_context3(aac);
    s.audioStream = avformat_new_stream(s.format, nullptr);
    if (!s.audio || !s.audioStream) {
        return libav_fail(error, "codificador AAC indisponivel", AVERROR(ENOMEM));
    }
    configure_aac(s.audio, settings, globalHeader);
    const int r = avcodec_open2(s.audio, aac, nullptr);
    if (r < 0) {
        return libav_fail(error, "entrada PCM recusada pelo AAC", r);
    }
    avcodec_parameters_from_context(s.audioStream->codecpar, s.audio);
    s.audioStream->time_base = s.audio->time_base;
    return make_sound_buffers(s, settings, error);
}

} // namespace

bool Mp4Writer::open(const std::filesystem::path& file, const Mp4WriterSettings& settings,
                     std::string* error) {
    // The library speaks through our messages; its own chatter stays out of the console.
    av_log_set_level(AV_LOG_ERROR);
    release();
    if (settings.width % 2 || settings.height % 2 || settings.width == 0 || settings.height == 0 ||
        settings.fpsNum == 0 || settings.fpsDen == 0) {
        return libav_fail(error, "formato de video invalido para H.264");
    }
    auto s = std::make_unique<State>();
    streams_ = Streams{settings};
    const std::string path = to_utf8(file);
    int r = avformat_alloc_output_context2(&s->format, nullptr, nullptr, path.c_str());
    if (r < 0 || !s->format) {
        return libav_fail(error, "nao foi possivel criar o MP4", r);
    }
    fileError_.clear();
    r = avio_open(&s->format->pb, path.c_str(), AVIO_FLAG_WRITE);
    if (r < 0) {
        fileError_ = system_error_of(r);
        return libav_fail(error, "nao foi possivel criar o MP4", r);
    }
    const bool globalHeader = s->format->oformat->flags & AVFMT_GLOBALHEADER;
    if (!set_up_video(*s, settings, globalHeader, error)) {
        return false;
    }
    streams_.video = uint32_t(s->videoStream->index);
    if (settings.audio) {
        if (!set_up_audio(*s, settings, globalHeader, error)) {
            return false;
        }
        streams_.audio = uint32_t(s->audioStream->index);
    }
    r = avformat_write_header(s->format, nullptr);
    if (r < 0) {
        s->noteFileError();
        fileError_ = system_error_of(s->fileError);
        return libav_fail(error, "nao foi possivel iniciar a gravacao do MP4", r);
    }
    s->headerWritten = true;
    state_ = s.release();
    return true;
}

// Durations follow from the next stamp in the container; only the last video frame
// needs one, and it is one frame long.
bool Mp4Writer::writeSample(uint32_t stream, const void* bytes, size_t count, uint64_t time,
                            uint64_t /*duration*/, std::string* error) {
    State& s = *state_;
    int r = 0;
    if (stream == streams_.video) {
        if ((r = av_frame_make_writable(s.picture)) < 0) {
            return libav_fail(error, "sem memoria para o quadro", r);
        }
        const uint8_t* src[1] = {static_cast<const uint8_t*>(bytes)};
        const int stride[1] = {int(streams_.settings.width * 4)};
        sws_scale(s.scaler, src, stride, 0, int(streams_.settings.height), s.picture->data,
                  s.picture->linesize);
        // The 100-ns stamp in the codec's 1/fps time base: exactly the frame number.
        s.picture->pts =
            av_rescale_q_rnd(int64_t(time), kHundredNs, s.video->time_base, AV_ROUND_NEAR_INF);
        r = avcodec_send_frame(s.video, s.picture);
        if (r >= 0) {
            r = s.drain(s.video, s.videoStream);
        }
        fileError_ = system_error_of(s.fileError);
        return r < 0 ? libav_fail(error, "erro ao codificar", r) : true;
    }
    // Audio: the stamps follow from the sample count, so the FIFO's order is the time.
    const int channels = int(streams_.settings.channels);
    const int frames = int(count / 2 / size_t(channels));
    if (frames == 0) {
        return true;
    }
    uint8_t** planes = nullptr;
    if (av_samples_alloc_array_and_samples(&planes, nullptr, channels, frames, AV_SAMPLE_FMT_FLTP,
                                           0) < 0) {
        return libav_fail(error, "sem memoria para o quadro");
    }
    const uint8_t* in[1] = {static_cast<const uint8_t*>(bytes)};
    const int converted = swr_convert(s.resampler, planes, frames, in, frames);
    if (converted > 0) {
        r = av_audio_fifo_write(s.fifo, reinterpret_cast<void**>(planes), converted);
    }
    av_freep(&planes[0]);
    av_freep(&planes);
    if (converted < 0 || r < 0) {
        return libav_fail(error, "erro ao codificar", converted < 0 ? converted : r);
    }
    while (av_audio_fifo_size(s.fifo) >= s.audio->frame_size) {
        if ((r = s.encodeSound(s.audio->frame_size)) < 0) {
            fileError_ = system_error_of(s.fileError);
            return libav_fail(error, "erro ao codificar", r);
        }
    }
    return true;
}

bool Mp4Writer::finish(std::string* error) {
    if (!state_) {
        return libav_fail(error, "gravador fechado");
    }
    State& s = *state_;
    int r = 0;
    if (s.audio) {
        const int left = av_audio_fifo_size(s.fifo);
        if (left > 0) {
            r = s.encodeSound(left);
        }
        if (r >= 0 && (r = avcodec_send_frame(s.audio, nullptr)) >= 0) {
            r = s.drain(s.audio, s.audioStream);
        }
    }
    if (r >= 0 && (r = avcodec_send_frame(s.video, nullptr)) >= 0) {
        r = s.drain(s.video, s.videoStream);
    }
    if (r >= 0) {
        r = av_write_trailer(s.format);
        if (r < 0) {
            s.noteFileError();
        }
    }
    if (r >= 0) {
        r = avio_closep(&s.format->pb);
        s.fileError = r < 0 && s.fileError == 0 ? r : s.fileError;
    }
    fileError_ = system_error_of(s.fileError);
    release();
    return r < 0 ? libav_fail(error, "erro ao finalizar o MP4", r) : true;
}

} // namespace vk::native::video
