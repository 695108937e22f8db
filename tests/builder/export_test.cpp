#include "builder/export.h"

#include "foundation/text.h"
#include "tests/support/platform.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>
#include <toml++/toml.h>

#include <cctype>
#include <fstream>
#include <map>
#include <sstream>

namespace vk::builder {
namespace {

namespace fs = std::filesystem;
using vk::test::read_file;
using vk::test::write_file;

// Kit items that must each appear in the project. Entries under tools name only those subpaths, so
// siblings the fixture adds under tools must not be copied.
const char* const kKitItems[] = {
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

// Keeps any trailing '\r', so a CR LF file fails exact line comparisons.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

// Whether `text` has the shape of `pattern`, where '#' stands for any decimal digit.
bool shaped_like(const std::string& text, const std::string& pattern) {
    // Lengths must match exactly: "12-3" fits "##-#", while "12-34" and "1a-3" do not.
    if (text.size() != pattern.size()) {
        return false;
    }
    for (size_t i = 0; i < text.size(); ++i) {
        // The cast avoids passing a negative char to std::isdigit, which is undefined when char is
        // signed and the byte is UTF-8 above 0x7F.
        if (pattern[i] == '#' ? !std::isdigit(static_cast<unsigned char>(text[i]))
                              : text[i] != pattern[i]) {
            return false;
        }
    }
    return true;
}

// A kit with its twenty items (some files, some folders) and a few things that are not
// part of a project, SDL3 and toml++ sources, a generated set and its function report.
struct ExportFixture : ::testing::Test {
    // Declared before project, so the temporary folder exists when project's initializer uses it.
    vk::test::TempDir dir;
    ExportSources sources;
    fs::path project = dir / "projeto";
    // Every line the export logs, in order.
    std::vector<std::string> logged;

    ExportFixture() {
        const fs::path kit = dir / "kit";
        for (const char* item : kKitItems) {
            const std::string name = item;
            // A name with a dot, or LICENSE or VERSION, becomes a file. For example,
            // "tools/dist/LEIA-ME.txt" is a file, while "third_party/licenses" becomes a folder.
            if (name.find('.') != std::string::npos || name == "LICENSE" || name == "VERSION") {
                write_file(kit / name, "kit " + name + "\n");
            } else {
                // Each folder gets a nested file, so the tests can see that subfolders are copied.
                write_file(kit / name / "CMakeLists.txt", "# " + name + "\n");
                write_file(kit / name / "sub" / "file.h", "// " + name + "\n");
            }
        }
        // config/varnok.toml is one of the files check_project_complete looks for.
        write_file(kit / "config" / "varnok.toml", "[load]\n");
        // These three files lie outside the kit items and must not reach the project.
        write_file(kit / "tests" / "kit_test.cpp", "not exported\n");
        write_file(kit / "tools" / "dist" / "outro.txt", "not exported\n");
        write_file(kit / "tools" / "extra" / "x.txt", "not exported\n");
        write_file(dir / "sdl3" / "CMakeLists.txt", "# SDL3\n");
        write_file(dir / "sdl3" / "include" / "SDL3" / "SDL.h", "// SDL\n");
        write_file(dir / "toml" / "CMakeLists.txt", "# toml++\n");

        const fs::path gen = dir / "generated";
        // A declaration only, which the definition search ignores because it ends in ';'.
        write_file(gen / "funcs.h", "void f_8C010000(vk::Sh4Context* c);\n");
        // funcs_000.cpp holds two matching definitions (…000 and …020) and three near misses:
        // lowercase hex in 8c010040, a parameter named ctx, and an indented line. All three near
        // misses map to "?".
        write_file(gen / "funcs_000.cpp", "#include \"funcs.h\"\n\n"
                                          "void f_8C010000(vk::Sh4Context* c) {\n}\n"
                                          "void f_8C010020(vk::Sh4Context* c) {\n}\n"
                                          "void f_8c010040(vk::Sh4Context* c) {\n}\n"
                                          "void f_8C010060(vk::Sh4Context* ctx) {\n}\n"
                                          "  void f_8C0100E0(vk::Sh4Context* c) {\n}\n");
        // The body "{ return; }" still matches, because only the text up to '{' is compared.
        write_file(gen / "funcs_001.cpp", "void f_8C010080(vk::Sh4Context* c) {\n}\n"
                                          "void f_8C0100A0(vk::Sh4Context* c) { return; }\n");
        // A .cpp file with another name still counts, so C0 maps to dispatch.cpp.
        write_file(gen / "dispatch.cpp", "void f_8C0100C0(vk::Sh4Context* c) {\n}\n");
        // Neither "old.CPP" nor "notes.cpp.txt" has the extension ".cpp", so E0 stays undefined.
        write_file(gen / "old.CPP", "void f_8C0100E0(vk::Sh4Context* c) {\n}\n");
        write_file(gen / "notes.cpp.txt", "void f_8C0100E0(vk::Sh4Context* c) {\n}\n");
        write_file(gen / "generated.cmake", "set(VK_GENERATED_SOURCES)\n");

        // The recompiler writes its reports in text mode: CR LF on Windows.
        write_file(dir / "functions.tsv",
                   "entrada\torigem\tinstrucoes\tlabels\ttail_calls\tdiretos\tdespacho\t"
                   "fins_mortos\tprimeiro_fim_morto\r\n"
                   "0x8C010000\tentry\t12\t1\t0\t0\t0\t0\t-\r\n"
                   "0x8C010020\tcall\t5\t0\t0\t0\t0\t0\t-\r\n"
                   "0x8C010040\tcall\t3\t0\t0\t0\t0\t0\t-\r\n"
                   "0x8C010060\tpointer\t4\t0\t0\t0\t0\t0\t-\r\n"
                   "0x8C010080\tcall\t7\t0\t0\t0\t0\t0\t-\r\n"
                   "0x8C0100A0\tprologue\t2\t0\t0\t0\t0\t0\t-\r\n"
                   "0x8C0100C0\tconfig\t9\t0\t0\t0\t0\t0\t-\r\n"
                   "0x8C0100E0\tcall\t1\r\n"
                   "0x\r\n");

        // The report above has nine rows after its header. The E0 row has only three fields and
        // the last row is a bare "0x", yet both still reach the map.
        sources.kit = kit;
        sources.sdl3 = dir / "sdl3";
        sources.toml = dir / "toml";
        sources.generatedDir = gen;
        sources.functionsTsv = dir / "functions.tsv";
        // This label is written into VERSION, the presets and vk-projeto.toml.
        sources.version = "1.0.6";
        sources.resources = dir / "saida";
    }

    void run() {
        export_project(
            sources, project, [this](const std::string& line) { logged.push_back(line); }, nullptr);
    }
};

// The project folder does not exist beforehand, so this is a first export.
TEST_F(ExportFixture, ExportsEveryEntryIntoAnEmptyFolder) {
    run();
    for (const char* item : kKitItems) {
        EXPECT_TRUE(fs::exists(project / item)) << item;
    }
    EXPECT_EQ(read_file(project / "app" / "sub" / "file.h"), "// app\n");
    EXPECT_EQ(read_file(project / "tools" / "dist" / "LEIA-ME.txt"),
              "kit tools/dist/LEIA-ME.txt\n");
    EXPECT_FALSE(fs::exists(project / "tests"));
    EXPECT_FALSE(fs::exists(project / "tools" / "dist" / "outro.txt"));
    EXPECT_FALSE(fs::exists(project / "tools" / "extra"));
    EXPECT_EQ(read_file(project / "third_party" / "SDL3" / "include" / "SDL3" / "SDL.h"),
              "// SDL\n");
    EXPECT_EQ(read_file(project / "third_party" / "tomlplusplus" / "CMakeLists.txt"), "# toml++\n");
    EXPECT_EQ(read_file(project / "generated" / "funcs_001.cpp"),
              read_file(dir / "generated" / "funcs_001.cpp"));
    // The staging folder for the generated set must be gone once the export finishes.
    EXPECT_FALSE(fs::exists(project / "generated.tmp"));

    const std::string modsReadme = read_file(project / "mods" / "LEIA-ME-MODS.txt");
    // The 26-character title, a newline, 32 '=' and a newline make up exactly the first 60
    // characters.
    EXPECT_EQ(modsReadme.substr(0, 60),
              "Mods do Varnok recompilado\n" + std::string(32, '=') + "\n");
    EXPECT_NE(modsReadme.find("Esta pasta e sua: o Builder nunca a sobrescreve.\n"),
              std::string::npos);
    const std::vector<std::string> example =
        lines_of(read_file(project / "mods" / "exemplos" / "exemplo_contador.cpp"));
    // The example mod is written with exactly 17 lines. Its last line registers a replacement at
    // one address.
    ASSERT_EQ(example.size(), 17u);
    EXPECT_EQ(example[0], "// Exemplo (nao compilado: copie para mods\\ para usar).");
    EXPECT_EQ(example[11], "    std::fprintf(stderr, \"[mod exemplo] cena %u\\n\", ++g_chamadas);");
    EXPECT_EQ(example[16], "VK_MOD(exemplo_contador) { vk::mods::replace(0x8C09E904, contar); }");
    EXPECT_EQ(read_file(project / "mods" / "assets" / "LEIA-ME.txt"),
              "Arquivos que substituem os do disco, no mesmo caminho (ex.: KPFDATA\\VARNOK.KPF).\n"
              "Qualquer tamanho. Um arquivo que nao corresponde a nenhum do disco e recusado.\n");

    EXPECT_EQ(read_file(project / "VERSION"), "1.0.6\n");
    EXPECT_EQ(check_project_complete(project), "");
    ASSERT_EQ(logged.size(), 1u);
    // Nine rows counted: every report row after the header, including "0x".
    EXPECT_EQ(logged[0], "projeto C++ exportado em " + to_utf8(project) + " (9 funcoes no mapa)");
}

TEST_F(ExportFixture, FunctionMapNamesTheDefiningFile) {
    run();
    const std::string expected = "endereco\tfuncao_cpp\tarquivo\torigem\tinstrucoes\n"
                                 "0x8C010000\tf_8C010000\tfuncs_000.cpp\tentry\t12\n"
                                 "0x8C010020\tf_8C010020\tfuncs_000.cpp\tcall\t5\n"
                                 "0x8C010040\tf_8C010040\t?\tcall\t3\n"
                                 "0x8C010060\tf_8C010060\t?\tpointer\t4\n"
                                 "0x8C010080\tf_8C010080\tfuncs_001.cpp\tcall\t7\n"
                                 "0x8C0100A0\tf_8C0100A0\tfuncs_001.cpp\tprologue\t2\n"
                                 "0x8C0100C0\tf_8C0100C0\tdispatch.cpp\tconfig\t9\n"
                                 "0x8C0100E0\tf_8C0100E0\t?\tcall\t1\n"
                                 "0x\tf_0x\t?\t\t\n";
    // Values in the map carry no '\r' from the report. Missing origin and instruction fields
    // become empty, and the bare "0x" row becomes f_0x.
    EXPECT_EQ(read_file(project / "mapa_funcoes.tsv"), expected);
}

// The same check written without regular expressions, for any generated set: every
// row names the one .cpp file whose line starts with that function's definition.
TEST_F(ExportFixture, FunctionMapAgreesWithASearchOfTheSources) {
    run();
    std::map<std::string, std::string> defined;
    for (const auto& entry : fs::directory_iterator(project / "generated")) {
        if (entry.path().extension() != ".cpp") {
            continue;
        }
        for (const std::string& line : lines_of(read_file(entry.path()))) {
            const std::string head = "void f_";
            const std::string tail = "(vk::Sh4Context* c) {";
            // The size guard keeps compare from reading past a short line. The tail must sit right
            // after the 8 address characters.
            if (line.rfind(head, 0) == 0 && line.size() >= 15 + tail.size() &&
                line.compare(15, tail.size(), tail) == 0) {
                const std::string hex = line.substr(7, 8);
                // Accepts only uppercase hex, so 8c010040 stays undefined, just as in the export.
                if (hex.find_first_not_of("0123456789ABCDEF") == std::string::npos) {
                    defined[hex] = to_utf8(entry.path().filename());
                }
            }
        }
    }
    const std::vector<std::string> rows = lines_of(read_file(project / "mapa_funcoes.tsv"));
    ASSERT_GT(rows.size(), 1u);
    size_t named = 0;
    for (size_t i = 1; i < rows.size(); ++i) {
        std::vector<std::string> f;
        std::istringstream in(rows[i]);
        for (std::string field; std::getline(in, field, '\t');) {
            f.push_back(field);
        }
        ASSERT_GE(f.size(), 3u) << rows[i];
        // Removes "f_" from the C++ name to get the key. "f_0x" gives "0x", which is never a key.
        const auto it = defined.find(f[1].substr(2));
        EXPECT_EQ(f[2], it == defined.end() ? "?" : it->second) << rows[i];
        named += it != defined.end();
    }
    // Five rows are named: 8C010000 and 8C010020 in funcs_000, 8C010080 and 8C0100A0 in funcs_001,
    // and 8C0100C0 in dispatch.cpp.
    EXPECT_EQ(named, 5u);
}

TEST_F(ExportFixture, WritesScriptPresetsAndProjectFile) {
    run();
    const std::vector<std::string> script = lines_of(read_file(project / "compilar.cmd"));
    ASSERT_EQ(script.size(), 16u);
    EXPECT_EQ(script[0], "@echo off");
    EXPECT_EQ(script[3],
              "rem instalar, prefira o Varnok-Developer.   compilar.cmd [release|debug]");
    EXPECT_EQ(script[9],
              "for /f \"usebackq delims=\" %%i in (`\"%VSWHERE%\" -latest -products * -prerelease "
              "-requires Microsoft.VisualStudio.Component.VC.Tools.x86.x64 -property "
              "installationPath`) do set \"VSROOT=%%i\"");
    EXPECT_EQ(script[15], "echo Pronto: build\\%PRESET%\\app\\Varnok.exe (use --data "
                          "^<instalacao^>\\data)");
    EXPECT_EQ(read_file(project / "compilar.cmd").find('\r'), std::string::npos);

    const std::string presets = read_file(project / "CMakePresets.json");
    const std::vector<std::string> lines = lines_of(presets);
    // The presets file has 31 lines, with the version override on index 20.
    ASSERT_EQ(lines.size(), 31u);
    EXPECT_EQ(lines[20], "        \"VK_VERSION_OVERRIDE\": \"1.0.6\"");
    EXPECT_EQ(lines[23], "    { \"name\": \"release\", \"inherits\": \"base\", \"displayName\": "
                         "\"Release (MSVC x64)\", \"cacheVariables\": { \"CMAKE_BUILD_TYPE\": "
                         "\"Release\" } },");
    EXPECT_EQ(lines[30], "}");

    const std::string projectFile = read_file(project / "vk-projeto.toml");
    const std::vector<std::string> toml = lines_of(projectFile);
    ASSERT_EQ(toml.size(), 5u);
    EXPECT_EQ(toml[0], "# Projeto exportado pelo Varnok Builder (Varnok-Developer)");
    EXPECT_EQ(toml[1], "versao = \"1.0.6\"");
    // The export time must have the shape of a date and time of day.
    EXPECT_TRUE(shaped_like(toml[2], "exportado = \"####-##-## ##:##:##\"")) << toml[2];
    EXPECT_EQ(toml[3], "# pasta de saida com os dados ja conferidos com o disco (.vk-build\\data): "
                       "compilar com ela dispensa o CDI");
    // The resources path is stored with quotes and backslashes escaped, and it reads back to the
    // same path.
    EXPECT_EQ(toml[4], "recursos = \"" + escape_quotes(to_utf8(sources.resources)) + "\"");
    EXPECT_EQ(read_project_resources(project), sources.resources);

    const std::string readme = read_file(project / "LEIA-ME-PROJETO.md");
    // The title holds a UTF-8 'á' (bytes C3 A1), and the whole readme must be valid UTF-8.
    EXPECT_EQ(readme.rfind("# Varnok recompilado: projeto C++20 edit\xC3\xA1vel\n", 0), 0u);
    EXPECT_TRUE(is_valid_utf8(readme));
}

TEST_F(ExportFixture, LabelsAndFoldersAreEscaped) {
    struct Case {
        std::string version;
        std::string presetsValue;
    };
    // In the presets, quotes and backslashes are escaped, tabs and newlines are dropped, and an
    // empty label becomes "dev". The TOML file keeps each label exactly.
    const Case cases[] = {
        {"1.0 \"beta\"", "1.0 \\\"beta\\\""}, {"a\\b", "a\\\\b"}, {"tab\there", "tabhere"},
        {"linha\nnova", "linhanova"},         {"", "dev"},
    };
    // A folder whose name holds a quote and a line break still reads back whole.
    const std::string odd = vk::test::kWindows ? "sa'ida \xC3\xA9" : "sa\"ida\\\n\xC3\xA9";
    // Windows file names cannot hold a double quote or a newline, so that platform uses an
    // apostrophe and an 'é' instead.
    sources.resources = dir / path_from_utf8(odd);
    for (const Case& c : cases) {
        sources.version = c.version;
        // The old project is removed first, so each case is a first export rather than a
        // re-export.
        fs::remove_all(project);
        run();
        const std::vector<std::string> presets = lines_of(read_file(project / "CMakePresets.json"));
        ASSERT_EQ(presets.size(), 31u);
        EXPECT_EQ(presets[20], "        \"VK_VERSION_OVERRIDE\": \"" + c.presetsValue + "\"");

        const toml::table table = toml::parse_file(to_utf8(project / "vk-projeto.toml"));
        EXPECT_EQ(table["versao"].value<std::string>(), c.version);
        EXPECT_EQ(read_project_resources(project), sources.resources);
        // Without a label the kit's own VERSION is what the project has.
        EXPECT_EQ(read_file(project / "VERSION"),
                  c.version.empty() ? "kit VERSION\n" : c.version + "\n");
    }
    // After the last case the label is empty. The TOML then stores an empty string, while the
    // presets use "dev" and VERSION keeps the kit's text.
    EXPECT_EQ(lines_of(read_file(project / "vk-projeto.toml"))[1], "versao = \"\"");
}

TEST_F(ExportFixture, WithoutResourcesTheProjectFileHasThreeLines) {
    // With no resources folder, the recursos comment and key are left out, and reading returns an
    // empty path.
    sources.resources.clear();
    run();
    const std::vector<std::string> toml = lines_of(read_file(project / "vk-projeto.toml"));
    ASSERT_EQ(toml.size(), 3u);
    EXPECT_EQ(read_project_resources(project), fs::path());
}

TEST_F(ExportFixture, ExportingAgainKeepsTheUsersWork) {
    run();
    write_file(project / "mods" / "meu_mod.cpp", "// meu\n");
    write_file(project / "mods" / "LEIA-ME-MODS.txt", "editado\n");
    write_file(project / "generated" / "funcs_000.cpp", "// editado a mao\n");
    write_file(project / "generated" / "extra.cpp", "// so no antigo\n");
    // A kit file changed in the project and an older one in the kit: the project's stays.
    write_file(project / "LICENSE", "licenca do usuario\n");
    // The kit's LICENSE is made one hour older than the project's edited copy, and the edited copy
    // must survive.
    fs::last_write_time(dir / "kit" / "LICENSE",
                        fs::last_write_time(project / "LICENSE") - std::chrono::hours(1));
    // A newer kit file replaces the project's copy (one the export never rewrites).
    write_file(dir / "kit" / "runtime" / "sub" / "file.h", "// runtime novo\n");
    // Only a kit file newer than the project's copy replaces it.
    fs::last_write_time(dir / "kit" / "runtime" / "sub" / "file.h",
                        fs::last_write_time(project / "runtime" / "sub" / "file.h") +
                            std::chrono::hours(1));
    // The first line counts as a header whatever its text, so the new map holds one row.
    write_file(dir / "functions.tsv", "cabecalho\n0x8C010080\tcall\t7\n");

    logged.clear();
    run();
    // Collects folders with the set-aside prefix. Exactly one must be found, named with eight
    // digits, a dash and six digits.
    std::vector<fs::path> aside;
    for (const auto& entry : fs::directory_iterator(project)) {
        if (to_utf8(entry.path().filename()).rfind("generated.anterior-", 0) == 0) {
            aside.push_back(entry.path());
        }
    }
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_TRUE(shaped_like(to_utf8(aside[0].filename()), "generated.anterior-########-######"))
        << aside[0];
    EXPECT_EQ(read_file(aside[0] / "funcs_000.cpp"), "// editado a mao\n");
    EXPECT_TRUE(fs::exists(aside[0] / "extra.cpp"));
    // The old generated set is moved aside whole rather than merged, so a file that exists only in
    // the old set leaves the live folder.
    EXPECT_FALSE(fs::exists(project / "generated" / "extra.cpp"));
    EXPECT_EQ(read_file(project / "generated" / "funcs_000.cpp"),
              read_file(dir / "generated" / "funcs_000.cpp"));

    EXPECT_EQ(read_file(project / "mods" / "meu_mod.cpp"), "// meu\n");
    EXPECT_EQ(read_file(project / "mods" / "LEIA-ME-MODS.txt"), "editado\n");
    EXPECT_EQ(read_file(project / "LICENSE"), "licenca do usuario\n");
    EXPECT_EQ(read_file(project / "runtime" / "sub" / "file.h"), "// runtime novo\n");
    EXPECT_EQ(read_file(project / "VERSION"), "1.0.6\n"); // rewritten from the label at the end
    EXPECT_EQ(read_file(project / "mapa_funcoes.tsv"),
              "endereco\tfuncao_cpp\tarquivo\torigem\tinstrucoes\n"
              "0x8C010080\tf_8C010080\tfuncs_001.cpp\tcall\t7\n");
    // The export logs the set-aside notice first, then the summary.
    ASSERT_EQ(logged.size(), 2u);
    EXPECT_EQ(logged[0], "generated/ anterior guardado em " + to_utf8(aside[0]));
    EXPECT_EQ(logged[1], "projeto C++ exportado em " + to_utf8(project) + " (1 funcoes no mapa)");
    EXPECT_EQ(check_project_complete(project), "");
}

TEST_F(ExportFixture, MissingReportGivesAnEmptyMap) {
    // A missing report still yields a map with its header and zero functions.
    sources.functionsTsv = dir / "nao-existe.tsv";
    run();
    EXPECT_EQ(read_file(project / "mapa_funcoes.tsv"),
              "endereco\tfuncao_cpp\tarquivo\torigem\tinstrucoes\n");
    EXPECT_EQ(logged.back(),
              "projeto C++ exportado em " + to_utf8(project) + " (0 funcoes no mapa)");
}

// The export asks for cancellation 24 times: before each of the twenty kit items and
// before the SDL3, toml++, generated and mods stages.
TEST_F(ExportFixture, CancelledExportIsNeverAProject) {
    const auto log = [](const std::string&) {};
    // at picks which checkpoint answers true. asked counts the checks, so asked == at + 1 proves
    // the export stops at the first true answer.
    for (int at = 0; at < 24; ++at) {
        fs::remove_all(project);
        int asked = 0;
        EXPECT_THROW(detail::export_project(sources, project, log, [&] { return asked++ == at; }),
                     ExportCancelled)
            << at;
        EXPECT_EQ(asked, at + 1);
        // A cancelled first export must never pass the completeness check.
        EXPECT_NE(check_project_complete(project), "") << "cancelled at " << at;
        EXPECT_FALSE(fs::exists(project / "generated.tmp"));
    }

    // Cancelled while exporting again: the previous project stays as it was.
    fs::remove_all(project);
    run();
    write_file(project / "generated" / "funcs_000.cpp", "// editado\n");
    // Indices 22 and 23 are the generated and mods checkpoints. Cancelling at either leaves the
    // edited generated file and a complete project.
    for (int at : {22, 23}) {
        int asked = 0;
        EXPECT_THROW(detail::export_project(sources, project, log, [&] { return asked++ == at; }),
                     ExportCancelled);
        EXPECT_EQ(read_file(project / "generated" / "funcs_000.cpp"), "// editado\n");
        EXPECT_EQ(check_project_complete(project), "");
    }

    // With the atomic flag already set, the export throws before any kit file is copied.
    std::atomic<bool> flag{true};
    fs::remove_all(project);
    EXPECT_THROW(export_project(sources, project, log, &flag), ExportCancelled);
    EXPECT_FALSE(fs::exists(project / "CMakeLists.txt"));
    EXPECT_THROW(throw_if_export_cancelled(&flag), ExportCancelled);
    flag = false;
    EXPECT_NO_THROW(throw_if_export_cancelled(&flag));
    // A null flag never cancels.
    EXPECT_NO_THROW(throw_if_export_cancelled(nullptr));
}

TEST_F(ExportFixture, CheckNamesTheFirstMissingFile) {
    run();
    fs::remove(project / "generated" / "funcs.h");
    EXPECT_EQ(check_project_complete(project),
              "projeto incompleto: falta " + to_utf8(project / "generated" / "funcs.h"));
    fs::remove(project / "config" / "varnok.toml");
    fs::remove(project / "CMakeLists.txt");
    // A folder in place of the file counts as missing. The message names CMakeLists.txt even
    // though generated/funcs.h and config/varnok.toml are also missing, so CMakeLists.txt is
    // checked first.
    fs::create_directory(project / "CMakeLists.txt"); // a folder is not the file
    EXPECT_EQ(check_project_complete(project),
              "projeto incompleto: falta " + to_utf8(project / "CMakeLists.txt"));
}

TEST_F(ExportFixture, Failures) {
    // The project folder cannot be made under a file.
    write_file(dir / "arquivo", "x");
    // Creating a folder under a regular file fails. The message names the path and then gives the
    // cause in parentheses.
    try {
        export_project(
            sources, dir / "arquivo" / "p", [](const std::string&) {}, nullptr);
        ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error& e) {
        const std::string expected =
            "nao foi possivel criar o projeto em " + to_utf8(dir / "arquivo" / "p") + " (";
        EXPECT_EQ(std::string(e.what()).rfind(expected, 0), 0u) << e.what();
    }

    // A missing generated folder is the standard library's error.
    sources.generatedDir = dir / "sem-generated";
    // A missing generated folder propagates std::filesystem_error without wrapping it.
    EXPECT_THROW(run(), fs::filesystem_error);
}

TEST(ExportTest, WriteTextFile) {
    vk::test::TempDir dir;
    const fs::path file = dir / "a" / "b" / "t.txt";
    // Creates the missing folders a and b and writes the bytes unchanged, keeping CR LF. The
    // second write truncates the file.
    write_text_file(file, "um\ndois\r\n");
    EXPECT_EQ(read_file(file), "um\ndois\r\n");
    write_text_file(file, "curto");
    EXPECT_EQ(read_file(file), "curto");

    fs::create_directories(dir / "pasta");
    try {
        // Writing to a path that is a folder throws runtime_error naming that path.
        write_text_file(dir / "pasta", "x");
        ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(e.what(), "nao foi possivel gravar " + to_utf8(dir / "pasta"));
    }
}

TEST(ExportTest, EscapeQuotes) {
    EXPECT_EQ(escape_quotes(""), "");
    // Only double quotes and backslashes gain a backslash. Tabs, newlines and UTF-8 bytes pass
    // through unchanged.
    EXPECT_EQ(escape_quotes("a\"b\\c"), "a\\\"b\\\\c");
    EXPECT_EQ(escape_quotes("C:\\Jogos\\Varnok"), "C:\\\\Jogos\\\\Varnok");
    EXPECT_EQ(escape_quotes("tab\tnl\n\xC3\xA9"), "tab\tnl\n\xC3\xA9");
}

TEST(ExportTest, ReadProjectResources) {
    vk::test::TempDir dir;
    struct Case {
        const char* text;
        std::string expected;
    };
    // Only a top-level string key named recursos is read, with TOML escapes decoded. Another key,
    // a number, an unterminated string or a key inside a table each gives an empty path.
    const Case cases[] = {
        {"recursos = \"C:\\\\Jogos\\\\Sa\xC3\xAD"
         "da\"\n",
         "C:\\Jogos\\Sa\xC3\xAD"
         "da"},
        {"versao = \"1\"\n", ""},
        {"recursos = 3\n", ""},
        {"recursos = \"sem fim\n", ""},
        {"[tabela]\nrecursos = \"x\"\n", ""},
    };
    for (const Case& c : cases) {
        write_file(dir / "vk-projeto.toml", c.text);
        EXPECT_EQ(to_utf8(read_project_resources(dir.path())), c.expected) << c.text;
    }
    // A folder without vk-projeto.toml gives an empty path instead of an error.
    EXPECT_EQ(read_project_resources(dir / "nao-existe"), fs::path());
}

} // namespace
} // namespace vk::builder
