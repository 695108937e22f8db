// The MP4 reader of the host port over FFmpeg's libraries. Pictures are decoded,
// converted to NV12 by libswscale and from there to BGRA by the shared nv12_to_bgra;
// sound is decoded and converted to interleaved 16-bit PCM at its own rate by
// libswresample. Packets of one stream read while looking for the other wait in a queue.
#include "video/movie_reader.h"

#include "foundation/text.h"
#include "video/libav_av.h"
#include "video/media_math.h"

#include <deque>
#include <memory>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

namespace vk::native::video {

namespace {

// One stream of the file. `index` is -1 when the stream is absent or its decoder could not be
// opened. `queue` holds packets of this stream that were read from the file while the other track
// was being served. The destructor frees any packets still waiting, then the decoder context.
struct Track {
    int index = -1;
    AVCodecContext* codec = nullptr;
    std::deque<AVPacket*> queue;
    bool flushed = false; // the decoder was told the stream ended

    ~Track() {
        for (AVPacket* p : queue) {
            av_packet_free(&p);
        }
        avcodec_free_context(&codec);
    }
};

} // namespace

// Everything one open file needs. A single AVFrame is shared by video and audio decoding, so each
// read unrefs it before returning and the next decode starts on a clean frame. `atEnd` is set once
// av_read_frame yields nothing more; after that, only packets already queued remain.
struct MovieReader::State {
    AVFormatContext* format = nullptr;
    Track video;
    Track audio;
    SwsContext* scaler = nullptr;
    SwrContext* resampler = nullptr;
    AVFrame* frame = nullptr;
    bool atEnd = false;
    std::vector<uint8_t> nv12;

    // The frame and the converters are freed here, before the demuxer is closed. The two Track
    // members are destroyed after this body runs, which frees their decoders and queued packets.
    ~State() {
        av_frame_free(&frame);
        swr_free(&resampler);
        sws_freeContext(scaler);
        if (format) {
            avformat_close_input(&format);
        }
    }

    // Opens the decoder of the best stream of that type; false when there is none.
    bool openTrack(Track& t, AVMediaType type) {
        const AVCodec* decoder = nullptr;
        // av_find_best_stream also fills `decoder`; a negative index means the file has no stream
        // of that type.
        t.index = av_find_best_stream(format, type, -1, -1, &decoder, 0);
        if (t.index < 0 || !decoder) {
            t.index = -1;
            return false;
        }
        // On any failure the index goes back to -1, so nextPacket frees this stream's packets
        // instead of queueing them. A context that was already allocated stays in t.codec for the
        // Track destructor to free.
        t.codec = avcodec_alloc_context3(decoder);
        if (!t.codec ||
            avcodec_parameters_to_context(t.codec, format->streams[t.index]->codecpar) < 0 ||
            avcodec_open2(t.codec, decoder, nullptr) < 0) {
            t.index = -1;
            return false;
        }
        // Setting pkt_timebase lets the decoder read packet stamps in stream units, so
        // best_effort_timestamp comes out in the same units that to100ns rescales.
        t.codec->pkt_timebase = format->streams[t.index]->time_base;
        return true;
    }

    // The next packet of the track: from its queue, else from the file (queueing the
    // other track's packets). Null at the end of the file.
    AVPacket* nextPacket(Track& t) {
        // Queued packets go first, which keeps them in file order.
        if (!t.queue.empty()) {
            AVPacket* p = t.queue.front();
            t.queue.pop_front();
            return p;
        }
        // Any av_read_frame failure, whether the true end or an error, ends all further reading of
        // the file for both tracks.
        while (!atEnd) {
            AVPacket* p = av_packet_alloc();
            if (!p || av_read_frame(format, p) < 0) {
                av_packet_free(&p);
                atEnd = true;
                break;
            }
            if (p->stream_index == t.index) {
                return p;
            }
            // A packet for the other track is kept for that track's next read. If the caller only
            // ever reads video, audio packets collect here until close. Packets of any other
            // stream are freed.
            Track& other = &t == &video ? audio : video;
            if (p->stream_index == other.index) {
                other.queue.push_back(p);
            } else {
                av_packet_free(&p);
            }
        }
        return nullptr;
    }

    // The next decoded frame of the track into `frame`: 1, 0 at the end, < 0 on error.
    int decode(Track& t) {
        // Receive first, feed second: while avcodec_receive_frame answers EAGAIN, one packet is
        // sent and the receive is tried again. When the file runs out, a single null packet is
        // sent so the decoder releases the frames it still holds. Its later AVERROR_EOF then
        // becomes 0.
        for (;;) {
            const int r = avcodec_receive_frame(t.codec, frame);
            if (r >= 0) {
                return 1;
            }
            if (r == AVERROR_EOF) {
                return 0;
            }
            if (r != AVERROR(EAGAIN)) {
                return r;
            }
            AVPacket* p = nextPacket(t);
            if (!p) {
                // `flushed` ensures the end-of-stream packet is sent only once; with no packets
                // left after it, decoding reports the end.
                if (t.flushed) {
                    return 0;
                }
                t.flushed = true;
                avcodec_send_packet(t.codec, nullptr);
                continue;
            }
            const int sent = avcodec_send_packet(t.codec, p);
            av_packet_free(&p);
            // Send errors other than EAGAIN end the read, returning the library's code.
            if (sent < 0 && sent != AVERROR(EAGAIN)) {
                return sent;
            }
        }
    }

    // A missing stamp becomes 0. Otherwise the value is rescaled from the stream's time base to
    // 100 ns with rounding to nearest. Example: time base 1/90000 and pts 3000 give 3000 x 10^7 /
    // 90000 = 333333.3, which rounds to 333333.
    int64_t to100ns(const Track& t, int64_t pts) const {
        if (pts == AV_NOPTS_VALUE) {
            return 0;
        }
        return av_rescale_q(pts, format->streams[t.index]->time_base, {1, 10000000});
    }
};

MovieReader::~MovieReader() {
    close();
}

void MovieReader::close() {
    delete state_;
    state_ = nullptr;
    info_ = MovieInfo{};
}

bool MovieReader::open(const std::filesystem::path& file, std::string* error) {
    av_log_set_level(AV_LOG_ERROR);
    // A reader that is already open releases its previous file before opening another.
    close();
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) {
        return libav_fail(error, "filme nao encontrado: " + to_utf8(file));
    }
    auto s = std::make_unique<State>();
    const std::string name = to_utf8(file.filename());
    // `r` keeps the code of whichever of the two calls failed, so the message reports it.
    int r = avformat_open_input(&s->format, to_utf8(file).c_str(), nullptr, nullptr);
    if (r < 0 || (r = avformat_find_stream_info(s->format, nullptr)) < 0) {
        return libav_fail(error, "arquivo de filme invalido ou sem decodificador: " + name, r);
    }
    // Video is required; audio is optional and may fail without failing the open.
    if (!s->openTrack(s->video, AVMEDIA_TYPE_VIDEO)) {
        return libav_fail(error, "o filme nao tem video decodificavel");
    }
    const AVStream* vs = s->format->streams[s->video.index];
    MovieInfo info;
    info.width = uint32_t(s->video.codec->width);
    info.height = uint32_t(s->video.codec->height);
    // An avg_frame_rate with a zero denominator counts as unknown and falls back to r_frame_rate.
    // If both are unknown, fps stays 0, and readFrame then gives every frame a duration of 0.
    const AVRational rate = vs->avg_frame_rate.den ? vs->avg_frame_rate : vs->r_frame_rate;
    info.fps = rate.den ? av_q2d(rate) : 0;
    // The scaler converts the decoder's own pixel format to NV12 at the same size, with point
    // (nearest) sampling. It is built once for the size known at open.
    s->scaler =
        sws_getContext(int(info.width), int(info.height), s->video.codec->pix_fmt, int(info.width),
                       int(info.height), AV_PIX_FMT_NV12, SWS_POINT, nullptr, nullptr, nullptr);
    s->frame = av_frame_alloc();
    if (!s->scaler || !s->frame) {
        return libav_fail(error, "o filme nao tem video decodificavel", AVERROR(ENOMEM));
    }
    if (s->openTrack(s->audio, AVMEDIA_TYPE_AUDIO)) {
        AVCodecContext* a = s->audio.codec;
        // The resampler only changes the sample format to interleaved S16; the layout and the rate
        // stay the stream's own.
        r = swr_alloc_set_opts2(&s->resampler, &a->ch_layout, AV_SAMPLE_FMT_S16, a->sample_rate,
                                &a->ch_layout, a->sample_fmt, a->sample_rate, 0, nullptr);
        if (r >= 0 && swr_init(s->resampler) >= 0) {
            info.hasAudio = true;
            info.sampleRate = uint32_t(a->sample_rate);
            info.channels = uint32_t(a->ch_layout.nb_channels);
        } else {
            // If the resampler fails, the audio track is disabled. Its packets are then freed
            // instead of queued, and readAudio returns false.
            s->audio.index = -1;
        }
    }
    if (s->format->duration != AV_NOPTS_VALUE) {
        // The container duration is in microseconds; for example, 2,000,000 becomes 20,000,000.
        info.duration100ns = s->format->duration * 10; // microseconds to 100 ns
    }
    // The reader takes ownership only on success; every early return lets the unique_ptr destroy
    // the partial state.
    state_ = s.release();
    info_ = info;
    return true;
}

bool MovieReader::readFrame(VideoFrame& frame, std::string* error) {
    if (!state_) {
        return libav_fail(error, "filme fechado");
    }
    State& s = *state_;
    const int r = s.decode(s.video);
    if (r == 0) {
        return false;
    }
    if (r < 0) {
        return libav_fail(error, "erro ao decodificar o video", r);
    }
    const uint32_t w = info_.width;
    const uint32_t h = info_.height;
    // The scaler and the NV12 buffer are sized for the open-time dimensions, so a frame of any
    // other size is refused. The frame is unref'd first so the shared AVFrame stays clean.
    if (uint32_t(s.frame->width) != w || uint32_t(s.frame->height) != h) {
        av_frame_unref(s.frame);
        return libav_fail(error, "quadro NV12 menor que o formato");
    }
    // The buffer holds w x h luma bytes plus (h + 1) / 2 chroma rows of w bytes each. For example,
    // 320 x 241 gives 77120 + 121 x 320 = 115840 bytes.
    s.nv12.resize(size_t(w) * h + size_t(w) * ((h + 1) / 2));
    uint8_t* planes[2] = {s.nv12.data(), s.nv12.data() + size_t(w) * h};
    const int strides[2] = {int(w), int(w)};
    sws_scale(s.scaler, s.frame->data, s.frame->linesize, 0, int(h), planes, strides);
    nv12_to_bgra(s.nv12.data(), w, h, frame.pixels);
    frame.width = w;
    frame.height = h;
    frame.pts100ns = s.to100ns(s.video, s.frame->best_effort_timestamp);
    // The duration comes from fps, truncated after adding 0.5. At 30 fps, 10^7 / 30 = 333333.33,
    // and adding 0.5 and truncating gives 333333.
    frame.duration100ns = info_.fps > 0 ? int64_t(10000000 / info_.fps + 0.5) : 0;
    av_frame_unref(s.frame);
    return true;
}

bool MovieReader::readAudio(std::vector<int16_t>& samples, int64_t* pts100ns, std::string* error) {
    if (!state_ || !info_.hasAudio) {
        return false;
    }
    State& s = *state_;
    const int r = s.decode(s.audio);
    if (r == 0) {
        return false;
    }
    if (r < 0) {
        return libav_fail(error, "erro ao decodificar o audio do filme", r);
    }
    const int frames = s.frame->nb_samples;
    // There is room for every decoded sample frame across all channels. Since the rate is
    // unchanged, the output count is at most the input count.
    samples.resize(size_t(frames) * info_.channels);
    uint8_t* out[1] = {reinterpret_cast<uint8_t*>(samples.data())};
    const int got = swr_convert(s.resampler, out, frames,
                                const_cast<const uint8_t**>(s.frame->extended_data), frames);
    *pts100ns = s.to100ns(s.audio, s.frame->best_effort_timestamp);
    av_frame_unref(s.frame);
    if (got < 0) {
        return libav_fail(error, "bloco de audio sem dados", got);
    }
    // The buffer shrinks to what swr_convert actually produced.
    samples.resize(size_t(got) * info_.channels);
    return true;
}

} // namespace vk::native::video
