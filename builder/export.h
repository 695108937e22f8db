// Project export: turns a recompilation into an editable C++ project folder that an IDE
// opens and the build job can later compile from.
//
// An exported project holds the source kit's items, third_party/SDL3 and
// third_party/tomlplusplus, the generated C++ in generated/ (an older one moved aside to
// generated.anterior-<YYYYmmdd-HHMMSS>), mods/ (written once, the user's afterwards),
// and the texts mapa_funcoes.tsv, LEIA-ME-PROJETO.md, compilar.cmd, CMakePresets.json,
// vk-projeto.toml and VERSION, all UTF-8 with LF line ends.
//
// mapa_funcoes.tsv: the header "endereco\tfuncao_cpp\tarquivo\torigem\tinstrucoes", then
// one row per function of the recompiler's functions.tsv: its address as the report
// writes it, the C++ name "f_" + the address's hexadecimal digits, the generated file
// that defines it ("?" when none), and the report's origin and instruction count.
//
// vk-projeto.toml carries `versao`, `exportado` (local time) and, when known, `recursos`:
// the output folder whose .vk-build/data holds the verified game data.
#pragma once

#include <atomic>
#include <filesystem>
#include <functional>
#include <string>

namespace vk::builder {

// The kit's own files and folders, in the order the export copies them; a copy of the
// kit made for the compiler tools holds exactly these.
inline constexpr std::size_t kKitItemCount = 20;
extern const char* const kKitItems[kKitItemCount];

struct ExportSources {
    std::filesystem::path kit;
    std::filesystem::path sdl3;
    std::filesystem::path toml;
    std::filesystem::path generatedDir; // the job's <cache>/generated
    std::filesystem::path functionsTsv; // the recompiler's function report
    std::string version;                // the job's version label
    std::filesystem::path resources;    // the job's output folder; may be empty
};

// Thrown by the export when it sees the cancel flag; deliberately no std::exception, so
// a handler for failures never takes it for one.
struct ExportCancelled {};

// Writes the project into `project` (absolute). Failures throw (std::runtime_error with
// the message, or std::filesystem::filesystem_error); cancellation throws
// ExportCancelled and leaves what was copied so far.
void export_project(const ExportSources& sources, const std::filesystem::path& project,
                    const std::function<void(const std::string&)>& log,
                    const std::atomic<bool>* cancel);

namespace detail {

// The same with the cancel test behind a function: the export asks it before each kit
// item and before the SDL3, toml++, generated and mods stages, so tests can cancel at
// every one of them.
void export_project(const ExportSources& sources, const std::filesystem::path& project,
                    const std::function<void(const std::string&)>& log,
                    const std::function<bool()>& cancelled);

} // namespace detail

// Empty when the project has everything a build needs, else
// "projeto incompleto: falta <path>" for the first missing file.
std::string check_project_complete(const std::filesystem::path& project);

// The `recursos` folder of <project>/vk-projeto.toml; empty when there is none or the
// file cannot be read.
std::filesystem::path read_project_resources(const std::filesystem::path& project);

// Writes the bytes as they are (no line-end translation), creating parent folders.
// Throws std::runtime_error "nao foi possivel gravar <path>".
void write_text_file(const std::filesystem::path& file, const std::string& text);

void throw_if_export_cancelled(const std::atomic<bool>* cancel);

// A backslash before every backslash and double quote.
std::string escape_quotes(std::string text);

} // namespace vk::builder
