/*
 * Turns the words of the vk-builder command line into a `ConsoleOptions`, most of it the build
 * `Request`, plus the films folder and the audio input and output paths. `parse_console_args` runs
 * first; `choose_mode` then reads the filled options to decide which of the three jobs runs. While
 * a build runs, `ProgressPrinter` turns progress callbacks into lines, printing only when the
 * shown percentage or step changes, and `log_line_shown` filters log lines when the output is not
 * verbose.
 */
#include "cli/console_options.h"

#include "foundation/text.h"

#include <cstdint>

namespace vk::cli {

const char* const kUsageText =
    "uso: vk-builder --disc <disco 1.cdi> --disc2 <disco 2.cdi> --out <pasta> [--kit <pasta>] "
    "[--sdl3 <pasta>]\n"
    "                [--vcvars <vcvars64.bat> | --vswhere <vswhere.exe>] [--clean] [--name "
    "<subpasta>]\n"
    "                [--ffmpeg <ffmpeg.exe>]  decodificador dos filmes 4X (padrao: ffmpeg no "
    "PATH)\n"
    "                [--projeto <pasta>]      exporta o projeto C++ editavel\n"
    "                [--portatil | --documentos]  local dos saves (instalacao.toml)\n"
    "  vk-builder --de-projeto <pasta> --out <pasta> [--disc <cdi> --disc2 <cdi>]   compila o "
    "projeto (mods)\n"
    "                [--verify-vblanks N] [--tipo Release|Debug]\n"
    "  vk-builder --disc <cdi> --disc2 <cdi> --out <recursos> --projeto <pasta> "
    "--somente-exportar\n"
    "                (valida, prepara os dados em <recursos>, gera o C++ e exporta; sem "
    "compilador)\n"
    "  vk-builder --filmes <pasta data> [--ffmpeg <ffmpeg.exe>]\n"
    "  vk-builder --audio-mod <entrada.wav> <saida.ADP>   (WAV PCM -> stream ADPCM do jogo, "
    "para\n"
    "                mods\\assets\\STREAMS: dublagem e trilhas; mono ou estereo, a taxa do WAV)\n"
    "                (so converte os filmes 4X de uma pasta data\\ ja preparada em "
    "data\\video)\n";

namespace {

// A decimal number from 1 to 2^32 - 1, after optional blanks and a plus sign. A minus
// sign is refused: the usual unsigned conversion would turn "-1" into 4294967295
// VBlanks, a boot test of more than two years. 0 is refused too: the game then has no
// VBlank limit, never prints the line the boot test waits for and runs into its
// time-out.
bool parse_vblanks(const std::wstring& text, uint32_t& value) {
    // Leading blanks and tabs are skipped, then one optional plus sign, and then at least one
    // digit must follow: "  +120x" gives 120, while "x", "+" and "-1" are refused.
    size_t i = 0;
    while (i < text.size() && (text[i] == L' ' || text[i] == L'\t')) {
        ++i;
    }
    if (i < text.size() && text[i] == L'+') {
        ++i;
    }
    if (i == text.size() || text[i] < L'0' || text[i] > L'9') {
        return false;
    }
    // The sum is kept in 64 bits and checked after each digit, so "4294967296" is refused before
    // it can wrap around. On any refusal `value` is left as it was.
    uint64_t number = 0;
    for (; i < text.size() && text[i] >= L'0' && text[i] <= L'9'; ++i) {
        number = number * 10 + static_cast<uint64_t>(text[i] - L'0');
        if (number > UINT32_MAX) {
            return false;
        }
    }
    if (number == 0) {
        return false;
    }
    // Anything after the number is ignored, as the standard conversion does.
    value = static_cast<uint32_t>(number);
    return true;
}

} // namespace

ParseOutcome parse_console_args(const std::vector<std::wstring>& words, ConsoleOptions& options,
                                std::wstring* badValue) {
    builder::Request& r = options.request;
    // Options that take the next word, and where it goes.
    struct PathOption {
        const wchar_t* name;
        std::filesystem::path* target;
    };
    // A path option given twice keeps the last value, since each match simply overwrites its
    // target.
    const PathOption pathOptions[] = {
        {L"--disc", &r.disc1},
        {L"--disc2", &r.disc2},
        {L"--out", &r.out},
        {L"--kit", &r.kit},
        {L"--sdl3", &r.sdl3},
        {L"--ffmpeg", &r.ffmpeg},
        {L"--filmes", &options.films},
        {L"--vcvars", &r.vcvars},
        {L"--vswhere", &r.vswhere},
        {L"--projeto", &r.projectDir},
        {L"--de-projeto", &r.fromProject},
    };
    for (size_t i = 0; i < words.size(); ++i) {
        const std::wstring& word = words[i];
        // Whether a word follows; the options that need one return Usage when the word is last.
        const bool hasValue = i + 1 < words.size();
        bool matched = false;
        for (const PathOption& option : pathOptions) {
            if (word == option.name) {
                if (!hasValue) {
                    return ParseOutcome::Usage;
                }
                *option.target = vk::path_from_wide(words[++i]);
                matched = true;
                break;
            }
        }
        if (matched) {
            continue;
        }
        // `portableSaves` stays unset when neither flag appears; when both appear, the later one
        // wins.
        if (word == L"--portatil") {
            r.portableSaves = true;
        } else if (word == L"--documentos") {
            r.portableSaves = false;
        } else if (word == L"--clean") {
            r.clean = true;
        } else if (word == L"--somente-exportar") {
            r.exportOnly = true;
        } else if (word == L"--audio-mod") {
            // Needs two more words: with three words and `--audio-mod` first, 0 + 2 < 3 passes,
            // while with two words it returns Usage.
            if (i + 2 >= words.size()) {
                return ParseOutcome::Usage;
            }
            options.audioIn = vk::path_from_wide(words[++i]);
            options.audioOut = vk::path_from_wide(words[++i]);
        } else if (!hasValue) {
            return ParseOutcome::Usage;
        } else if (word == L"--verify-vblanks") {
            // `i` has already moved to the value, so `words[i]` is the refused text handed back
            // for the message.
            if (!parse_vblanks(words[++i], r.verifyVblanks)) {
                if (badValue != nullptr) {
                    *badValue = words[i];
                }
                return ParseOutcome::BadVblankCount;
            }
        } else if (word == L"--name") {
            // The folder name stays wide, while the label and the build type are turned into
            // UTF-8; the build type is taken as given and not checked against Release or Debug
            // here.
            r.name = words[++i];
        } else if (word == L"--version-label") {
            r.versionLabel = vk::to_utf8(words[++i]);
        } else if (word == L"--tipo") {
            r.buildType = vk::to_utf8(words[++i]);
        } else {
            return ParseOutcome::Usage;
        }
    }
    return ParseOutcome::Ok;
}

Mode choose_mode(const ConsoleOptions& options) {
    // The audio conversion takes precedence over the films, and the films over a build, whatever
    // disc or build options were also given.
    if (!options.audioIn.empty()) {
        return Mode::AudioMod;
    }
    if (!options.films.empty()) {
        return Mode::Films;
    }
    return Mode::Build;
}

std::string ProgressPrinter::line(builder::Step step, double fraction) {
    // Truncated, not rounded: 0.999 shows as 99%, so 100% appears only for a fraction of 1.0 or
    // more.
    const int percent = static_cast<int>(fraction * 100);
    const int stepValue = static_cast<int>(step);
    // A repeated report of the same percentage and step gives an empty line, so frequent callbacks
    // print each value only once.
    if (percent == lastPercent_ && stepValue == lastStep_) {
        return {};
    }
    lastPercent_ = percent;
    lastStep_ = stepValue;
    return "[progresso] " + std::to_string(percent) + "% " + builder::step_label(step) + "\n";
}

bool log_line_shown(const std::string& line, bool verbose) {
    // Outside verbose mode only lines starting with "== ", "ERRO" or "OK:" pass.
    return verbose || line.rfind("== ", 0) == 0 || line.rfind("ERRO", 0) == 0 ||
           line.rfind("OK:", 0) == 0;
}

} // namespace vk::cli
