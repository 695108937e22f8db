/*
 * Converts one 4X film to MP4 and measures how close the result is. convert_4xm checks the film's
 * declared and probed fields, decodes the whole soundtrack into memory, then streams raw BGRA
 * frames from a second FFmpeg into the writer. After each frame it tops the audio up to
 * audio_target, so sound is fed in step with pictures; at the end it checks the frame count
 * against vtrk and flushes the rest of the audio. verify_mp4 runs a fresh video decode and,
 * alongside it, an audio decode. It pairs source and MP4 frames for frame_psnr, then aligns the
 * audio with audio_delay and scores it with audio_snr.
 */
#include "video/film_convert.h"

#include "foundation/text.h"
#include "video/movie_reader.h"
#include "video/mp4_writer.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace vk::builder::video {

namespace fs = std::filesystem;
using vk::native::video::MovieReader;
using vk::native::video::Mp4Writer;
using vk::native::video::Mp4WriterSettings;
using vk::native::video::VideoFrame;

namespace {

std::string file_name(const fs::path& p) {
    return to_utf8(p.filename());
}

// A missing or unreadable film gives 0 bytes, which makes check_stream_fields refuse any nonzero
// vtrk frame count.
uint64_t film_bytes(const fs::path& film) {
    std::error_code ec;
    const uintmax_t size = fs::file_size(film, ec);
    return ec ? 0 : size;
}

bool cancelled(const ConvertOptions& options) {
    return options.cancel && options.cancel->load();
}

} // namespace

uint64_t audio_target(uint64_t frames, uint32_t fpsNum, uint32_t fpsDen, uint32_t audioRate,
                      uint64_t total, uint32_t ch) {
    // Whole sample frames due after `frames` pictures, rounded down. For 15/1 fps, 48000 Hz and
    // stereo, frame 1 gives 1*1*48000/15 = 3200 frames, so a target of 6400 samples. The cap of
    // total / ch drops a trailing partial frame, which the caller writes after the last picture.
    const uint64_t due = uint64_t(fpsDen) * frames * audioRate / fpsNum;
    return uint64_t(ch) * std::min(due, total / ch);
}

// Each BGRA pixel is read as a 32-bit value; shifts 0, 8 and 16 take B, G and R, and the alpha
// byte is left out.
double frame_psnr(const uint32_t* a, const uint32_t* b, size_t pixels) {
    double sum = 0;
    for (size_t i = 0; i < pixels; ++i) {
        for (int shift = 0; shift < 24; shift += 8) {
            const double d = double(int((a[i] >> shift) & 0xFF) - int((b[i] >> shift) & 0xFF));
            sum += d * d;
        }
    }
    // 65025 is 255 squared. For example, an MSE of 65.025 gives 10*log10(1000) = 30 dB. Zero
    // pixels and identical pictures both give the 99 cap.
    const double mse = pixels ? sum / (double(pixels) * 3) : 0;
    return mse <= 1e-12 ? 99.0 : 10.0 * std::log10(65025.0 / mse);
}

int32_t audio_delay(const std::vector<int16_t>& source, const std::vector<int16_t>& mp4,
                    uint32_t ch, uint32_t audioRate) {
    const uint64_t n = source.size() / ch;
    uint64_t onset = 0;
    // The onset is the first sample frame whose channel 0 reaches a magnitude of 1024. If no frame
    // does, the search starts at frame 0 instead.
    while (onset < n && std::abs(int(source[onset * ch])) < 1024) {
        ++onset;
    }
    if (onset == n) {
        onset = 0;
    }
    // At most 2 * audioRate frames from the onset, e.g. 96000 frames at 48000 Hz, or fewer when
    // the source ends first.
    const uint64_t end = onset + std::min<uint64_t>(n - onset, 2ull * audioRate);
    // Every product of two 16-bit samples and every sum of them here is an integer well
    // inside 2^53, so the correlations are exact whatever the order of the additions:
    // summed as integers over contiguous copies of channel 0 (the source's every second
    // frame, the MP4's even and odd frames apart) they vectorise, and the search over
    // 4097 lags stops costing more than the decoding it checks.
    const uint64_t terms = (end - onset + 1) / 2;
    // terms is the window length halved and rounded up: a 5-frame window gives terms at onset,
    // onset + 2 and onset + 4.
    std::vector<int16_t> s(terms);
    for (uint64_t i = 0; i < terms; ++i) {
        s[i] = source[(onset + 2 * i) * ch];
    }
    // MP4 frame k takes part while k * ch is below the MP4's sample count.
    const uint64_t m = (mp4.size() + ch - 1) / ch;
    std::vector<int16_t> parity[2];
    parity[0].reserve(m / 2 + 1);
    parity[1].reserve(m / 2 + 1);
    for (uint64_t k = 0; k < m; ++k) {
        // parity[k & 1][k / 2] is MP4 frame k, so MP4 frames first, first + 2, ... lie contiguous
        // in parity[first & 1] from index first / 2.
        parity[k & 1].push_back(mp4[k * ch]);
    }
    double best = -1e300;
    int32_t delay = 0;
    for (uint64_t lag = 0; lag <= 4096; ++lag) {
        const uint64_t first = onset + lag; // MP4 frame of the first term
        // Term i pairs source frame onset + 2i with MP4 frame first + 2i, and there are (m - first
        // + 1) / 2 of these inside the MP4. For example, m = 10 and first = 7 give frames 7 and 9,
        // so 2 terms. A lag past the MP4's end scores 0.
        const uint64_t count = first < m ? std::min(terms, (m - first + 1) / 2) : 0;
        int64_t sum = 0;
        if (count > 0) {
            const int16_t* a = s.data();
            const int16_t* b = parity[first & 1].data() + first / 2;
            for (uint64_t i = 0; i < count; ++i) {
                sum += int32_t(a[i]) * int32_t(b[i]);
            }
        }
        const double corr = double(sum);
        // Strict comparison keeps the smaller lag on a tie; lag 0 always beats the starting
        // -1e300, so the result is 0 when nothing correlates better.
        if (corr > best) {
            best = corr;
            delay = int32_t(lag);
        }
    }
    return delay;
}

double audio_snr(const std::vector<int16_t>& source, const std::vector<int16_t>& mp4, uint32_t ch,
                 int32_t delay) {
    const uint64_t n = source.size() / ch;
    double signal = 0;
    double noise = 0;
    for (uint64_t j = 0; j < n; ++j) {
        // Comparison stops at the first source frame whose shifted MP4 frame starts past the MP4's
        // samples. Signal and noise both sum over every channel.
        if ((j + uint64_t(delay)) * ch >= mp4.size()) {
            break;
        }
        for (uint32_t c = 0; c < ch; ++c) {
            const double s = source[j * ch + c];
            const double d = s - double(mp4[(j + uint64_t(delay)) * ch + c]);
            signal += s * s;
            noise += d * d;
        }
    }
    // No noise, including no compared frames at all, gives the 99 cap.
    return noise > 0 ? 10.0 * std::log10(signal / noise) : 99.0;
}

bool convert_4xm(const fs::path& film, const fs::path& output, const ConvertOptions& options,
                 SourceInfo& info, std::string* error, std::error_code* writeError) {
    // The reset starts info.frames, the count of encoded pictures, at 0.
    info = SourceInfo{};
    if (!read_vtrk(film, info.vtrk, error) || !probe_4xm(film, options, info, error)) {
        return false;
    }
    const std::string name = file_name(film);
    // The picture size ffprobe reports must equal the size the film's own header declares.
    if (info.width != info.vtrk.width || info.height != info.vtrk.height) {
        return set_error(error, name + ": tamanho do vtrk diferente do decodificado pelo FFmpeg");
    }
    // H.264 with 4:2:0 chroma halves both sides, so each must be even.
    if (info.width % 2 || info.height % 2) {
        return set_error(error, name + ": dimensoes impares (H.264 4:2:0)");
    }
    if (!check_stream_fields(info, film_bytes(film), name, error)) {
        return false;
    }

    std::vector<int16_t> samples;
    // The whole soundtrack is decoded before any picture so it can be handed out per frame.
    // audio_sample_bound caps it at the film's declared length plus a margin.
    if (info.channels != 0 &&
        !decode_audio(ffmpeg_audio_command(options, film, info), samples, error, options.cancel,
                      audio_sample_bound(info, options.audioRate))) {
        return false;
    }

    Mp4WriterSettings settings;
    settings.width = info.width;
    settings.height = info.height;
    settings.fpsNum = info.fpsNum;
    settings.fpsDen = info.fpsDen;
    // Fixed at 4 Mbit/s; by the options' rule, quality 0 is what makes the writer use this bit
    // rate.
    settings.bitrate = 4000000;
    settings.quality = options.quality;
    settings.audio = info.channels != 0;
    settings.sampleRate = options.audioRate;
    // At least 1 even without audio, so ch below is never zero in the divisions of audio_target
    // and audioSamples.
    settings.channels = std::max<uint32_t>(info.channels, 1);
    settings.aacBytesPerSecond = options.aacBytesPerSecond;
    Mp4Writer writer;
    // The system error is copied only on writer failures; decoder failures leave writeError
    // untouched.
    const auto writer_failed = [&] {
        if (writeError) {
            *writeError = writer.fileError();
        }
        return false;
    };
    if (!writer.open(output, settings, error)) {
        return writer_failed();
    }

    ChildProcess child;
    if (!child.start(ffmpeg_video_command(options.ffmpeg, film, info), error, options.cancel)) {
        return false;
    }
    const uint32_t ch = settings.channels;
    const uint64_t total = samples.size();
    uint64_t written = 0;
    std::vector<uint32_t> frame(size_t(info.width) * info.height);
    // One BGRA frame is width * height * 4 bytes. The loop ends when the stream ends, and a partly
    // read last frame is dropped.
    while (read_frame(child, frame.data(), frame.size() * 4)) {
        // Checked after each frame; the decoder is killed at once instead of being left to finish.
        if (cancelled(options)) {
            child.terminate();
            return set_error(error, "cancelado");
        }
        // The alpha byte is forced opaque, whatever FFmpeg wrote in it.
        for (uint32_t& p : frame) {
            p |= 0xFF000000u;
        }
        if (!writer.writeVideo(frame.data(), frame.size(), error)) {
            return writer_failed();
        }
        ++info.frames;
        if (settings.audio) {
            const uint64_t target =
                audio_target(info.frames, info.fpsNum, info.fpsDen, options.audioRate, total, ch);
            // written counts interleaved samples already handed over, so each frame writes only
            // the newly due part.
            if (written < target) {
                if (!writer.writeAudio(samples.data() + written, target - written, error)) {
                    return writer_failed();
                }
                written = target;
            }
        }
    }
    // FFmpeg's own failure or a cancel is reported before the frame-count checks.
    if (!finish_decoder(child, "video", error)) {
        return false;
    }
    if (info.frames == 0) {
        return set_error(error, name + ": nenhum quadro decodificado");
    }
    // The decoded count must equal the header's exactly; a difference in either direction fails
    // the film.
    if (info.frames != info.vtrk.frames) {
        return set_error(error, name + ": o FFmpeg decodificou " + std::to_string(info.frames) +
                                    " quadros, o vtrk declara " + std::to_string(info.vtrk.frames));
    }
    // The sound past the last picture, up to the decoded total, goes in after the final frame.
    if (settings.audio && written < total &&
        !writer.writeAudio(samples.data() + written, total - written, error)) {
        return writer_failed();
    }
    if (!writer.finish(error)) {
        return writer_failed();
    }
    // Example: 150 frames at 15/1 fps is 10 s, so 100,000,000 units of 100 ns.
    info.videoEnd100ns = std::llround(info.frames * 10000000.0 * info.fpsDen / info.fpsNum);
    // Sample frames per channel: interleaved samples divided by the channel count.
    info.audioSamples = static_cast<uint32_t>(total / ch);
    info.audioEnd100ns =
        settings.audio ? int64_t(uint64_t(info.audioSamples) * 10000000 / options.audioRate) : 0;
    return true;
}

bool verify_mp4(const fs::path& film, const fs::path& mp4, const ConvertOptions& options,
                VerifyStats& stats, std::string* error) {
    stats = VerifyStats{};
    SourceInfo probe;
    // The source is probed again instead of taking convert_4xm's results, so verification depends
    // only on the film and the MP4.
    if (!read_vtrk(film, probe.vtrk, error) || !probe_4xm(film, options, probe, error) ||
        !check_stream_fields(probe, film_bytes(film), file_name(film), error)) {
        return false;
    }
    MovieReader reader;
    if (!reader.open(mp4, error)) {
        return false;
    }
    ChildProcess child;
    if (!child.start(ffmpeg_video_command(options.ffmpeg, film, probe), error, options.cancel)) {
        return false;
    }
    // The second decoding of the sound starts beside the pictures' rather than after them:
    // every FFmpeg run costs a fixed start-up (loading its libraries) far above the work
    // on a short film. Its output waits in its pipe until the pictures are compared, and a
    // start that failed is reported where the sound is needed, after the pictures' checks.
    ChildProcess audioChild;
    std::string audioStartError;
    const bool audioStarted =
        probe.channels != 0 && audioChild.start(ffmpeg_audio_command(options, film, probe),
                                                &audioStartError, options.cancel);
    // With no compared frame, psnrMin stays at 1e9.
    stats.psnrMin = 1e9;
    double sum = 0;
    const size_t pixels = size_t(probe.width) * probe.height;
    std::vector<uint32_t> source(pixels);
    VideoFrame frame;
    // Every source frame counts, but one with no MP4 frame to match adds nothing to the PSNR sum
    // while still dividing the mean.
    while (read_frame(child, source.data(), pixels * 4)) {
        ++stats.sourceFrames;
        if (!reader.readFrame(frame, nullptr)) {
            continue;
        }
        ++stats.mp4Frames;
        // A size mismatch stops verification at once, because frame_psnr assumes both pictures
        // have the same pixel count.
        if (frame.width != probe.width || frame.height != probe.height) {
            child.terminate();
            return set_error(error, "MP4 com dimensoes diferentes da fonte");
        }
        const double psnr = frame_psnr(source.data(), frame.pixels.data(), pixels);
        stats.psnrMin = std::min(stats.psnrMin, psnr);
        sum += psnr;
    }
    if (!finish_decoder(child, "video", error)) {
        return false;
    }
    std::string drainError;
    // MP4 frames left after the source ended are counted too, so mp4Frames can exceed
    // sourceFrames; the loop stops on a false return or on any error text.
    while (reader.readFrame(frame, &drainError) && drainError.empty()) {
        ++stats.mp4Frames;
    }
    if (stats.sourceFrames > 0) {
        stats.psnrMean = sum / stats.sourceFrames;
    }

    if (probe.channels != 0) {
        std::vector<int16_t> source16;
        // The start failure recorded earlier is reported only now, after the picture checks.
        if (!audioStarted) {
            return set_error(error, audioStartError);
        }
        if (!collect_audio(audioChild, source16, error,
                           audio_sample_bound(probe, options.audioRate))) {
            return false;
        }
        std::vector<int16_t> decoded;
        std::vector<int16_t> block;
        int64_t pts = 0;
        // The MP4's audio blocks are joined into one interleaved buffer; their timestamps are not
        // used.
        while (reader.readAudio(block, &pts, nullptr)) {
            decoded.insert(decoded.end(), block.begin(), block.end());
        }
        const uint32_t ch = std::max<uint32_t>(probe.channels, 1);
        stats.audioDelaySamples = audio_delay(source16, decoded, ch, options.audioRate);
        stats.audioSnr = audio_snr(source16, decoded, ch, stats.audioDelaySamples);
    }
    return true;
}

} // namespace vk::builder::video
