// The settings file `instalacao.toml` at the top of an installation: where the built
// game keeps its saves and which subtitle language it shows.
//
// The file is UTF-8 TOML without a byte-order mark, every line ended by a line feed.
// Only two keys are read: `saves.local` ("documentos" or "portatil") and
// `legendas.idioma` ("auto", a language tag, or "nenhuma"); everything else is
// ignored. The writer produces a fixed twelve-line text whose comments state what the
// game does with the values. The installation treats the file as the user's, so it
// survives reinstallation.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <system_error>

namespace vk::builder {

struct InstallConfig {
    // 0 = documentos (saves in the user's Documents), 1 = portatil (beside the game).
    std::int32_t saves = 0;
    // "auto", a language tag, or empty for no subtitles.
    std::string subtitleLanguage = "auto";
};

// The whole text the writer puts into the file.
std::string install_config_text(const InstallConfig& config);

// Accepts the spellings of "no subtitles" and of "auto" and plain language tags; the
// stored form goes to `out`. False leaves `out` unchanged.
bool normalize_subtitle_language(const std::string& value, std::string& out);

// `<dir>/instalacao.toml`; the defaults when it is missing or unusable, with the
// problem described in `warning` (when given). Never throws for the file's sake.
InstallConfig read_install_config(const std::filesystem::path& dir, std::string* warning);

// Writes the file through a temporary beside it and one rename over the target, so an
// existing file is either kept whole or replaced whole. On failure returns false with
// the text in `error` and the error in `code` (each when given).
bool write_install_config(const std::filesystem::path& dir, const InstallConfig& config,
                          std::string* error, std::error_code* code);

// Platform half: one rename of `from` over `to`, replacing a file at `to`.
std::error_code replace_settings_file(const std::filesystem::path& from,
                                      const std::filesystem::path& to);

} // namespace vk::builder
