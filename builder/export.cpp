#include "builder/export.h"

#include "builder/export_templates.h"
#include "foundation/file_util.h"
#include "foundation/text.h"

#include <toml++/toml.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <stdexcept>
#include <vector>

namespace vk::builder {

// What the export copies from the kit, in this order; each may be a folder or a file.
const char* const kKitItems[kKitItemCount] = {
    "CMakeLists.txt",
    "LICENSE",
    "VERSION",
    "app",
    "runtime",
    "native",
    "legacy",
    "transitional",
    "translator",
    "config",
    "cmake",
    "tools/CMakeLists.txt",
    "tools/vk-extract",
    "tools/zorvat",
    "tools/vk-diff",
    "tools/dist/LEIA-ME.txt",
    "third_party/licenses",
    "third_party/README.md",
    "third_party/vulkan",
    "icone-local",
};

namespace {

namespace fs = std::filesystem;

// What a build from a project cannot do without, in the order they are checked.
const char* const kProjectFiles[] = {
    "CMakeLists.txt",
    "generated/dispatch.cpp",
    "generated/funcs.h",
    "runtime/CMakeLists.txt",
    "app/CMakeLists.txt",
    "third_party/SDL3/CMakeLists.txt",
    "third_party/tomlplusplus/CMakeLists.txt",
    "config/varnok.toml",
};

// "a/b/c" below `base`, joined component by component so the path reads naturally
// on every platform.
fs::path join(const fs::path& base, const std::string& relative) {
    fs::path out = base;
    size_t start = 0;
    while (start <= relative.size()) {
        const size_t slash = std::min(relative.find('/', start), relative.size());
        out /= path_from_utf8(relative.substr(start, slash - start));
        start = slash + 1;
    }
    return out;
}

// The label inside a JSON string: quote and backslash escaped, control characters
// dropped, "dev" for an empty label.
std::string json_label(const std::string& version) {
    if (version.empty()) {
        return "dev";
    }
    std::string out;
    for (char ch : version) {
        if (static_cast<unsigned char>(ch) < 0x20) {
            continue;
        }
        if (ch == '"' || ch == '\\') {
            out += '\\';
        }
        out += ch;
    }
    return out;
}

std::string presets_text(const std::string& version) {
    std::string text = templates::kPresets;
    const std::string placeholder = "@VERSAO@";
    const size_t at = text.find(placeholder);
    if (at != std::string::npos) {
        text.replace(at, placeholder.size(), json_label(version));
    }
    return text;
}

std::string project_file_text(const ExportSources& sources) {
    std::string text = "# Projeto exportado pelo Varnok Builder (Varnok-Developer)\n";
    text += "versao = \"" + toml_escape(sources.version) + "\"\n";
    text += "exportado = \"" + local_time_text("%Y-%m-%d %H:%M:%S") + "\"\n";
    if (!sources.resources.empty()) {
        text += "# pasta de saida com os dados ja conferidos com o disco (.vk-build\\data): "
                "compilar com ela dispensa o CDI\n";
        text += "recursos = \"" + toml_escape(to_utf8(sources.resources)) + "\"\n";
    }
    return text;
}

bool getline_text(std::istream& in, std::string& line) {
    if (!std::getline(in, line)) {
        return false;
    }
    // Reports written in text mode on Windows end their lines with CR LF.
    if (!line.empty() && line.back() == '\r') {
        line.pop_back();
    }
    return true;
}

// The eight digits of the function a generated line defines, or empty: what the pattern
// ^void (f_([0-9A-F]{8}))\(vk::Sh4Context\* c\) \{ matches, spelled out (the generated
// code writes upper-case digits and this exact parameter list).
std::string defined_function(const std::string& line) {
    static const std::string head = "void f_";
    static const std::string tail = "(vk::Sh4Context* c) {";
    if (line.size() < head.size() + 8 + tail.size() || line.compare(0, head.size(), head) != 0 ||
        line.compare(head.size() + 8, tail.size(), tail) != 0) {
        return {};
    }
    const std::string hex = line.substr(head.size(), 8);
    if (hex.find_first_not_of("0123456789ABCDEF") != std::string::npos) {
        return {};
    }
    return hex;
}

// Eight hexadecimal digits of each defined function to the name of the generated file
// that defines it. Files are read in name order, so a function defined twice maps to
// the same file on every run.
std::map<std::string, std::string> defining_files(const fs::path& generated) {
    std::vector<fs::path> sources;
    for (const fs::directory_entry& entry : fs::directory_iterator(generated)) {
        if (entry.path().extension() == ".cpp") {
            sources.push_back(entry.path());
        }
    }
    std::sort(sources.begin(), sources.end());

    std::map<std::string, std::string> files;
    for (const fs::path& source : sources) {
        std::ifstream in(source);
        const std::string name = to_utf8(source.filename());
        std::string line;
        while (getline_text(in, line)) {
            if (const std::string hex = defined_function(line); !hex.empty()) {
                files[hex] = name;
            }
        }
    }
    return files;
}

// The function map's text and its number of rows.
std::string function_map(const fs::path& generated, const fs::path& functionsTsv, size_t& rows) {
    const std::map<std::string, std::string> files = defining_files(generated);
    std::string text = "endereco\tfuncao_cpp\tarquivo\torigem\tinstrucoes\n";
    rows = 0;
    std::ifstream in(functionsTsv);
    std::string line;
    if (!in || !getline_text(in, line)) {
        return text;
    }
    while (getline_text(in, line)) {
        std::string fields[3];
        size_t start = 0;
        for (std::string& field : fields) {
            if (start > line.size()) {
                break;
            }
            const size_t tab = std::min(line.find('\t', start), line.size());
            field = line.substr(start, tab - start);
            start = tab + 1;
        }
        const std::string key = fields[0].size() < 3 ? fields[0] : fields[0].substr(2);
        const auto file = files.find(key);
        text += fields[0] + "\tf_" + key + "\t" + (file == files.end() ? "?" : file->second) +
                "\t" + fields[1] + "\t" + fields[2] + "\n";
        ++rows;
    }
    return text;
}

// The new generated folder is copied under a temporary name first and swapped in only
// once the cancel flag has been read for the mods stage: a cancelled export keeps the
// previous generated folder where it was, and a fresh project cancelled there is not
// taken for a complete one.
void replace_generated(const ExportSources& sources, const fs::path& project,
                       const std::function<void(const std::string&)>& log,
                       const std::function<bool()>& cancelled) {
    const fs::path target = project / "generated";
    const fs::path staged = project / "generated.tmp";
    std::error_code removeError;
    vk::remove_tree(staged, removeError);
    if (removeError) {
        throw fs::filesystem_error("remove_all", staged, removeError);
    }
    if (!fs::is_directory(sources.generatedDir) || vk::is_link(sources.generatedDir)) {
        throw fs::filesystem_error("copy", sources.generatedDir, staged,
                                   std::make_error_code(std::errc::not_a_directory));
    }
    vk::copy_entry(sources.generatedDir, staged);
    if (cancelled()) {
        std::error_code ignored;
        vk::remove_tree(staged, ignored);
        throw ExportCancelled{};
    }
    if (fs::exists(target)) {
        const fs::path aside = project / ("generated.anterior-" + local_time_text("%Y%m%d-%H%M%S"));
        // rename() would quietly replace an empty folder of that name on some systems.
        if (fs::exists(aside)) {
            throw fs::filesystem_error("generated anterior", target, aside,
                                       std::make_error_code(std::errc::file_exists));
        }
        fs::rename(target, aside);
        log("generated/ anterior guardado em " + to_utf8(aside));
    }
    fs::rename(staged, target);
}

void write_mods_folder(const fs::path& project) {
    const fs::path mods = project / "mods";
    if (fs::exists(mods)) {
        return;
    }
    write_text_file(mods / "LEIA-ME-MODS.txt", templates::kModsReadme);
    write_text_file(mods / "exemplos" / "exemplo_contador.cpp", templates::kExampleMod);
    write_text_file(mods / "assets" / "LEIA-ME.txt", templates::kAssetsReadme);
}

} // namespace

void throw_if_export_cancelled(const std::atomic<bool>* cancel) {
    if (cancel && cancel->load()) {
        throw ExportCancelled{};
    }
}

std::string escape_quotes(std::string text) {
    std::string out;
    out.reserve(text.size());
    for (char ch : text) {
        if (ch == '\\' || ch == '"') {
            out += '\\';
        }
        out += ch;
    }
    return out;
}

void write_text_file(const fs::path& file, const std::string& text) {
    if (file.has_parent_path()) {
        fs::create_directories(file.parent_path());
    }
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    if (out) {
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
        out.close();
    }
    if (!out) {
        throw std::runtime_error("nao foi possivel gravar " + to_utf8(file));
    }
}

void detail::export_project(const ExportSources& sources, const fs::path& project,
                            const std::function<void(const std::string&)>& log,
                            const std::function<bool()>& cancelled) {
    auto stage = [&cancelled] {
        if (cancelled()) {
            throw ExportCancelled{};
        }
    };
    std::error_code ec;
    fs::create_directories(project, ec);
    if (ec) {
        throw std::runtime_error("nao foi possivel criar o projeto em " + to_utf8(project) + " (" +
                                 describe_error(ec) + ")");
    }

    for (const char* item : kKitItems) {
        stage();
        copy_entry(join(sources.kit, item), join(project, item));
    }
    stage();
    copy_entry(sources.sdl3, project / "third_party" / "SDL3");
    stage();
    copy_entry(sources.toml, project / "third_party" / "tomlplusplus");

    stage();
    replace_generated(sources, project, log, cancelled);
    write_mods_folder(project);

    size_t rows = 0;
    write_text_file(project / "mapa_funcoes.tsv",
                    function_map(project / "generated", sources.functionsTsv, rows));
    write_text_file(project / "LEIA-ME-PROJETO.md", templates::kProjectReadme);
    write_text_file(project / "compilar.cmd", templates::kBuildScript);
    write_text_file(project / "CMakePresets.json", presets_text(sources.version));
    write_text_file(project / "vk-projeto.toml", project_file_text(sources));
    if (!sources.version.empty()) {
        write_text_file(project / "VERSION", sources.version + "\n");
    }
    log("projeto C++ exportado em " + to_utf8(project) + " (" + std::to_string(rows) +
        " funcoes no mapa)");
}

void export_project(const ExportSources& sources, const fs::path& project,
                    const std::function<void(const std::string&)>& log,
                    const std::atomic<bool>* cancel) {
    detail::export_project(sources, project, log, [cancel] { return cancel && cancel->load(); });
}

std::string check_project_complete(const fs::path& project) {
    for (const char* item : kProjectFiles) {
        const fs::path file = join(project, item);
        std::error_code ec;
        if (!fs::is_regular_file(file, ec)) {
            return "projeto incompleto: falta " + to_utf8(file);
        }
    }
    return {};
}

fs::path read_project_resources(const fs::path& project) {
    try {
        const toml::table table = toml::parse_file(to_utf8(project / "vk-projeto.toml"));
        if (const toml::value<std::string>* value = table["recursos"].as_string()) {
            return path_from_utf8(value->get());
        }
    } catch (...) {
        // Any failure means the project names no resources folder.
    }
    return {};
}

} // namespace vk::builder
