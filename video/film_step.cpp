/*
 * Turns every 4XM film named in the data manifest into an MP4 under video/ and records each one in
 * the catalogue video/manifest.toml. convert_films reads the film list, refuses unsafe paths,
 * loads the previous catalogue into a FilmRun shared by all films, then hands each film in
 * manifest order to convert_film. convert_film checks the source digest, then either reuses the
 * earlier MP4 or encodes to a temporary file, optionally verifies it, and moves it into place. The
 * first missing-tool message stored in result.error marks that film and every later one absent.
 * The catalogue is written only after every film has been handled, so a fatal failure leaves the
 * previous catalogue in place.
 */
#include "video/film_step.h"

#include "disc/runtime_data.h"
#include "foundation/file_write.h"
#include "foundation/sha256.h"
#include "foundation/text.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>

namespace vk::builder::video {

namespace fs = std::filesystem;

namespace {

// First line of every catalogue written; it is a TOML comment, so parsers skip it.
const char* const kCatalogueComment = "# Gerado pelo Varnok Builder a partir dos discos do usuario "
                                      "(docs/planos/VK12-PLANO.md). Nao versionar.";

// Changes only 'A' to 'Z', with no locale, so the same name always folds the same way in
// unique_name.
std::string lower_ascii(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') {
            c = char(c - 'A' + 'a');
        }
    }
    return text;
}

// Returns `fallback` for a missing key, a non-number, or a double that is not whole or not within
// int64 range: 30.0 gives 30, 29.97 gives the fallback. The 9.2e18 bound is below the int64
// maximum, so the cast is defined.
int64_t integer_of(const toml::table& t, const char* key, int64_t fallback) {
    const toml::node* n = t.get(key);
    if (!n) {
        return fallback;
    }
    if (auto v = n->value_exact<int64_t>()) {
        return *v;
    }
    if (auto d = n->value_exact<double>()) {
        if (std::isfinite(*d) && *d == std::floor(*d) && std::fabs(*d) < 9.2e18) {
            return int64_t(*d);
        }
    }
    return fallback;
}

// A missing or non-numeric key gives 0; an integer is accepted too, so psnr_min = 40 reads as
// 40.0.
double floating_of(const toml::table& t, const char* key) {
    const toml::node* n = t.get(key);
    if (!n) {
        return 0;
    }
    if (auto d = n->value_exact<double>()) {
        return *d;
    }
    if (auto v = n->value_exact<int64_t>()) {
        return double(*v);
    }
    return 0;
}

// A missing key or a value of another type gives an empty string.
std::string string_of(const toml::table& t, const char* key) {
    const toml::node* n = t.get(key);
    if (n) {
        if (auto s = n->value_exact<std::string>()) {
            return *s;
        }
    }
    return {};
}

// Reads back what film_lines wrote, so a reused entry carries the same figures as when it was
// converted. fps itself is not read; fps_den defaults to 1 and the rest to 0. vtrk.frames mirrors
// frames.
void take_figures(const toml::table& t, FilmEntry& e) {
    SourceInfo& s = e.source;
    s.frames = uint32_t(integer_of(t, "quadros", 0));
    s.vtrk.frames = s.frames;
    s.fpsNum = uint32_t(integer_of(t, "fps_num", 0));
    s.fpsDen = uint32_t(integer_of(t, "fps_den", 1));
    s.width = uint32_t(integer_of(t, "largura", 0));
    s.height = uint32_t(integer_of(t, "altura", 0));
    s.vtrk.displayWidth = uint32_t(integer_of(t, "largura_exibida", 0));
    s.vtrk.displayHeight = uint32_t(integer_of(t, "altura_exibida", 0));
    s.sampleRate = uint32_t(integer_of(t, "taxa_audio_fonte", 0));
    s.channels = uint32_t(integer_of(t, "canais", 0));
    s.videoEnd100ns = integer_of(t, "fim_video_100ns", 0);
    s.audioEnd100ns = integer_of(t, "fim_audio_100ns", 0);
    s.audioSamples = uint32_t(integer_of(t, "amostras_audio", 0));
    e.verify.audioDelaySamples = int32_t(integer_of(t, "atraso_audio_amostras", 0));
    e.verify.psnrMin = floating_of(t, "psnr_min");
    e.verify.psnrMean = floating_of(t, "psnr_med");
    e.verify.audioSnr = floating_of(t, "snr_audio");
}

// Writes the keys in one fixed order, so the same entry always gives the same text. fps is derived
// for readers only, e.g. 30000/1001 prints 29.970030; a zero denominator prints 0.
std::string film_lines(const FilmEntry& e) {
    const SourceInfo& s = e.source;
    const double fps = s.fpsDen ? double(s.fpsNum) / double(s.fpsDen) : 0.0;
    char buffer[1200];
    std::snprintf(buffer, sizeof(buffer),
                  "arquivo = %s\n"
                  "quadros = %u\n"
                  "fps = %.6f\n"
                  "fps_num = %u\n"
                  "fps_den = %u\n"
                  "largura = %u\n"
                  "altura = %u\n"
                  "largura_exibida = %u\n"
                  "altura_exibida = %u\n"
                  "taxa_audio_fonte = %u\n"
                  "canais = %u\n"
                  "fim_video_100ns = %lld\n"
                  "fim_audio_100ns = %lld\n"
                  "amostras_audio = %u\n"
                  "atraso_audio_amostras = %d\n"
                  "psnr_min = %.3f\n"
                  "psnr_med = %.3f\n"
                  "snr_audio = %.2f\n"
                  "sha256 = %s\n"
                  "fonte_sha256 = %s\n",
                  toml_quote(e.arquivo).c_str(), s.frames, fps, s.fpsNum, s.fpsDen, s.width,
                  s.height, s.vtrk.displayWidth, s.vtrk.displayHeight, s.sampleRate, s.channels,
                  static_cast<long long>(s.videoEnd100ns), static_cast<long long>(s.audioEnd100ns),
                  s.audioSamples, e.verify.audioDelaySamples, e.verify.psnrMin, e.verify.psnrMean,
                  e.verify.audioSnr, toml_quote(e.sha256).c_str(),
                  toml_quote(e.fonteSha256).c_str());
    return buffer;
}

// Two films of one disc whose names differ only after their last dot would share one MP4;
// the later one gets a numbered name so every entry keeps its own file.
std::string unique_name(const std::string& name, std::set<std::string>& used) {
    std::string candidate = name;
    const std::string stem = name.substr(0, name.size() - 4);
    // insert fails while the lower-cased candidate is already taken. Example: with intro.mp4 used,
    // INTRO.mp4 becomes INTRO_2.mp4, then INTRO_3.mp4. The stem drops the last four characters
    // because mp4_name_for always ends names with ".mp4".
    for (int k = 2; !used.insert(lower_ascii(candidate)).second; ++k) {
        candidate = stem + "_" + std::to_string(k) + ".mp4";
    }
    return candidate;
}

// A failure to write one of the step's own files: the file and the system's error.
bool write_failed(std::string* error, FilmResult& result, const fs::path& file,
                  const std::error_code& code) {
    // Storing the code lets the caller tell a write failure from any other failed step.
    result.writeError = code;
    return set_error(error, "nao foi possivel gravar " + to_utf8(file) + " (" +
                                describe_error(code) + ")");
}

// Through manifest.toml.tmp: a catalogue cut short by a full disk never takes the
// place of the good one.
bool write_catalogue(const fs::path& video, const std::vector<FilmEntry>& entries,
                     FilmResult& result, std::string* error) {
    // Called once, after every film has been handled, so the catalogue lists the entries in
    // manifest order.
    const fs::path catalogue = video / "manifest.toml";
    if (const std::error_code ec = replace_file_contents(catalogue, film_catalogue_text(entries))) {
        return write_failed(error, result, catalogue, ec);
    }
    return true;
}

// The work on one film reports its failures as text; an exception beneath it (a number in
// ffprobe's output that does not parse, a path that does not convert) becomes such a
// text too, so it fails the film with its name instead of ending the caller.
template <typename Work, typename Figures>
bool guarded(Work work, const fs::path& source, const fs::path& output,
             const ConvertOptions& options, Figures& figures, std::string* message) {
    // Only std::exception is turned into text; `message` is written through without a null check,
    // so callers pass a local.
    try {
        return work(source, output, options, figures, message);
    } catch (const std::exception& e) {
        *message = e.what();
        return false;
    }
}

} // namespace

std::string toml_quote(const std::string& text) {
    // Appended, not inserted in front of the escaped text: GCC 12 at -O3 takes that insert
    // for an overlapping copy (a false -Wrestrict).
    std::string quoted = "\"";
    // Example: INTRO.mp4 becomes "INTRO.mp4" including the quotes.
    quoted += vk::toml_escape(text);
    quoted += '"';
    return quoted;
}

// A header, then one [[filme]] table per entry in vector order. An absent entry carries only
// original, ausente and fonte_sha256, with no arquivo or figures.
std::string film_catalogue_text(const std::vector<FilmEntry>& entries) {
    std::string text = std::string(kCatalogueComment) +
                       "\nversao = 1\nconversor = " + toml_quote(kConverterId) + "\n";
    for (const FilmEntry& e : entries) {
        text += "\n[[filme]]\noriginal = " + toml_quote(e.original) + "\n";
        if (e.ausente) {
            text += "ausente = true  # nao convertido: sem FFmpeg ou sem codificador de video no "
                    "Windows\nfonte_sha256 = " +
                    toml_quote(e.fonteSha256) + "\n";
        } else {
            text += film_lines(e);
        }
    }
    return text;
}

// Plain substring match: these markers must keep matching the texts the converters emit, such as
// the "Media Foundation indisponivel" message from acquire_media_foundation. A match makes the
// failure soft instead of fatal.
bool is_missing_tool_error(const std::string& message) {
    for (const char* marker : {"Media Foundation indisponivel", "codificador H.264 indisponivel",
                               "codificador AAC indisponivel", "instale o FFmpeg"}) {
        if (message.find(marker) != std::string::npos) {
            return true;
        }
    }
    return false;
}

std::string sha256_of_file(const fs::path& file) {
    return vk::sha256_file_or_empty_input(file);
}

// Keeps lines of the form "file <a> <b> <digest> <path>" whose path ends in .4XM in any case. The
// path is the rest of the line with leading blanks trimmed, so it may contain spaces, and it keeps
// its original case. A missing file or no matching lines gives an empty list.
std::vector<FilmListItem> read_film_list(const fs::path& manifest) {
    std::vector<FilmListItem> films;
    std::ifstream in(manifest, std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
        // Strips the CR of CRLF line ends, so the path and its extension test see no trailing
        // '\r'.
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (line.size() < 5 || line.compare(0, 5, "file ") != 0) {
            continue;
        }
        std::istringstream fields(line);
        std::string keyword, first, second, digest;
        if (!(fields >> keyword >> first >> second >> digest)) {
            continue;
        }
        std::string path;
        std::getline(fields, path);
        const size_t start = path.find_first_not_of(" \t");
        path = start == std::string::npos ? std::string() : path.substr(start);
        const std::string upper = to_upper_ascii(path);
        if (upper.size() >= 4 && upper.compare(upper.size() - 4, 4, ".4XM") == 0) {
            films.emplace_back(path, digest);
        }
    }
    return films;
}

// The file name is taken after the last '/', and the extension is cut at its last dot. The
// disc-two prefix is tested on the upper-cased whole path, so its case does not matter. ".D2" is
// added after the cut, so it survives. Example: "MY FILM.4XM" gives "MY_FILM.mp4".
std::string mp4_name_for(const std::string& discPath) {
    const std::string upper = to_upper_ascii(discPath);
    const size_t slash = upper.rfind('/');
    std::string name = slash == std::string::npos ? upper : upper.substr(slash + 1);
    const size_t dot = name.rfind('.');
    if (dot != std::string::npos) {
        name.resize(dot);
    }
    if (upper.compare(0, 8, "_DISCO2/") == 0) {
        name += ".D2";
    }
    for (char& c : name) {
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '_' && c != '-') {
            c = '_';
        }
    }
    return name + ".mp4";
}

// A missing file or a parse error gives an empty map and leaves converterId untouched. A table
// without a string "original" is skipped, and a later table with the same original replaces the
// earlier one.
std::map<std::string, toml::table> load_film_catalogue(const fs::path& file,
                                                       std::string& converterId) {
    std::map<std::string, toml::table> tables;
    std::error_code ec;
    if (!fs::exists(file, ec)) {
        return tables;
    }
    toml::table root;
    try {
        root = toml::parse_file(to_utf8(file));
    } catch (const toml::parse_error&) {
        return tables;
    }
    // Becomes empty when "conversor" is absent, which fails the converter check in reuse_earlier
    // for every film.
    converterId = string_of(root, "conversor");
    if (const toml::array* films = root["filme"].as_array()) {
        for (const toml::node& node : *films) {
            const toml::table* t = node.as_table();
            if (!t) {
                continue;
            }
            if (auto original = t->get_as<std::string>("original")) {
                tables[original->get()] = *t;
            }
        }
    }
    return tables;
}

namespace {

// What the conversions of one step share: where films are read and written, the step's
// options, the catalogue of the run before and the result so far.
struct FilmRun {
    const fs::path& disc;
    const fs::path& video;
    const FilmOptions& options;
    const std::map<std::string, toml::table>& catalogue;
    const std::string& converterId;
    FilmResult& result;
    std::string* error;
};

// The MP4 of the run before is kept when it came from this converter and this source and
// is still the file that run wrote.
bool reuse_earlier(const FilmRun& run, const fs::path& mp4, FilmEntry& entry) {
    // Short-circuit order means the MP4 is hashed only after the entry, converter id and source
    // digest all match. A different converter id discards every earlier MP4.
    const auto old = run.catalogue.find(entry.original);
    std::error_code ec;
    if (old == run.catalogue.end() || run.converterId != kConverterId ||
        string_of(old->second, "fonte_sha256") != entry.fonteSha256 ||
        !fs::is_regular_file(mp4, ec) || sha256_of_file(mp4) != string_of(old->second, "sha256")) {
        return false;
    }
    entry.sha256 = string_of(old->second, "sha256");
    take_figures(old->second, entry);
    return true;
}

// Yes: the temporary MP4 was written. Absent: the film is skipped and the step goes on. Failed:
// the error is set and the step stops.
enum class Encoded { Yes, Absent, Failed };

// A missing tool leaves this film and every later one absent (result.error says why);
// any other failure fails the step.
Encoded encode_film(const FilmRun& run, const fs::path& source, const fs::path& temp,
                    const ConvertOptions& convert, FilmEntry& entry) {
    // Once a missing tool has been reported, later films are not attempted at all.
    if (!run.result.error.empty()) {
        return Encoded::Absent;
    }
    std::string message;
    std::error_code writeError;
    // Adapts convert_4xm to guarded's five-argument shape, capturing writeError so that a file
    // write failure can be told apart from an encoding failure.
    const auto encode = [&writeError](const fs::path& film, const fs::path& output,
                                      const ConvertOptions& o, SourceInfo& info, std::string* m) {
        return convert_4xm(film, output, o, info, m, &writeError);
    };
    if (guarded(encode, source, temp, convert, entry.source, &message)) {
        return Encoded::Yes;
    }
    // Checked before the message test, so a write failure stays fatal even if its text happens to
    // contain a missing-tool marker.
    if (writeError) {
        run.result.writeError = writeError;
        set_error(run.error, entry.original + ": nao foi possivel gravar " + to_utf8(temp) + " (" +
                                 describe_error(writeError) + ")");
        return Encoded::Failed;
    }
    if (!is_missing_tool_error(message)) {
        set_error(run.error, entry.original + ": " + message);
        return Encoded::Failed;
    }
    // Only the first soft failure is stored; the step still returns success.
    run.result.error = message;
    if (run.options.log) {
        run.options.log("filmes NAO convertidos: " + message +
                        " (o jogo pula os filmes; corrija e gere de novo)");
    }
    return Encoded::Absent;
}

// The MP4 must decode to as many frames as the source has.
bool verify_film(const FilmRun& run, const fs::path& source, const fs::path& temp,
                 const ConvertOptions& convert, FilmEntry& entry) {
    std::string message;
    if (!guarded(verify_mp4, source, temp, convert, entry.verify, &message)) {
        return set_error(run.error, entry.original + ": " + message);
    }
    // All three counts must agree. Example: a source of 1500 frames whose MP4 decodes to 1499
    // fails the film.
    if (entry.verify.sourceFrames != entry.verify.mp4Frames ||
        entry.verify.sourceFrames != entry.source.frames) {
        return set_error(run.error,
                         entry.original + ": o MP4 tem " + std::to_string(entry.verify.mp4Frames) +
                             " quadros, a fonte " + std::to_string(entry.verify.sourceFrames));
    }
    return true;
}

void log_converted(const FilmOptions& options, const FilmEntry& entry) {
    if (!options.log) {
        return;
    }
    char line[320];
    // A line longer than the 320-byte buffer is cut short by snprintf, not overrun.
    std::snprintf(line, sizeof(line),
                  "filme %s: %u quadros %ux%u, PSNR med %.2f min %.2f dB, audio atraso %d "
                  "amostras SNR %.1f dB",
                  entry.original.c_str(), entry.source.frames, entry.source.width,
                  entry.source.height, entry.verify.psnrMean, entry.verify.psnrMin,
                  entry.verify.audioDelaySamples, entry.verify.audioSnr);
    options.log(line);
}

// One film from `source` into video/<entry.arquivo>: reused, converted, or left absent.
// False when it fails the step (the error is set).
bool convert_film(const FilmRun& run, const fs::path& source, FilmEntry& entry) {
    const fs::path mp4 = run.video / entry.arquivo;
    const std::string digest = sha256_of_file(source);
    // Checked before reuse, so a changed source is fatal even when an earlier MP4 would otherwise
    // match.
    if (digest != entry.fonteSha256) {
        return set_error(run.error,
                         entry.original +
                             ": a fonte nao confere com o manifesto dos dados (SHA-256 " + digest +
                             ", esperado " + entry.fonteSha256 + ")");
    }
    if (reuse_earlier(run, mp4, entry)) {
        ++run.result.reused;
        return true;
    }
    // Kept next to the final MP4, so replace_file moves it within one folder.
    const fs::path temp = run.video / path_from_utf8(entry.arquivo + ".tmp.mp4");
    std::error_code ec;
    // Clears a temporary left by an interrupted run before encoding starts.
    fs::remove(temp, ec);
    ConvertOptions convert = run.options.convert;
    // Copies the step's cancel flag into the converter's options, so a conversion can stop
    // mid-film.
    convert.cancel = run.options.cancel;
    const Encoded encoded = encode_film(run, source, temp, convert, entry);
    if (encoded == Encoded::Failed) {
        return false;
    }
    if (encoded == Encoded::Absent) {
        // Drops any partial output; the entry keeps fonte_sha256 but no sha256.
        fs::remove(temp, ec);
        entry.ausente = true;
        return true;
    }
    if (run.options.verify && !verify_film(run, source, temp, convert, entry)) {
        return false;
    }
    // The final MP4 is replaced only after encoding and verification have succeeded, so a failure
    // keeps the earlier file in place.
    if (const std::error_code moved = replace_file(temp, mp4)) {
        return write_failed(run.error, run.result, mp4, moved);
    }
    // The digest of the file as moved into place; the next run's reuse_earlier compares against
    // it.
    entry.sha256 = sha256_of_file(mp4);
    log_converted(run.options, entry);
    ++run.result.converted;
    return true;
}

} // namespace

bool convert_films(const fs::path& dataDir, const FilmOptions& options, FilmResult& result,
                   std::string* error) {
    // Reset first, so counters and errors from an earlier call never carry over.
    result = FilmResult{};
    const fs::path video = dataDir / "video";
    const fs::path disc = dataDir / "disc";
    std::error_code ec;
    const fs::path merged = dataDir / "arquivos.manifest";
    // arquivos.manifest is preferred when it is a regular file; otherwise disc.manifest is read.
    const fs::path manifest = fs::is_regular_file(merged, ec) ? merged : dataDir / "disc.manifest";
    const std::vector<FilmListItem> films = read_film_list(manifest);
    // Also reached when neither manifest can be read, since read_film_list then returns nothing.
    if (films.empty()) {
        return set_error(error, "nenhum filme 4X no manifesto dos dados (dados incompletos)");
    }
    // The paths decide what is read and written below `disc` and `video`: a manifest that
    // names anything outside them is refused before anything is touched.
    for (const FilmListItem& film : films) {
        if (!vk::disc::is_safe_relative_path(film.first)) {
            return set_error(error,
                             "caminho de filme invalido no manifesto dos dados: " + film.first);
        }
    }
    fs::create_directories(video, ec);
    if (ec) {
        return set_error(error, "nao foi possivel criar " + to_utf8(video));
    }
    std::string converterId;
    const std::map<std::string, toml::table> catalogue =
        load_film_catalogue(video / "manifest.toml", converterId);
    const FilmRun run{disc, video, options, catalogue, converterId, result, error};

    std::vector<FilmEntry> entries;
    std::set<std::string> usedNames; // lower case: Windows folders ignore case
    const size_t n = films.size();
    for (size_t i = 0; i < n; ++i) {
        // Checked before each film. A cancel leaves the previous catalogue unwritten over, while
        // MP4s already finished in this run stay on disk.
        if (options.cancel && options.cancel->load()) {
            return set_error(error, "cancelado");
        }
        FilmEntry entry;
        // The catalogue key is upper case, but the source path below keeps the manifest's own
        // case.
        entry.original = to_upper_ascii(films[i].first);
        entry.fonteSha256 = films[i].second;
        entry.arquivo = unique_name(mp4_name_for(entry.original), usedNames);
        const fs::path source = disc / path_from_utf8(films[i].first);
        if (options.progress) {
            // Reported before each film: with 4 films, 0, 0.25, 0.5 and 0.75, then 1.0 once the
            // catalogue is written.
            options.progress(double(i) / double(n), entry.original);
        }
        if (!convert_film(run, source, entry)) {
            return false;
        }
        entries.push_back(std::move(entry));
    }

    if (!write_catalogue(video, entries, result, error)) {
        return false;
    }
    if (options.progress) {
        options.progress(1.0, "filmes prontos");
    }
    return true;
}

} // namespace vk::builder::video
