/*
 * Reads and writes the installation's settings file as TOML. The writer builds the whole text with
 * install_config_text, writes it to a ".tmp" sibling, and lets replace_settings_file rename it
 * over the target. The reader starts from InstallConfig's defaults and overrides only the keys it
 * finds as strings. Each problem it meets goes to `warning` through set, which overwrites, so when
 * both keys are bad the saves message is the one that remains.
 */
#include "builder/install_config.h"

#include "foundation/text.h"

#include <toml++/toml.h>

#include <cerrno>
#include <cstdio>
#include <fstream>

namespace vk::builder {

namespace fs = std::filesystem;

namespace {

// Both the reader and the writer join this name to the given folder.
constexpr const char* kFileName = "instalacao.toml";

bool is_ascii_letter(char ch) {
    return (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z');
}

// Examples: "pt-BR" passes; "1x" fails on its first character; "pt_BR" fails on the underscore.
// Subtags are not checked beyond their characters.
bool is_language_tag(const std::string& value) {
    if (value.empty() || value.size() > 35 || !is_ascii_letter(value.front())) {
        return false;
    }
    for (char ch : value) {
        if (!is_ascii_letter(ch) && !(ch >= '0' && ch <= '9') && ch != '-') {
            return false;
        }
    }
    return true;
}

// Assigns rather than appends, so a later problem replaces an earlier one.
void set(std::string* target, const std::string& text) {
    if (target) {
        *target = text;
    }
}

} // namespace

std::string install_config_text(const InstallConfig& config) {
    // An empty value is written as "nenhuma", which normalize_subtitle_language turns back into
    // empty, so writing and then reading gives the same config.
    const std::string language =
        config.subtitleLanguage.empty() ? "nenhuma" : config.subtitleLanguage;
    std::string text;
    text += "# Varnok: configuracao desta instalacao (gravada pelo Varnok-Recompiler).\n";
    text += "# saves.local: \"documentos\" = Documentos\\Orvelle\\Varnok\\saves;\n";
    text += "#              \"portatil\"   = pasta saves ao lado do Varnok.exe.\n";
    text += "# Trocar o valor nao move as partidas de um lugar para o outro.\n";
    text += "[saves]\n";
    // Only 1 gives "portatil"; any other number is written as "documentos".
    text += config.saves == 1 ? "local = \"portatil\"\n" : "local = \"documentos\"\n";
    text += "\n";
    text += "# legendas.idioma: \"auto\" (padrao: pt-BR se instalado, senao en-US), um idioma "
            "(pt-BR, en-US...) ou \"nenhuma\".\n";
    text += "# As legendas vem de mods\n";
    text += "# (mods\\video, mods\\<pacote>\\legendas); sem legendas no idioma, nada aparece.\n";
    text += "[legendas]\n";
    text += "idioma = \"" + language + "\"\n";
    return text;
}

bool normalize_subtitle_language(const std::string& value, std::string& out) {
    // These words would also pass is_language_tag, so they must be tested first or they would be
    // stored as tags.
    if (value == "nenhuma" || value == "off" || value == "nao" || value == "none") {
        out.clear();
        return true;
    }
    if (value == "auto" || value == "automatico") {
        out = "auto";
        return true;
    }
    if (is_language_tag(value)) {
        out = value;
        return true;
    }
    return false;
}

InstallConfig read_install_config(const fs::path& dir, std::string* warning) {
    InstallConfig config;
    const fs::path file = dir / kFileName;

    std::error_code ec;
    const fs::file_status status = fs::status(file, ec);
    // A missing file is the normal case: defaults, with no warning.
    if (status.type() == fs::file_type::not_found) {
        return config;
    }
    if (ec) {
        set(warning, "instalacao.toml inacessivel (" + std::system_category().message(ec.value()) +
                         "); usando documentos");
        return config;
    }

    std::ifstream in(file, std::ios::binary);
    if (!in) {
        set(warning, "instalacao.toml sem permissao de leitura; usando documentos");
        return config;
    }
    std::string text;
    char chunk[16384];
    // At end of file read() fails but gcount() still holds the last partial chunk. For 20000
    // bytes: 16384, then 3616, then 0, which ends the loop.
    while (in.read(chunk, sizeof chunk) || in.gcount() > 0) {
        text.append(chunk, static_cast<std::size_t>(in.gcount()));
    }
    // eof and fail are the normal end of the loop; only bad() marks a real read error.
    if (in.bad()) {
        set(warning, "instalacao.toml ilegivel (falha de leitura); usando documentos");
        return config;
    }

    toml::table table;
    try {
        table = toml::parse(text);
    } catch (const toml::parse_error& error) {
        set(warning, "instalacao.toml ilegivel (" + std::string(error.description()) +
                         "); usando documentos");
        return config;
    }

    // value_exact yields nothing when the key is missing or holds a non-string such as an integer,
    // so those cases keep the default without a warning.
    if (const auto language = table["legendas"]["idioma"].value_exact<std::string>()) {
        // On failure `out` is untouched, so subtitleLanguage stays at its default "auto", as the
        // warning says.
        if (!normalize_subtitle_language(*language, config.subtitleLanguage)) {
            set(warning,
                "instalacao.toml: legendas.idioma = \"" + *language + "\" invalido; usando auto");
        }
    }
    if (const auto saves = table["saves"]["local"].value_exact<std::string>()) {
        if (*saves == "portatil") {
            config.saves = 1;
        } else if (*saves != "documentos") {
            set(warning, "instalacao.toml: saves.local = \"" + *saves +
                             "\" desconhecido; usando documentos");
        }
    }
    return config;
}

bool write_install_config(const fs::path& dir, const InstallConfig& config, std::string* error,
                          std::error_code* code) {
    const fs::path target = dir / kFileName;
    fs::path temporary = target;
    temporary += ".tmp";

    // Cleared so that an errno left by earlier calls is not reported; a stream that fails without
    // setting errno is reported as EIO.
    errno = 0;
    bool written = false;
    {
        // The stream is destroyed at the end of this block, so the temporary is closed before it
        // is renamed.
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (out) {
            const std::string text = install_config_text(config);
            out.write(text.data(), static_cast<std::streamsize>(text.size()));
            out.close();
            // Checked after close(), so a failure in the write or the final flush is reported, not
            // only a failure to open.
            written = !out.fail();
        }
    }
    if (!written) {
        const int number = errno != 0 ? errno : EIO;
        if (code) {
            *code = std::error_code(number, std::generic_category());
        }
        set(error, "nao foi possivel gravar " + to_utf8(temporary));
        return false;
    }

    // Until this succeeds the existing target is left untouched.
    const std::error_code moved = replace_settings_file(temporary, target);
    if (moved) {
        if (code) {
            *code = moved;
        }
        std::error_code ignored;
        // Drops the leftover temporary; any error here is ignored because `moved` is the one
        // reported.
        fs::remove(temporary, ignored);
        set(error,
            "nao foi possivel gravar " + to_utf8(target) + " (" + describe_error(moved) + ")");
        return false;
    }
    return true;
}

} // namespace vk::builder
