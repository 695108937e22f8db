// An export of a real recompilation: the recompiler turns one of the SH-4 test programs
// into C++, the export puts it together with the stand-in kit, and the project then
// builds with the host's toolchain through CMake, with the cache variables its presets
// give (the presets themselves name MSVC and Windows).
#include "builder/export.h"

#include "foundation/text.h"
#include "recomp/recompiler.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <sstream>

namespace vk::builder {
namespace {

namespace fs = std::filesystem;

// Splits text at each '\n' and drops one trailing '\r' per line, so a report written with CR LF
// compares equal to one written with LF. A last line without a newline still counts, and a final
// newline adds no empty line.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        lines.push_back(line);
    }
    return lines;
}

// Splits a line at each tab. std::getline drops a trailing empty field, so "a\tb\t" gives two
// fields and an empty line gives none.
std::vector<std::string> fields_of(const std::string& line) {
    std::vector<std::string> fields;
    std::istringstream in(line);
    for (std::string field; std::getline(in, field, '\t');) {
        fields.push_back(field);
    }
    return fields;
}

// Wraps the path in double quotes so that a path with spaces stays one argument in the commands
// passed to std::system.
std::string quoted(const fs::path& p) {
    return "\"" + to_utf8(p) + "\"";
}

TEST(ExportBuildTest, ExportedRecompilationBuildsAndRuns) {
    vk::test::TempDir dir;
    const fs::path data = VK_RECOMP_DATA;
    const fs::path kit = fs::path(VK_SOURCE_ROOT) / "kit";

    recomp::RecompRequest request;
    request.config = data / "calls.toml";
    request.executable = data / "calls.bin";
    request.generatedDir = dir / "cache" / "generated";
    request.analysisDir = dir / "analysis";
    std::ostringstream recompLog;
    // The recompilation must write at least one file. Otherwise the recompiler's log becomes the
    // failure message.
    ASSERT_GT(recomp::recompile(request, recompLog).files, 0u) << recompLog.str();

    ExportSources sources;
    sources.kit = kit;
    sources.sdl3 = kit / "third_party" / "SDL3";
    sources.toml = kit / "third_party" / "tomlplusplus";
    sources.generatedDir = request.generatedDir;
    sources.functionsTsv = request.analysisDir / "functions.tsv";
    sources.version = "exportado";
    sources.resources = dir / "saida";
    const fs::path project = dir / "projeto";
    // The log callback ignores every line, and the null cancel flag means the export is never
    // asked to stop.
    export_project(
        sources, project, [](const std::string&) {}, nullptr);
    // check_project_complete returns an empty string for a complete project and a message
    // otherwise.
    ASSERT_EQ(check_project_complete(project), "");
    EXPECT_EQ(read_project_resources(project), sources.resources);

    // Every function of the report is named with the file whose line defines it.
    std::map<std::string, std::string> defined;
    for (const auto& entry : fs::directory_iterator(project / "generated")) {
        if (entry.path().extension() != ".cpp") {
            continue;
        }
        for (const std::string& line : lines_of(vk::test::read_file(entry.path()))) {
            // Matches only a definition line: "void f_" (7 characters) plus exactly 8 address
            // characters puts "(vk::Sh4Context* c) {" at offset 15. For example, "void
            // f_8C010000(vk::Sh4Context* c) {" matches. Declarations ending in ';' and indented
            // lines do not.
            if (line.rfind("void f_", 0) == 0 && line.find("(vk::Sh4Context* c) {") == 15) {
                // Keys the map by the 8-character address taken from offset 7. If two files define
                // the same address, the later one in directory order wins.
                defined[line.substr(7, 8)] = to_utf8(entry.path().filename());
            }
        }
    }
    const std::vector<std::string> report = lines_of(vk::test::read_file(sources.functionsTsv));
    const std::vector<std::string> map =
        lines_of(vk::test::read_file(project / "mapa_funcoes.tsv"));
    // Requires the header plus at least two rows.
    ASSERT_GT(report.size(), 2u);
    ASSERT_EQ(map.size(), report.size());
    // Row 0 is the header in both files. Rows are compared by index, so the map must keep the
    // report's order.
    for (size_t i = 1; i < report.size(); ++i) {
        const std::vector<std::string> r = fields_of(report[i]);
        const std::vector<std::string> m = fields_of(map[i]);
        ASSERT_EQ(m.size(), 5u) << map[i];
        EXPECT_EQ(m[0], r[0]);
        // The report's address is "0x" plus hex, and the C++ name swaps that prefix for "f_", for
        // example 0x8C010000 becomes f_8C010000.
        EXPECT_EQ(m[1], "f_" + r[0].substr(2));
        ASSERT_TRUE(defined.count(r[0].substr(2))) << r[0] << " is defined nowhere";
        EXPECT_EQ(m[2], defined[r[0].substr(2)]);
        // The map's last two columns copy the report's second and third columns.
        EXPECT_EQ(m[3], r[1]);
        EXPECT_EQ(m[4], r[2]);
    }

    // A mod from the examples folder goes in, as a user would add one.
    fs::copy_file(project / "mods" / "exemplos" / "exemplo_contador.cpp",
                  project / "mods" / "exemplo_contador.cpp");
    const fs::path build = project / "build" / "release";
    const std::string s = to_utf8(project);
    // Configures with Ninja in Release, with tests and tools off and mods on from the project's
    // mods folder. FetchContent points at the SDL3 and toml++ copies inside the project and runs
    // disconnected, so nothing is downloaded. All output goes to a log that is printed on failure.
    const std::string configure =
        std::string(VK_CMAKE) + " -S " + quoted(project) + " -B " + quoted(build) +
        " -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTS=OFF -DVK_BUILD_TOOLS=OFF"
        " -DVK_MODS=ON -DVK_MODS_DIR=" +
        quoted(project / "mods") + " -DVK_GENERATED_DIR=" + quoted(project / "generated") +
        " -DFETCHCONTENT_SOURCE_DIR_SDL3=" + quoted(project / "third_party" / "SDL3") +
        " -DFETCHCONTENT_SOURCE_DIR_TOMLPLUSPLUS=" +
        quoted(project / "third_party" / "tomlplusplus") +
        " -DFETCHCONTENT_FULLY_DISCONNECTED=ON -DVK_VERSION_OVERRIDE=exportado > " +
        quoted(dir / "configure.log") + " 2>&1";
    // std::system returns 0 only if the configure command exits with success. ASSERT stops the
    // test there, so the build is not attempted.
    ASSERT_EQ(std::system(configure.c_str()), 0) << vk::test::read_file(dir / "configure.log");
    // Builds only the Varnok target, with two parallel jobs.
    const std::string compile = std::string(VK_CMAKE) + " --build " + quoted(build) +
                                " --target Varnok -j 2 > " + quoted(dir / "build.log") + " 2>&1";
    ASSERT_EQ(std::system(compile.c_str()), 0) << vk::test::read_file(dir / "build.log");

    const fs::path exe = build / "app" / "Varnok";
    ASSERT_TRUE(fs::exists(exe));
    // Runs the built program with --version and captures its output.
    const std::string version = quoted(exe) + " --version > " + quoted(dir / "version.txt");
    ASSERT_EQ(std::system(version.c_str()), 0);
    const std::vector<std::string> out = lines_of(vk::test::read_file(dir / "version.txt"));
    ASSERT_FALSE(out.empty());
    // The first output line must start with the label passed through VK_VERSION_OVERRIDE.
    EXPECT_EQ(out[0].rfind("Varnok exportado", 0), 0u) << out[0];
}

} // namespace
} // namespace vk::builder
