#include "tests/video/film_fixture.h"

#include "foundation/file_util.h"
#include "foundation/process.h"
#include "foundation/text.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

namespace vk::test {

namespace {

// Writes v in little-endian order over bytes that must already exist; 68 becomes 44 00 00 00.
void put32(std::string& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        b[at + i] = char((v >> (8 * i)) & 0xFF);
    }
}

// Collects every output line the callback gets. *code is -1 when the process did not start,
// otherwise its exit code.
std::vector<std::string> run_lines(const std::wstring& command, int* code) {
    std::vector<std::string> lines;
    const ProcessResult r = run_process(
        command, L"", {}, [&](const std::string& line) { lines.push_back(line); }, nullptr, false,
        60000);
    *code = r.started ? r.exitCode : -1;
    return lines;
}

} // namespace

std::string film_tools_missing() {
#ifndef VK_MK4XM
    // Without mk4xm this always returns a reason, so every film test that checks it is skipped.
    return "sem o mk4xm da compilacao do host e sem FFmpeg nesta plataforma";
#else
    // A function-local static runs its initializer once per process, and a reason is returned
    // unless both tools exit with 0.
    static const std::string why = [] {
        int code = -1;
        run_lines(L"ffmpeg -version", &code);
        int probeCode = -1;
        run_lines(L"ffprobe -version", &probeCode);
        return code == 0 && probeCode == 0 ? std::string() : std::string("FFmpeg ausente");
    }();
    return why;
#endif
}

void make_film(const std::filesystem::path& film, const std::string& args) {
#ifdef VK_MK4XM
    std::filesystem::create_directories(film.parent_path());
    // std::system hands this to the shell. The film path is single-quoted so it stays one word,
    // and args go in unquoted so they split into separate options.
    const std::string command = std::string(VK_MK4XM) + " '" + to_utf8(film) + "' " + args;
    // A fatal assertion in a helper only returns from make_film; the calling test goes on unless
    // it checks for the failure.
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
#else
    (void)film;
    (void)args;
    FAIL() << "mk4xm is a host tool";
#endif
}

std::string minimal_4xm(uint32_t frames, uint32_t width, uint32_t height, size_t padding) {
    // The explicit length 12 is needed because the literal holds NUL bytes: "RIFF", a 4-byte size
    // filled in below, and "4XMV".
    std::string b = std::string("RIFF\0\0\0\0"
                                "4XMV",
                                12) +
                    std::string(padding, 'x');
    // The tag offset is 12 + padding. The field offsets below are from the tag, and the body
    // begins at tag + 8.
    const size_t tag = b.size();
    b += "vtrk";
    b += std::string(4 + 68, '\0');
    put32(b, tag + 4, 68);
    put32(b, tag + 24, frames);
    put32(b, tag + 36, width);
    put32(b, tag + 40, height);
    // The RIFF size excludes its own 8-byte tag and size field: with no padding the string is 12 +
    // 8 + 68 = 88 bytes, so 80 is stored.
    put32(b, 4, uint32_t(b.size() - 8));
    return b;
}

std::wstring fake_ffmpeg_command(long outBytes, long errBytes, long sleepMs, int exitCode) {
    // The .exe suffix is added only where kWin32Handles is set.
    const std::string exe = std::string("fake_ffmpeg") + (kWin32Handles ? ".exe" : "");
    return quote_arg(wide_from_path(exe_dir() / exe)) + L" " +
           from_utf8(std::to_string(outBytes) + " " + std::to_string(errBytes) + " " +
                     std::to_string(sleepMs) + " " + std::to_string(exitCode));
}

std::vector<std::string> ffprobe_streams(const std::filesystem::path& file) {
    int code = -1;
    // default=nw=1 prints bare key=value lines without the [STREAM] section wrappers.
    auto lines = run_lines(L"ffprobe -v error -count_frames -show_entries "
                           L"stream=codec_name,codec_type,width,height,r_frame_rate,"
                           L"nb_read_frames,sample_rate,channels -of default=nw=1 " +
                               quote_arg(wide_from_path(file)),
                           &code);
    // EXPECT, not ASSERT, so the lines still come back and the caller's own checks show what
    // ffprobe printed.
    EXPECT_EQ(code, 0);
    return lines;
}

} // namespace vk::test

namespace vk::test {

std::string replace_path_variable(const std::string& value) {
    const char* old = std::getenv("PATH");
    // The value is copied before PATH changes. An unset PATH comes back as an empty string.
    const std::string previous = old ? old : "";
#ifdef _WIN32
    _putenv_s("PATH", value.c_str());
#else
    setenv("PATH", value.c_str(), 1);
#endif
    return previous;
}

} // namespace vk::test

namespace vk::test {

// Polls every 5 ms. The error_code overload keeps exists from throwing. The flag is raised even
// when 60 s pass without the file, so a conversion that never creates it is still cancelled.
void cancel_when_created(std::filesystem::path file, std::atomic<bool>& cancel) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    std::error_code ec;
    while (!std::filesystem::exists(file, ec) && std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    cancel.exchange(true);
}

} // namespace vk::test
