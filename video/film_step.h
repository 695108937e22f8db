// The film step: every 4X Movie film (*.4XM) named by the prepared data's manifest
// becomes an MP4 in <data>/video, recorded in the film catalogue
// <data>/video/manifest.toml, which the built game reads.
//
// The catalogue is TOML, raw bytes with LF line ends:
//
//   # Gerado pelo Varnok Builder ... Nao versionar.
//   versao = 1
//   conversor = "<converter id>"
//
//   [[filme]]
//   original = "<disc path, upper case>"
//   arquivo = "<MP4 name>"            (or, for a film left out: ausente = true and
//   quadros = ...                      fonte_sha256 only)
//   ... twenty keys in a fixed order, ending with sha256 and fonte_sha256
//
// An MP4 is reused when the catalogue's converter id, the source digest and the MP4's own
// digest all still match. A missing outside component (FFmpeg, Media Foundation, an
// encoder) is a soft failure: the step succeeds and lists the films it could not convert
// as absent. Everything else is fatal and leaves the old catalogue as it was.
#pragma once

#include "video/film_convert.h"
#include "video/film_source.h"

#include <toml++/toml.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

namespace vk::builder::video {

// Names the conversion recipe; it does not follow ConvertOptions.
inline constexpr const char* kConverterId = "vk12-1 ffmpeg-4xm cfr h264-q100 aac-192-48k";

struct FilmOptions {
    ConvertOptions convert;
    bool verify = true;
    std::function<void(double fraction, const std::string& text)> progress;
    std::function<void(const std::string& line)> log;
    const std::atomic<bool>* cancel = nullptr;
};

struct FilmResult {
    uint32_t converted = 0;
    uint32_t reused = 0;
    std::string error; // the first soft-failure message
    // The system's error when the step failed because a file of its own (an MP4, the
    // catalogue) could not be written; empty for every other failure.
    std::error_code writeError;
};

struct FilmEntry {
    std::string original; // disc path, ASCII upper case
    std::string arquivo;  // MP4 name inside video/
    std::string fonteSha256;
    std::string sha256; // empty while absent
    bool ausente = false;
    SourceInfo source;
    VerifyStats verify;
};

// (disc path as written in the manifest, its SHA-256 as written there)
using FilmListItem = std::pair<std::string, std::string>;

bool convert_films(const std::filesystem::path& dataDir, const FilmOptions& options,
                   FilmResult& result, std::string* error);

std::vector<FilmListItem> read_film_list(const std::filesystem::path& manifest);

// MOVIE/INTRO.4XM -> INTRO.mp4, _DISCO2/MOVIE/INTRO.4XM -> INTRO.D2.mp4; any character
// other than a letter, digit, '.', '_' or '-' becomes '_'.
std::string mp4_name_for(const std::string& discPath);

std::map<std::string, toml::table> load_film_catalogue(const std::filesystem::path& file,
                                                       std::string& converterId);

// A TOML basic string: quotes, backslashes and control characters escaped.
std::string toml_quote(const std::string& text);

// The whole catalogue text.
std::string film_catalogue_text(const std::vector<FilmEntry>& entries);

// Moves `from` over `to` in one step; the system's error on failure.
std::error_code replace_file(const std::filesystem::path& from, const std::filesystem::path& to);

bool is_missing_tool_error(const std::string& message);

// Lower-case hexadecimal SHA-256; a file that cannot be opened hashes as empty input.
std::string sha256_of_file(const std::filesystem::path& file);

} // namespace vk::builder::video
