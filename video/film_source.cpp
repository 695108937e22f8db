/*
 * Reads and checks a 4X film's own header and streams, and turns FFmpeg's piped output into frames
 * and samples. read_vtrk reads the file's first 64 KiB and parse_vtrk finds and checks the vtrk
 * chunk. probe_4xm runs ffprobe and parse_probe_lines fills the stream fields, which
 * check_stream_fields and audio_sample_bound then bound before any decoding. The command builders
 * produce the FFmpeg lines a ChildProcess runs. read_frame and collect_audio consume its pipe, and
 * finish_decoder turns its exit into an error message.
 */
#include "video/film_source.h"

#include "foundation/byte_reader.h"
#include "foundation/process.h"
#include "foundation/text.h"

#include <algorithm>
#include <fstream>

namespace vk::builder::video {

namespace fs = std::filesystem;

namespace {

// The vtrk chunk is searched only within this many leading bytes.
constexpr size_t kHeaderBytes = 65536;
// Largest single read from a decoder pipe.
constexpr size_t kReadBlock = 1048576;

std::string file_name(const fs::path& p) {
    return to_utf8(p.filename());
}

std::wstring decimal(uint32_t v) {
    return from_utf8(std::to_string(v));
}

} // namespace

// Always returns false, so a caller can write `return set_error(...)` in one step.
bool set_error(std::string* error, const std::string& message) {
    if (error) {
        *error = message;
    }
    return false;
}

bool parse_vtrk(const std::string& bytes, const std::string& name, VtrkInfo& out,
                std::string* error) {
    out = VtrkInfo{};
    const uint64_t n = bytes.size();
    // The length check comes first so both four-byte comparisons, at offsets 0 and 8, stay within
    // the bytes.
    if (n < 12 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 4, "4XMV") != 0) {
        return set_error(error, name + ": nao e um 4X Movie (RIFF 4XMV)");
    }
    uint64_t i = 12;
    // Scans byte by byte, not chunk by chunk, and needs 8 bytes (tag and size) at the match.
    while (i + 8 <= n && bytes.compare(i, 4, "vtrk") != 0) {
        ++i;
    }
    if (i + 8 > n) {
        return set_error(error, name + ": sem chunk vtrk");
    }
    // Compared in 64 bits against what is left after the tag and size, so a size near
    // 2^32 cannot wrap a 32-bit sum back into range.
    ByteCursor chunk(ByteView(bytes), i + 4);
    const uint64_t size = chunk.u32();
    if (chunk.failed() || size < 44 || size > n - i - 8) {
        return set_error(error, name + ": chunk vtrk truncado");
    }
    // The header fields at tag + 24 and at tag + 36 to tag + 48.
    chunk.skip(16);
    // After the size the cursor is at tag + 8, and skipping 16 puts it at tag + 24. The frame
    // count leaves it at tag + 28, and skipping 8 lands on the width at tag + 36. A size of at
    // least 44 covers everything through tag + 52, the end of the display height.
    out.frames = chunk.u32();
    chunk.skip(8);
    out.width = chunk.u32();
    out.height = chunk.u32();
    out.displayWidth = chunk.u32();
    out.displayHeight = chunk.u32();
    // A display size larger than the coded size is refused, while 0 is allowed and means the full
    // size below.
    if (chunk.failed() || out.frames == 0 || out.width == 0 || out.height == 0 ||
        out.displayWidth > out.width || out.displayHeight > out.height) {
        return set_error(error, name + ": cabecalho vtrk invalido");
    }
    if (out.displayWidth == 0 || out.displayHeight == 0) {
        out.displayWidth = out.width;
        out.displayHeight = out.height;
    }
    return true;
}

bool read_vtrk(const fs::path& film, VtrkInfo& out, std::string* error) {
    out = VtrkInfo{};
    std::ifstream in(film, std::ios::binary);
    if (!in) {
        return set_error(error, "nao abre " + file_name(film));
    }
    std::string bytes(kHeaderBytes, '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // A film shorter than 64 KiB keeps only the bytes actually read.
    bytes.resize(static_cast<size_t>(in.gcount()));
    return parse_vtrk(bytes, file_name(film), out, error);
}

fs::path ffprobe_path_for(const fs::path& ffmpeg) {
    fs::path probe = ffmpeg;
    // For example, tools/ffmpeg.exe gives tools/ffprobe.exe, and a bare ffmpeg gives a bare
    // ffprobe.
    probe.replace_filename(path_from_utf8("ffprobe" + to_utf8(ffmpeg.extension())));
    return probe;
}

void parse_probe_lines(const std::vector<std::string>& lines, SourceInfo& info) {
    // Fields belong to the stream whose codec_type line came last before them; lines before any
    // codec_type are ignored.
    std::string kind;
    for (const std::string& line : lines) {
        const size_t eq = line.find('=');
        if (eq == std::string::npos) {
            continue;
        }
        const std::string key = line.substr(0, eq);
        const std::string value = line.substr(eq + 1);
        auto number = [&](const std::string& text) {
            // std::stoul throws on text that is not a number; the lambda adds a throw for values
            // above 32 bits, which unsigned long could hold on some platforms.
            const unsigned long v = std::stoul(text);
            if (v > 0xFFFFFFFFul) {
                throw std::out_of_range("stoul argument out of range");
            }
            return static_cast<uint32_t>(v);
        };
        if (key == "codec_type") {
            kind = value;
        } else if (kind == "video") {
            if (key == "width") {
                info.width = number(value);
            } else if (key == "height") {
                info.height = number(value);
            } else if (key == "r_frame_rate") {
                // "15/1" gives 15 and 1. Without a slash, substr takes the whole text and the
                // denominator is 1.
                const size_t slash = value.find('/');
                info.fpsNum = number(value.substr(0, slash));
                info.fpsDen = slash == std::string::npos ? 1 : number(value.substr(slash + 1));
            }
        } else if (kind == "audio" && info.channels == 0) {
            if (key == "sample_rate") {
                info.sampleRate = number(value);
            } else if (key == "channels") {
                info.channels = number(value);
            }
        }
    }
}

bool probe_4xm(const fs::path& film, const ConvertOptions& options, SourceInfo& info,
               std::string* error) {
    // Only the probe fields are reset; the vtrk the caller read beforehand is kept.
    info.width = info.height = info.fpsNum = info.sampleRate = info.channels = 0;
    info.fpsDen = 1;
    std::error_code ec;
    if (!fs::is_regular_file(film, ec)) {
        return set_error(error, "filme nao encontrado: " + to_utf8(film));
    }
    // The path is made absolute because the process runs with the film's folder as its working
    // directory.
    const fs::path absolute = fs::absolute(film, ec);
    const std::wstring command =
        quote_arg(wide_from_path(ffprobe_path_for(options.ffmpeg))) +
        L" -v error -show_entries stream=codec_type,width,height,r_frame_rate,sample_rate,"
        L"channels -of default=nw=1 " +
        quote_arg(wide_from_path(absolute));
    std::vector<std::string> lines;
    const LineFunction onLine = [&](const std::string& line) { lines.push_back(line); };
    const ProcessResult run = run_process(command, wide_from_path(absolute.parent_path()), {},
                                          onLine, options.cancel, false, 0);
    if (!run.started) {
        return set_error(
            error, "nao foi possivel executar o ffprobe (instale o FFmpeg ou informe o caminho)");
    }
    if (run.exitCode != 0) {
        return set_error(error, "o ffprobe recusou " + file_name(film));
    }
    parse_probe_lines(lines, info);
    // A zero denominator is refused here as well, since later steps divide by the frame rate.
    if (info.width == 0 || info.height == 0 || info.fpsNum == 0 || info.fpsDen == 0) {
        return set_error(error, file_name(film) + ": sem video 4X");
    }
    return true;
}

std::wstring ffmpeg_video_command(const fs::path& ffmpeg, const fs::path& film,
                                  const SourceInfo& info) {
    // With -fps_mode cfr and -r set to the probed rate, FFmpeg emits exactly one frame per period,
    // so its count can be compared with vtrk. bgra gives 4 bytes per pixel, the size read_frame
    // expects.
    return quote_arg(wide_from_path(ffmpeg)) + L" -v error -nostdin -i " +
           quote_arg(wide_from_path(film)) + L" -map 0:v:0 -fps_mode cfr -r " +
           decimal(info.fpsNum) + L"/" + decimal(info.fpsDen) +
           L" -f rawvideo -pix_fmt bgra pipe:1";
}

std::wstring ffmpeg_audio_command(const ConvertOptions& options, const fs::path& film,
                                  const SourceInfo& info) {
    // Sound is resampled to options.audioRate but keeps the probed channel count, as interleaved
    // signed 16-bit little-endian samples.
    return quote_arg(wide_from_path(options.ffmpeg)) + L" -v error -nostdin -i " +
           quote_arg(wide_from_path(film)) + L" -map 0:a:0 -f s16le -acodec pcm_s16le -ar " +
           decimal(options.audioRate) + L" -ac " + decimal(info.channels) + L" pipe:1";
}

bool check_stream_fields(const SourceInfo& info, uint64_t fileBytes, const std::string& name,
                         std::string* error) {
    const auto refuse = [&](const std::string& what) {
        return set_error(error, name + ": " + what + " sem sentido no filme");
    };
    if (info.width > kMaxFilmSide || info.height > kMaxFilmSide) {
        return refuse("tamanho de quadro " + std::to_string(info.width) + "x" +
                      std::to_string(info.height));
    }
    // A zero denominator gives 0 fps, which the range check below refuses.
    const double fps = info.fpsDen == 0 ? 0.0 : double(info.fpsNum) / info.fpsDen;
    if (fps < kMinFilmFps || fps > kMaxFilmFps) {
        return refuse("taxa de quadros " + std::to_string(info.fpsNum) + "/" +
                      std::to_string(info.fpsDen));
    }
    // In 64 bits, e.g. 1000 declared frames need a file of at least 8000 bytes.
    if (uint64_t(info.vtrk.frames) * kMinFilmFrameBytes > fileBytes) {
        return refuse("contagem de " + std::to_string(info.vtrk.frames) + " quadros");
    }
    if (info.channels == 0) {
        return true;
    }
    if (info.channels > kMaxAudioChannels) {
        return refuse("audio de " + std::to_string(info.channels) + " canais");
    }
    if (info.sampleRate < kMinAudioRate || info.sampleRate > kMaxAudioRate) {
        return refuse("taxa de audio de " + std::to_string(info.sampleRate) + " Hz");
    }
    return true;
}

uint64_t audio_sample_bound(const SourceInfo& info, uint32_t audioRate) {
    // In whole numbers, rounded up: frames * fpsDen * rate / fpsNum can pass 64 bits.
    using Wide = unsigned __int128;
    // Rounded up. For example, 150 frames at 15/1 fps and 48000 Hz give 480000 sample frames; the
    // 2 s margin adds 96000, and stereo doubles the total to 1152000 samples.
    const Wide film =
        info.fpsNum == 0
            ? 0
            : (Wide(info.vtrk.frames) * info.fpsDen * audioRate + info.fpsNum - 1) / info.fpsNum;
    const Wide frames = film + Wide(kAudioMarginSeconds) * audioRate;
    const Wide samples = frames * std::max<uint32_t>(info.channels, 1);
    // Saturates at UINT64_MAX rather than wrapping.
    return samples > UINT64_MAX ? UINT64_MAX : static_cast<uint64_t>(samples);
}

bool decode_audio(const std::wstring& commandLine, std::vector<int16_t>& samples,
                  std::string* error, const std::atomic<bool>* cancel, uint64_t maxSamples) {
    samples.clear();
    ChildProcess child;
    if (!child.start(commandLine, error, cancel)) {
        return false;
    }
    return collect_audio(child, samples, error, maxSamples);
}

// The samples go straight into the vector as they arrive (a sample can be split between
// two reads): the output is never held twice.
bool collect_audio(ChildProcess& child, std::vector<int16_t>& samples, std::string* error,
                   uint64_t maxSamples) {
    // Example of a split sample: a 5-byte read gives 2 samples and carries byte 4, which becomes
    // the low byte of the first sample from the next read.
    samples.clear();
    std::vector<char> block(kReadBlock);
    int carried = -1; // the low byte of a sample whose high byte has not come yet
    while (samples.size() < maxSamples) {
        const size_t got = child.read(block.data(), block.size());
        if (got == 0) {
            break;
        }
        size_t at = 0;
        if (carried >= 0) {
            samples.push_back(
                static_cast<int16_t>(uint16_t(carried) | uint16_t(uint8_t(block[0])) << 8));
            carried = -1;
            at = 1;
        }
        // The number of samples taken is capped at what remains of maxSamples; the inner min keeps
        // the subtraction from wrapping when the carried sample already reached the bound.
        const size_t whole = std::min<uint64_t>(
            (got - at) / 2, maxSamples - std::min<uint64_t>(maxSamples, samples.size()));
        const size_t first = samples.size();
        samples.resize(first + whole);
        for (size_t i = 0; i < whole; ++i) {
            samples[first + i] =
                static_cast<int16_t>(uint16_t(uint8_t(block[at + 2 * i])) |
                                     uint16_t(uint8_t(block[at + 2 * i + 1])) << 8);
        }
        // An odd count of leftover bytes means the last byte is the first half of a sample.
        if ((got - at) % 2 == 1) {
            carried = uint8_t(block[got - 1]);
        }
    }
    // Reaching the bound is not a failure: the extra output is cut, FFmpeg is killed, and only a
    // kill by the cancel watchdog, as wasKilled reports, turns into "cancelado".
    if (samples.size() >= maxSamples) {
        // The film holds no more sound than this; what FFmpeg makes past it is dropped.
        samples.resize(static_cast<size_t>(maxSamples));
        child.terminate();
        std::string tail;
        child.finish(tail);
        return child.wasKilled() ? set_error(error, "cancelado") : true;
    }
    return finish_decoder(child, "audio", error);
}

bool finish_decoder(ChildProcess& child, const std::string& what, std::string* error) {
    std::string tail;
    // finish also closes the pipe and returns the tail of FFmpeg's error text, which goes into the
    // message.
    const int code = child.finish(tail);
    if (child.wasKilled()) {
        return set_error(error, "cancelado");
    }
    if (code != 0) {
        return set_error(error, "o FFmpeg falhou ao decodificar o " + what + ": " + tail);
    }
    return true;
}

bool read_frame(ChildProcess& child, void* frame, size_t bytes) {
    char* out = static_cast<char*>(frame);
    size_t have = 0;
    while (have < bytes) {
        // Pipe reads can return fewer bytes than asked for, so the loop gathers them until the
        // frame is full, taking at most 1 MiB per call.
        const size_t got = child.read(out + have, std::min(bytes - have, kReadBlock));
        if (got == 0) {
            return false;
        }
        have += got;
    }
    return true;
}

} // namespace vk::builder::video
