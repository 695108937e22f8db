/*
 * Builds an InspectReport for a chosen folder. The folder counts as an exported project when it
 * holds mapa_funcoes.tsv or generated/funcs.h, and as a game installation otherwise. Each add_*
 * helper looks at one part of the folder and appends one InspectItem with its kind, state, origin,
 * paths and a short detail. Missing pieces and unreadable manifests go into report.problems
 * instead. Filesystem checks use error_code overloads, so an absent or unreadable path lowers a
 * state rather than throwing, and a TOML parse error is caught and recorded. The *_key functions
 * turn the report's enum values into text keys.
 */
#include "builder/folder_report.h"

#include "builder/install.h"
#include "builder/install_config.h"
#include "foundation/text.h"

#include <toml++/toml.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <system_error>
#include <vector>

namespace vk::builder {

namespace fs = std::filesystem;

namespace {

// Position i of each array is the key returned for enum value i, so moving or inserting an entry
// shifts the key of every value after it.
const char* const kKindKeys[] = {"dev.kind.movie",     "dev.kind.audio",     "dev.kind.config",
                                 "dev.kind.functions", "dev.kind.generated", "dev.kind.mod",
                                 "dev.kind.project"};
const char* const kStateKeys[] = {"dev.state.ok",      "dev.state.missing",
                                  "dev.state.absent",  "dev.state.notinstalled",
                                  "dev.state.pending", "dev.state.unverified"};
const char* const kOriginKeys[] = {"dev.origin.builder", "dev.origin.mod", "dev.origin.install",
                                   "dev.origin.none"};
const char* const kProblemKeys[] = {"dev.issue.noinstall", "dev.issue.noexe", "dev.issue.nodata",
                                    "dev.issue.manifest"};

// An out-of-range value falls back to the first key instead of reading past the array. For
// example, state value 9 against the six state keys gives dev.state.ok.
template <std::size_t N>
const char* key_of(const char* const (&keys)[N], std::uint8_t value) {
    return value < N ? keys[value] : keys[0];
}

// The error_code overload returns false for an absent or unreadable path instead of throwing, and
// is_dir below works the same way.
bool is_file(const fs::path& path) {
    std::error_code ec;
    return fs::is_regular_file(path, ec);
}
bool is_dir(const fs::path& path) {
    std::error_code ec;
    return fs::is_directory(path, ec);
}

// Entries of a folder that pass `take`; a folder that cannot be listed has none.
template <typename Iterator, typename Take>
std::size_t count_entries(const fs::path& dir, Take take) {
    // A failed open sets ec, so the loop never runs and the count is 0. An error while advancing
    // stops the loop and keeps the count reached so far.
    std::size_t count = 0;
    std::error_code ec;
    Iterator it(dir, ec);
    for (; !ec && it != Iterator(); it.increment(ec)) {
        if (take(*it)) {
            ++count;
        }
    }
    return count;
}

// The files of a whole tree that `take` accepts. A folder that cannot be listed counts
// as empty and the walk goes on with the others; links to folders are not followed.
template <class Take>
std::size_t count_tree(const fs::path& top, Take take) {
    std::size_t count = 0;
    // An explicit stack of folders still to list replaces recursion, and a missing top folder
    // gives 0. Links to folders, and entries whose kind cannot be read, fall through to take,
    // which decides whether they count.
    std::vector<fs::path> pending{top};
    while (!pending.empty()) {
        const fs::path dir = std::move(pending.back());
        pending.pop_back();
        std::error_code ec;
        for (fs::directory_iterator it(dir, ec); !ec && it != fs::directory_iterator();
             it.increment(ec)) {
            std::error_code kind;
            if (it->is_directory(kind) && !it->is_symlink(kind)) {
                pending.push_back(it->path());
            } else if (take(*it)) {
                ++count;
            }
        }
    }
    return count;
}

bool has_extension(const fs::directory_entry& entry, const char* extension) {
    return entry.path().extension() == extension;
}

// The fourth column of a map row is the origin of the function; the detail counts the
// rows and how many functions each origin gave.
void add_functions_item(InspectReport& report, const fs::path& dir) {
    InspectItem item;
    item.kind = ItemKind::Functions;
    item.name = "mapa_funcoes.tsv";
    const fs::path map = dir / "mapa_funcoes.tsv";
    item.manifest = wide_from_path(map);
    std::ifstream in(map, std::ios::binary);
    if (!in) {
        item.state = ItemState::Missing;
        report.items.push_back(std::move(item));
        return;
    }
    std::string line;
    // The first line is the header row and is discarded.
    std::getline(in, line);
    std::size_t rows = 0;
    std::map<std::string, std::size_t> origins;
    while (std::getline(in, line)) {
        // Only the first four tabs matter, because the origin is the text between the third and
        // the fourth. For the row A\tf_A\tx.cpp\to1\t5 the tabs sit at 1, 5, 11 and 16, so
        // substr(12, 4) gives o1. Rows with fewer than four tabs are skipped and not counted.
        std::size_t tabs[4];
        std::size_t found = 0;
        for (std::size_t i = 0; i < line.size() && found < 4; ++i) {
            if (line[i] == '\t') {
                tabs[found++] = i;
            }
        }
        if (found < 4) {
            continue;
        }
        ++rows;
        ++origins[line.substr(tabs[2] + 1, tabs[3] - tabs[2] - 1)];
    }
    // A file that opens but has no valid row is Missing, like one that can't be opened, yet this
    // branch still sets its origin and file. std::map keeps the origins sorted, so three rows with
    // origins b, a, b give "3 funcoes; a 1; b 2".
    item.state = rows == 0 ? ItemState::Missing : ItemState::Ok;
    item.origin = ItemOrigin::Builder;
    item.file = item.manifest;
    item.detail = std::to_string(rows) + " funcoes";
    for (const auto& [origin, count] : origins) {
        item.detail += "; " + origin + " " + std::to_string(count);
    }
    report.items.push_back(std::move(item));
}

void add_generated_item(InspectReport& report, const fs::path& dir) {
    InspectItem item;
    item.kind = ItemKind::Generated;
    item.name = "generated";
    const fs::path generated = dir / "generated";
    item.manifest = wide_from_path(generated / "dispatch.cpp");
    item.file = wide_from_path(generated);
    item.origin = ItemOrigin::Builder;
    // Every direct entry of generated/ ending in .cpp counts, whatever its type. Ok also needs
    // dispatch.cpp to be a regular file.
    const std::size_t sources = count_entries<fs::directory_iterator>(
        generated, [](const fs::directory_entry& e) { return has_extension(e, ".cpp"); });
    item.state =
        is_file(generated / "dispatch.cpp") && sources >= 1 ? ItemState::Ok : ItemState::Missing;
    item.detail = std::to_string(sources) + " arquivos .cpp";
    report.items.push_back(std::move(item));
}

void add_mods_item(InspectReport& report, const fs::path& dir) {
    InspectItem item;
    item.kind = ItemKind::Mod;
    item.name = "mods";
    const fs::path mods = dir / "mods";
    item.file = wide_from_path(mods);
    item.mod = true;
    item.origin = ItemOrigin::Mod;
    item.state = is_dir(mods) ? ItemState::Ok : ItemState::Absent;
    // Only regular .cpp files directly in mods/ count, so the example under mods/exemplos is not
    // taken for a mod. The state above depends only on the folder existing.
    const std::size_t code =
        count_entries<fs::directory_iterator>(mods, [](const fs::directory_entry& e) {
            std::error_code ec;
            return e.is_regular_file(ec) && has_extension(e, ".cpp");
        });
    // The export puts a LEIA-ME.txt into the assets folders to explain them; those are
    // ours, not mods.
    const std::size_t assets = count_tree(mods / "assets", [](const fs::directory_entry& e) {
        std::error_code ec;
        return e.is_regular_file(ec) && e.path().filename() != "LEIA-ME.txt";
    });
    item.detail =
        std::to_string(code) + " mods C++; " + std::to_string(assets) + " recursos em assets";
    report.items.push_back(std::move(item));
}

void add_presets_item(InspectReport& report, const fs::path& dir) {
    InspectItem item;
    item.kind = ItemKind::Project;
    item.name = "CMakePresets.json";
    const fs::path presets = dir / "CMakePresets.json";
    item.file = item.manifest = wide_from_path(presets);
    item.origin = ItemOrigin::Builder;
    // Only existence is checked; the detail is fixed text and the file is never read.
    item.state = is_file(presets) ? ItemState::Ok : ItemState::Missing;
    item.detail = "release, debug (MSVC x64)";
    report.items.push_back(std::move(item));
}

std::string first_line(const fs::path& file) {
    // Binary mode keeps any trailing carriage return in the line. A file that can't be opened
    // gives an empty string.
    std::ifstream in(file, std::ios::binary);
    std::string line;
    std::getline(in, line);
    return line;
}

// Returns the resources folder the project names (empty when none).
fs::path add_project_file_item(InspectReport& report, const fs::path& dir) {
    InspectItem item;
    item.kind = ItemKind::Project;
    item.name = "vk-projeto.toml";
    const fs::path projectFile = dir / "vk-projeto.toml";
    item.manifest = wide_from_path(projectFile);
    // Without the project file the item is Absent, and the empty result means inspect_project adds
    // no movies item.
    if (!is_file(projectFile)) {
        item.state = ItemState::Absent;
        report.items.push_back(std::move(item));
        return {};
    }
    fs::path resources;
    try {
        const toml::table table = toml::parse_file(to_utf8(projectFile));
        if (const toml::value<std::string>* value = table["recursos"].as_string()) {
            resources = path_from_utf8(value->get());
        }
        const toml::value<std::string>* version = table["versao"].as_string();
        item.detail = "versao " + (version ? version->get() : std::string("?"));
    } catch (const toml::parse_error& error) {
        report.problems.push_back(
            {ProblemKind::Manifest, "vk-projeto.toml: " + std::string(error.description())});
    }
    const std::string stamp =
        resources.empty() ? std::string() : first_line(resources / ".vk-build" / "data.ok");
    // Prepared needs the stamp's first line to begin with the two characters "2 " and the data
    // folder to exist. The state is still only Unverified, because the data itself is not checked
    // here.
    const bool prepared =
        !resources.empty() && stamp.rfind("2 ", 0) == 0 && is_dir(resources / ".vk-build" / "data");
    item.state = prepared ? ItemState::Unverified : ItemState::NotInstalled;
    item.origin = ItemOrigin::Builder;
    item.file = wide_from_path(resources);
    if (prepared) {
        item.detail += "; recursos preparados (formato atual; conferidos ao compilar, sem o CDI)";
    } else if (!stamp.empty()) {
        item.detail += "; recursos de outro formato (informe os dois CDIs ao compilar)";
    } else {
        item.detail += "; recursos ausentes (informe os dois CDIs ao compilar)";
    }
    report.items.push_back(std::move(item));
    return resources;
}

void add_config_item(InspectReport& report, const fs::path& install) {
    InspectItem item;
    item.kind = ItemKind::Config;
    item.name = "instalacao.toml";
    const fs::path file = install / "instalacao.toml";
    item.manifest = wide_from_path(file);
    if (is_file(file)) {
        std::string warning;
        // A non-empty warning from read_install_config is listed as a manifest problem, while the
        // item stays Ok because the file exists. Only saves == 1 reads as portable.
        const InstallConfig config = read_install_config(install, &warning);
        item.state = ItemState::Ok;
        item.origin = ItemOrigin::Install;
        item.file = item.manifest;
        item.detail = config.saves == 1 ? "saves=portatil" : "saves=documentos";
        if (!warning.empty()) {
            report.problems.push_back({ProblemKind::Manifest, warning});
        }
    } else {
        item.state = ItemState::Absent;
        item.detail = "saves=documentos (padrao)";
    }
    report.items.push_back(std::move(item));
}

} // namespace

const char* item_kind_key(ItemKind kind) {
    return key_of(kKindKeys, static_cast<std::uint8_t>(kind));
}
const char* item_state_key(ItemState state) {
    return key_of(kStateKeys, static_cast<std::uint8_t>(state));
}
const char* item_origin_key(ItemOrigin origin) {
    return key_of(kOriginKeys, static_cast<std::uint8_t>(origin));
}
const char* problem_kind_key(ProblemKind kind) {
    return key_of(kProblemKeys, static_cast<std::uint8_t>(kind));
}

// Nothing on disk is checked here: the item is always Pending with origin None. Only the manifest
// path, under the given video folder, differs between callers.
void InspectReport::addMoviesItem(const std::wstring& videoFolder) {
    InspectItem item;
    item.kind = ItemKind::Movie;
    item.state = ItemState::Pending;
    item.origin = ItemOrigin::None;
    item.manifest = wide_from_path(path_from_wide(videoFolder) / "manifest.toml");
    item.detail =
        "filmes 4X Movie (MOVIES\\*.4XM) tocados pelo jogo; catalogo nativo na etapa VK12";
    items.push_back(std::move(item));
}

InspectReport inspect_folder(const std::wstring& dir, const std::wstring& name) {
    const fs::path base = path_from_wide(dir);
    // Either project marker is enough, so this test runs before any installation check.
    if (is_file(base / "mapa_funcoes.tsv") || is_file(base / "generated" / "funcs.h")) {
        return inspect_project(dir);
    }
    const fs::path exe = install_platform::kGameExecutable;
    fs::path install = base;
    // The subfolder is used only when base lacks the executable and base/name is a folder. With
    // base B and name N, B/N is inspected if B holds no executable and B/N exists.
    if (!is_file(base / exe) && is_dir(base / path_from_wide(name))) {
        install = base / path_from_wide(name);
    }
    InspectReport report;
    report.root = wide_from_path(install);
    // A missing installation folder ends the report with one problem and no items.
    if (!is_dir(install)) {
        report.problems.push_back({ProblemKind::NoInstall, to_utf8(install)});
        return report;
    }
    // A missing executable or data folder is recorded, but the items are still added.
    if (!is_file(install / exe)) {
        report.problems.push_back({ProblemKind::NoExe, install_platform::kGameExecutable});
    }
    if (!is_dir(install / "data")) {
        report.problems.push_back({ProblemKind::NoData, "data"});
    }
    add_config_item(report, install);
    report.addMoviesItem(wide_from_path(install / "data" / "video"));
    InspectItem audio;
    audio.kind = ItemKind::Audio;
    audio.state = ItemState::Pending;
    audio.manifest = wide_from_path(install / "data" / "audio" / "manifest.toml");
    report.items.push_back(std::move(audio));
    return report;
}

InspectReport inspect_project(const std::wstring& dir) {
    InspectReport report;
    report.isProject = true;
    report.root = dir;
    const fs::path base = path_from_wide(dir);
    add_functions_item(report, base);
    add_generated_item(report, base);
    add_mods_item(report, base);
    add_presets_item(report, base);
    const fs::path resources = add_project_file_item(report, base);
    // The movies item is added only when the project file names a resources folder, and it then
    // points into the prepared data under .vk-build.
    if (!resources.empty()) {
        report.addMoviesItem(wide_from_path(resources / ".vk-build" / "data" / "video"));
    }
    // A missing CMakeLists.txt is reported under the NoExe kind, with the file name as its text.
    if (!is_file(base / "CMakeLists.txt")) {
        report.problems.push_back({ProblemKind::NoExe, "CMakeLists.txt"});
    }
    return report;
}

} // namespace vk::builder
