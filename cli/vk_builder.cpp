// vk-builder: the console program. One of three modes per run: the audio-mod converter,
// the film-only conversion of a prepared data folder, or a build.
#include "audio/audio_mod.h"
#include "builder/build.h"
#include "builder/kit_check.h"
#include "cli/console.h"
#include "cli/console_options.h"
#include "foundation/text.h"
#include "video/film_step.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace {

using namespace vk;
using vk::cli::ConsoleOptions;

// Raised by the console cancel handler and read by the build through callbacks.cancel.
std::atomic<bool> gCancel{false};
// Raised once build returns; the Win32 close handler polls it to stop waiting for a cancelled
// build.
std::atomic<bool> gFinished{false};

// Each rejected input prints an ERRO line on stderr and returns 1; success prints a one-line
// summary and returns 0.
int run_audio_mod(const ConsoleOptions& options) {
    std::string error;
    const auto sound = native::audio::load_sound(options.audioIn, &error);
    if (!sound) {
        std::fprintf(stderr, "ERRO: %s\n", error.c_str());
        return 1;
    }
    if (sound->channels != 1 && sound->channels != 2) {
        std::fprintf(stderr, "ERRO: %s tem %u canais; use mono ou estereo\n",
                     to_utf8(options.audioIn).c_str(), unsigned(sound->channels));
        return 1;
    }
    if (!native::audio::rate_fits_header(*sound)) {
        std::fprintf(stderr, "ERRO: %s tem %u Hz; taxa grande demais para o cabecalho do ADP\n",
                     to_utf8(options.audioIn).c_str(), unsigned(sound->sampleRate));
        return 1;
    }
    const std::vector<uint8_t> bytes = native::audio::encode_adp(*sound);
    if (native::audio::write_adp(options.audioOut, bytes)) {
        std::fprintf(stderr, "ERRO: nao foi possivel gravar %s\n",
                     to_utf8(options.audioOut).c_str());
        return 1;
    }
    // samples holds every channel's samples, so size / channels counts one channel; e.g. 88200
    // samples in stereo at 22050 Hz give 44100, shown as 2.0 s.
    const size_t perChannel = sound->samples.size() / sound->channels;
    std::printf("%s: %u Hz, %u canal(is), %.1f s -> %zu bytes (ADPCM da AICA)\n",
                to_utf8(options.audioOut).c_str(), unsigned(sound->sampleRate),
                unsigned(sound->channels), double(perChannel) / sound->sampleRate, bytes.size());
    return 0;
}

int run_films(const ConsoleOptions& options) {
    builder::video::FilmOptions films;
    // An empty ffmpeg path keeps the FilmOptions default.
    if (!options.request.ffmpeg.empty()) {
        films.convert.ffmpeg = options.request.ffmpeg;
    }
    // Each line is flushed at once so progress shows while the films convert.
    films.log = [](const std::string& line) {
        std::printf("%s\n", line.c_str());
        std::fflush(stdout);
    };
    builder::video::FilmResult result;
    std::string error;
    bool ok = false;
    // A thrown exception ends like a false return: its message goes to stderr and the exit code is
    // 1.
    try {
        ok = builder::video::convert_films(options.films, films, result, &error);
    } catch (const std::exception& e) {
        error = e.what();
    }
    if (!ok) {
        std::fprintf(stderr, "ERRO: %s\n", error.c_str());
        return 1;
    }
    // The folder can be processed while some films still fail; their error is appended to the
    // summary and the exit code is 1.
    const bool failed = !result.error.empty();
    std::printf("filmes: %d convertidos, %d reaproveitados%s%s\n", int(result.converted),
                int(result.reused), failed ? "; NAO convertidos: " : "",
                failed ? result.error.c_str() : "");
    return failed ? 1 : 0;
}

int run_build(const ConsoleOptions& options) {
    const builder::Request& request = options.request;
    // Exactly one disc is rejected; with neither disc, a project must be given, which is checked
    // next.
    if (request.disc1.empty() != request.disc2.empty()) {
        std::fprintf(stderr, "informe os dois discos (--disc e --disc2)\n");
        return 2;
    }
    if ((request.disc1.empty() && request.fromProject.empty()) || request.out.empty()) {
        std::fprintf(stderr, "uso: vk-builder --disc <disco 1.cdi> --disc2 <disco 2.cdi> --out "
                             "<pasta> (veja --help)\n");
        return 2;
    }
    // Installed only for a command line that passed the checks, so their errors exit without
    // touching signal handling.
    cli::install_cancel_handler(&gCancel, &gFinished);

    cli::ProgressPrinter printer;
    // Defined is enough, whatever the value.
    const bool verbose = std::getenv("VK_BUILDER_VERBOSE") != nullptr;
    builder::Callbacks callbacks;
    // The printer returns an empty string unless the whole percentage or the step changed, so
    // repeated fractions print nothing; the detail text is not used.
    callbacks.progress = [&printer](builder::Step step, double fraction, const std::string&) {
        const std::string line = printer.line(step, fraction);
        if (!line.empty()) {
            std::fputs(line.c_str(), stdout);
            std::fflush(stdout);
        }
    };
    callbacks.log = [verbose](const std::string& line) {
        if (cli::log_line_shown(line, verbose)) {
            std::printf("%s\n", line.c_str());
            std::fflush(stdout);
        }
    };
    callbacks.cancel = &gCancel;

    const builder::Result result = builder::build(request, callbacks);
    // Set on success and failure alike, before any output, so a close handler waiting on it can
    // return promptly.
    gFinished = true;
    if (result.ok) {
        if (request.exportOnly) {
            std::printf("exportado: %s\n", to_utf8(result.projectDir).c_str());
        } else {
            std::printf("instalado: %s\n", to_utf8(result.exePath).c_str());
            if (!result.warning.empty()) {
                std::printf("aviso: %s\n", result.warning.c_str());
            }
        }
        std::fflush(stdout);
        return 0;
    }
    // A cancelled build exits 3 and any other failure exits 1, both after naming the step and the
    // full log.
    std::printf("falhou em \"%s\": %s\n", builder::step_label(result.step), result.message.c_str());
    std::printf("log completo: %s\n", to_utf8(result.logPath).c_str());
    std::fflush(stdout);
    return result.cancelled ? 3 : 1;
}

} // namespace

// Exits 2 on a bad command line; otherwise it returns the chosen mode's own exit code.
int main(int argc, char** argv) {
    cli::console_init();
    ConsoleOptions options;
    // The parser expects the default kit to be in place already, so it is set before parsing.
    options.request.kit = vk::default_kit_dir();
    std::wstring badValue;
    switch (cli::parse_console_args(cli::console_words(argc, argv), options, &badValue)) {
    case cli::ParseOutcome::Usage:
        std::fputs(cli::kUsageText, stderr);
        return 2;
    case cli::ParseOutcome::BadVblankCount:
        std::fprintf(stderr, "--verify-vblanks: \"%s\" nao e um numero de 1 a 4294967295\n",
                     vk::to_utf8(badValue).c_str());
        return 2;
    case cli::ParseOutcome::Ok:
        break;
    }
    // The audio-mod and film-only modes return here; only Build falls through to run_build.
    switch (cli::choose_mode(options)) {
    case cli::Mode::AudioMod:
        return run_audio_mod(options);
    case cli::Mode::Films:
        return run_films(options);
    case cli::Mode::Build:
        break;
    }
    return run_build(options);
}
