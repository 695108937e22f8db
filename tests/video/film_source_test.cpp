/*
 * Tests film_source's parsing and checks. Most work on values built in memory: parse_vtrk on byte
 * strings, check_stream_fields' limits, audio_sample_bound, parse_probe_lines, and the program
 * paths and FFmpeg command lines. read_vtrk's 64 KiB window and probe_4xm's failures use files in
 * a temporary folder. Only ProbeReadsTheStreams needs the real tools and an mk4xm film. Byte cases
 * start from minimal_4xm and patch little-endian fields with put32 at offsets from the vtrk tag.
 */
#include "video/film_source.h"

#include "tests/support/temp_dir.h"
#include "tests/video/film_fixture.h"

#include <gtest/gtest.h>

namespace vk {
namespace {

namespace fs = std::filesystem;
using namespace vk::builder::video;

void put32(std::string& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        b[at + i] = char((v >> (8 * i)) & 0xFF);
    }
}

TEST(FilmSourceTest, VtrkChecks) {
    // minimal_4xm without padding puts the vtrk tag right after the 12-byte RIFF header.
    const size_t tag = 12;
    struct Case {
        const char* what;
        std::string bytes;
        std::string error; // empty: accepted
    };
    std::string good = test::minimal_4xm(10, 64, 48);
    std::string size43 = good;
    // A declared size of 43 is rejected even though the bytes are there; 44 is the smallest size
    // the cases accept.
    put32(size43, tag + 4, 43);
    // Cut to 12 + 8 + 44 = 64 bytes, so the chunk ends exactly at the end of the data and must
    // still be accepted.
    std::string size44AtEnd = good.substr(0, tag + 8 + 44);
    put32(size44AtEnd, tag + 4, 44);
    // The same 64 bytes, but a size of 45 claims one byte more than exists.
    std::string beyond = good.substr(0, tag + 8 + 44);
    put32(beyond, tag + 4, 45);
    std::string wraps = good;
    put32(wraps, tag + 4, 0xFFFFFFF8u); // tag + 8 + size wraps a 32-bit sum to tag
    std::string noFrames = good;
    put32(noFrames, tag + 24, 0);
    std::string wideDisplay = good;
    // tag + 44 is the display width; 65 is wider than the 64-pixel picture.
    put32(wideDisplay, tag + 44, 65);
    std::string notRiff = good;
    // Changes the last "F" of "RIFF".
    notRiff[3] = 'X';
    // "short" is only the 4-byte "RIFF". In "no vtrk", 100 bytes of 'v' follow the header and
    // never spell "vtrk".
    const Case cases[] = {
        {"good", good, ""},
        {"size 43", size43, "f.4xm: chunk vtrk truncado"},
        {"size 44 at the end", size44AtEnd, ""},
        {"beyond the bytes", beyond, "f.4xm: chunk vtrk truncado"},
        {"wrapping size", wraps, "f.4xm: chunk vtrk truncado"},
        {"no frames", noFrames, "f.4xm: cabecalho vtrk invalido"},
        {"display wider than picture", wideDisplay, "f.4xm: cabecalho vtrk invalido"},
        {"not RIFF", notRiff, "f.4xm: nao e um 4X Movie (RIFF 4XMV)"},
        {"short", "RIFF", "f.4xm: nao e um 4X Movie (RIFF 4XMV)"},
        {"no vtrk",
         std::string("RIFF\1\0\0\0"
                     "4XMV",
                     12) +
             std::string(100, 'v'),
         "f.4xm: sem chunk vtrk"},
    };
    for (const Case& c : cases) {
        VtrkInfo info;
        std::string error;
        // The result must be true exactly for the accepted cases, and accepted cases must leave
        // error empty.
        EXPECT_EQ(parse_vtrk(c.bytes, "f.4xm", info, &error), c.error.empty()) << c.what;
        EXPECT_EQ(error, c.error) << c.what;
    }
}

// Display size lives at tag + 44 (width) and tag + 48 (height). The picture size is used unless
// both are nonzero.
TEST(FilmSourceTest, VtrkFieldsAndDisplayDefault) {
    std::string b = test::minimal_4xm(10, 64, 48);
    VtrkInfo info;
    ASSERT_TRUE(parse_vtrk(b, "f", info, nullptr));
    EXPECT_EQ(info.frames, 10u);
    EXPECT_EQ(info.width, 64u);
    EXPECT_EQ(info.height, 48u);
    EXPECT_EQ(info.displayWidth, 64u); // both 0: the picture size
    EXPECT_EQ(info.displayHeight, 48u);
    put32(b, 12 + 44, 32); // display width given, height 0: both become the picture's
    ASSERT_TRUE(parse_vtrk(b, "f", info, nullptr));
    EXPECT_EQ(info.displayWidth, 64u);
    // With both now nonzero, 32x40 is taken as given, even though it is smaller than the picture.
    put32(b, 12 + 48, 40);
    ASSERT_TRUE(parse_vtrk(b, "f", info, nullptr));
    EXPECT_EQ(info.displayWidth, 32u);
    EXPECT_EQ(info.displayHeight, 40u);
}

TEST(FilmSourceTest, ReadVtrkLooksOnlyAtTheFirst64KiB) {
    test::TempDir dir;
    // 12 header bytes + padding + the 76-byte vtrk chunk end at exactly 65536, the last byte
    // read_vtrk looks at. "far" starts the chunk past that byte.
    test::write_file(dir / "near.4xm", test::minimal_4xm(3, 16, 16, 65536 - 12 - 76));
    test::write_file(dir / "far.4xm", test::minimal_4xm(3, 16, 16, 65536));
    VtrkInfo info;
    std::string error;
    EXPECT_TRUE(read_vtrk(dir / "near.4xm", info, &error)) << error;
    EXPECT_FALSE(read_vtrk(dir / "far.4xm", info, &error));
    // The message names the file only, without its folder.
    EXPECT_EQ(error, "far.4xm: sem chunk vtrk");
    EXPECT_FALSE(read_vtrk(dir / "missing.4xm", info, &error));
    EXPECT_EQ(error, "nao abre missing.4xm");
}

// Fields a damaged film can carry that would make FFmpeg's output far larger than the film
// (1 Hz sound resampled to 48 kHz, a thousand-hour frame count) fail the film by name.
TEST(FilmSourceTest, StreamFieldsThatMakeNoSense) {
    SourceInfo good;
    good.width = 64;
    good.height = 48;
    good.fpsNum = 15;
    good.fpsDen = 1;
    good.sampleRate = 22050;
    good.channels = 2;
    good.vtrk.frames = 10;
    const struct {
        const char* what;
        void (*change)(SourceInfo&);
        // The film's size in bytes; with 10 frames it passes at 80 bytes and fails at 79.
        uint64_t fileBytes;
        std::string message; // empty: accepted
    } cases[] = {
        {"a normal film", [](SourceInfo&) {}, 1000, ""},
        {"no sound at all", [](SourceInfo& i) { i.channels = i.sampleRate = 0; }, 1000, ""},
        {"the extremes",
         [](SourceInfo& i) {
             // The largest values the cases accept: 4096x4096, 240 fps, 192 kHz and 8 channels.
             i.width = i.height = 4096;
             i.fpsNum = 240;
             i.sampleRate = 192000;
             i.channels = 8;
         },
         80, ""},
        {"slowest rates",
         [](SourceInfo& i) {
             // The smallest values the cases accept: 1 fps and 4000 Hz.
             i.fpsNum = 1;
             i.sampleRate = 4000;
         },
         1000, ""},
        {"1 Hz sound", [](SourceInfo& i) { i.sampleRate = 1; }, 1000,
         "F.4XM: taxa de audio de 1 Hz sem sentido no filme"},
        {"sound past any rate", [](SourceInfo& i) { i.sampleRate = 192001; }, 1000,
         "F.4XM: taxa de audio de 192001 Hz sem sentido no filme"},
        {"sound without a rate", [](SourceInfo& i) { i.sampleRate = 0; }, 1000,
         "F.4XM: taxa de audio de 0 Hz sem sentido no filme"},
        {"nine channels", [](SourceInfo& i) { i.channels = 9; }, 1000,
         "F.4XM: audio de 9 canais sem sentido no filme"},
        {"a frame a minute",
         [](SourceInfo& i) {
             // 1/60 is rejected, although 1/1 passes in the case above.
             i.fpsNum = 1;
             i.fpsDen = 60;
         },
         1000, "F.4XM: taxa de quadros 1/60 sem sentido no filme"},
        {"too fast", [](SourceInfo& i) { i.fpsNum = 241; }, 1000,
         "F.4XM: taxa de quadros 241/1 sem sentido no filme"},
        {"no denominator", [](SourceInfo& i) { i.fpsDen = 0; }, 1000,
         "F.4XM: taxa de quadros 15/0 sem sentido no filme"},
        {"too wide", [](SourceInfo& i) { i.width = 4097; }, 1000,
         "F.4XM: tamanho de quadro 4097x48 sem sentido no filme"},
        {"too tall", [](SourceInfo& i) { i.height = 65535; }, 1000,
         "F.4XM: tamanho de quadro 64x65535 sem sentido no filme"},
        {"more frames than the file holds", [](SourceInfo&) {}, 79,
         "F.4XM: contagem de 10 quadros sem sentido no filme"},
    };
    // Each case starts from a copy of good, so changes never carry over. change is a plain
    // function pointer, so each lambda must capture nothing.
    for (const auto& c : cases) {
        SourceInfo info = good;
        c.change(info);
        std::string error;
        // The name passed in appears verbatim, including its case, at the start of the message.
        EXPECT_EQ(check_stream_fields(info, c.fileBytes, "F.4XM", &error), c.message.empty())
            << c.what;
        EXPECT_EQ(error, c.message) << c.what;
    }
}

TEST(FilmSourceTest, AudioBoundIsTheFilmsLengthAndAMargin) {
    SourceInfo info;
    info.vtrk.frames = 30;
    info.fpsNum = 15;
    info.fpsDen = 1;
    info.channels = 2;
    EXPECT_EQ(audio_sample_bound(info, 48000), uint64_t(4 * 48000 * 2)); // 2 s of film + 2 s
    info.vtrk.frames = 25;
    info.fpsNum = 25;
    info.fpsDen = 2;
    info.channels = 1;
    // 25 frames at 25/2 fps is 2 s. With the 2 s margin that gives 4 s × 44100 × 1 channel =
    // 176400.
    EXPECT_EQ(audio_sample_bound(info, 44100), uint64_t(4 * 44100));
    info.vtrk.frames = 26; // a part of a sample frame counts whole
    // 26 frames at 12.5 fps is 2.08 s. Plus 2 s that is 4.08 s, and × 1000 Hz = 4080.
    EXPECT_EQ(audio_sample_bound(info, 1000), uint64_t(4080));
    info.channels = 0; // no sound: the bound of one channel
    // With no channels, the result equals the one-channel bound above.
    EXPECT_EQ(audio_sample_bound(info, 1000), uint64_t(4080));
}

// A codec_type line starts a stream, and the following keys apply to it. "N/A", a rate without a
// slash (read as n/1) and a line without "=" are all tolerated, and later audio streams are
// ignored.
TEST(FilmSourceTest, ProbeLines) {
    SourceInfo info;
    parse_probe_lines({"codec_type=video", "width=64", "height=48", "r_frame_rate=15",
                       "sample_rate=N/A", "codec_type=audio", "sample_rate=22050", "channels=1",
                       "codec_type=audio", "sample_rate=44100", "channels=2", "junk"},
                      info);
    EXPECT_EQ(info.width, 64u);
    EXPECT_EQ(info.height, 48u);
    EXPECT_EQ(info.fpsNum, 15u);
    EXPECT_EQ(info.fpsDen, 1u);
    EXPECT_EQ(info.sampleRate, 22050u); // the first audio stream wins
    EXPECT_EQ(info.channels, 1u);

    SourceInfo stopped;
    // 0/0 parses to zero without error; rejecting such a rate is left to check_stream_fields.
    parse_probe_lines({"codec_type=video", "r_frame_rate=0/0"}, stopped);
    EXPECT_EQ(stopped.fpsNum, 0u);
    // A value that is not a number, or one that is too large, throws instead of being skipped.
    EXPECT_THROW(parse_probe_lines({"codec_type=video", "width=abc"}, stopped),
                 std::invalid_argument);
    EXPECT_THROW(parse_probe_lines({"codec_type=video", "width=99999999999"}, stopped),
                 std::out_of_range);
}

TEST(FilmSourceTest, ProgramPathsAndCommandLines) {
    // The ffprobe path keeps the folder and extension of the ffmpeg path and changes only the
    // name.
    EXPECT_EQ(ffprobe_path_for("ffmpeg"), fs::path("ffprobe"));
    EXPECT_EQ(ffprobe_path_for(fs::path("tools") / "ffmpeg.exe"),
              fs::path("tools") / "ffprobe.exe");

    SourceInfo info;
    info.fpsNum = 30000;
    info.fpsDen = 1001;
    info.channels = 2;
    // A name with a space is quoted. Video is forced to a constant rate at the probed fraction and
    // written as raw BGRA to stdout. Sound is always resampled to 48 kHz with the probed channel
    // count.
    EXPECT_EQ(ffmpeg_video_command("ffmpeg", "a b.4xm", info),
              L"ffmpeg -v error -nostdin -i \"a b.4xm\" -map 0:v:0 -fps_mode cfr -r 30000/1001 "
              L"-f rawvideo -pix_fmt bgra pipe:1");
    ConvertOptions options;
    EXPECT_EQ(ffmpeg_audio_command(options, "f.4xm", info),
              L"ffmpeg -v error -nostdin -i f.4xm -map 0:a:0 -f s16le -acodec pcm_s16le -ar 48000 "
              L"-ac 2 pipe:1");
}

TEST(FilmSourceTest, ProbeWithoutFfprobe) {
    test::TempDir dir;
    test::write_file(dir / "f.4xm", test::minimal_4xm(3, 16, 16));
    ConvertOptions options;
    // ffprobe is looked for next to this ffmpeg, in a folder that does not exist, so it cannot run
    // although the film exists.
    options.ffmpeg = dir / "nowhere" / "ffmpeg";
    SourceInfo info;
    std::string error;
    EXPECT_FALSE(probe_4xm(dir / "f.4xm", options, info, &error));
    EXPECT_EQ(error, "nao foi possivel executar o ffprobe (instale o FFmpeg ou informe o caminho)");
    // A missing film gives its own message, checked by its prefix.
    EXPECT_FALSE(probe_4xm(dir / "none.4xm", options, info, &error));
    EXPECT_EQ(error.rfind("filme nao encontrado: ", 0), 0u) << error;
}

TEST(FilmSourceTest, ProbeReadsTheStreams) {
    if (const std::string why = test::film_tools_missing(); !why.empty()) {
        GTEST_SKIP() << why;
    }
    test::TempDir dir;
    // Sound and a 12.5 fps rate, so the probe must report them as 22050 Hz, 1 channel and 25/2.
    test::make_film(dir / "f.4xm",
                    "--size 96x64 --fps 12.5 --audio adpcm --channels 1 --rate 22050");
    SourceInfo info;
    std::string error;
    ASSERT_TRUE(probe_4xm(dir / "f.4xm", ConvertOptions{}, info, &error)) << error;
    EXPECT_EQ(info.width, 96u);
    EXPECT_EQ(info.height, 64u);
    EXPECT_EQ(info.fpsNum, 25u);
    EXPECT_EQ(info.fpsDen, 2u);
    EXPECT_EQ(info.sampleRate, 22050u);
    EXPECT_EQ(info.channels, 1u);

    // A file that only starts with "RIFF" must be refused by ffprobe itself.
    test::write_file(dir / "junk.4xm", "RIFF but not a film");
    EXPECT_FALSE(probe_4xm(dir / "junk.4xm", ConvertOptions{}, info, &error));
    EXPECT_EQ(error, "o ffprobe recusou junk.4xm");
}

} // namespace
} // namespace vk
