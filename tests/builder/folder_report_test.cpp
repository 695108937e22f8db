/*
 * Tests inspect_folder and the key functions that name each enum value for display. inspect_folder
 * classifies a folder as an installed game or an exported project and returns a report of the
 * root, ordered item rows and problems. The installation tests build temporary trees with or
 * without the game executable, the data folder and instalacao.toml, and check which folder becomes
 * the root and which rows and problems appear. The project tests start from ProjectTree, a
 * complete export with prepared resources, then remove or rewrite one piece per test and check the
 * row that changes.
 */
#include "builder/folder_report.h"

#include "builder/install.h"
#include "foundation/text.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

namespace vk::builder {
namespace {

namespace fs = std::filesystem;
using vk::test::TempDir;
using vk::test::write_file;

// Taken from install_platform so the tests follow whatever name the platform gives the game
// executable; the NoExe problem argument is compared against it.
const std::string kExe = install_platform::kGameExecutable;

// Reduces a report to its problem kinds in order, so one comparison checks both which problems
// were raised and their sequence.
std::vector<ProblemKind> problem_kinds(const InspectReport& report) {
    std::vector<ProblemKind> kinds;
    for (const InspectProblem& problem : report.problems) {
        kinds.push_back(problem.kind);
    }
    return kinds;
}

// Detail text the films row carries in every report shown here, compared whole.
const std::string kMoviesDetail =
    "filmes 4X Movie (MOVIES\\*.4XM) tocados pelo jogo; catalogo nativo na etapa VK12";

// Each function is checked on one named enumerator and on one raw numeric cast, which pins the key
// it returns for that cast value.
TEST(InspectKeys, EveryValueHasItsKeyAndUnknownValuesTheFirst) {
    EXPECT_STREQ(item_kind_key(ItemKind::Project), "dev.kind.project");
    EXPECT_STREQ(item_kind_key(static_cast<ItemKind>(7)), "dev.kind.movie");
    EXPECT_STREQ(item_state_key(ItemState::Unverified), "dev.state.unverified");
    EXPECT_STREQ(item_state_key(static_cast<ItemState>(200)), "dev.state.ok");
    EXPECT_STREQ(item_origin_key(ItemOrigin::None), "dev.origin.none");
    EXPECT_STREQ(item_origin_key(static_cast<ItemOrigin>(4)), "dev.origin.builder");
    EXPECT_STREQ(problem_kind_key(ProblemKind::Manifest), "dev.issue.manifest");
    EXPECT_STREQ(problem_kind_key(static_cast<ProblemKind>(4)), "dev.issue.noinstall");
}

TEST(InspectInstall, CompleteInstallationInItsNamedSubfolder) {
    TempDir tmp;
    // Game, data folder and settings all sit in the subfolder named by the second argument, so
    // that subfolder, not tmp, must become the root.
    const fs::path install = tmp / "Varnok";
    write_file(install / kExe, "exe");
    fs::create_directories(install / "data");
    write_file(install / "instalacao.toml", "[saves]\nlocal = \"portatil\"\n");

    const InspectReport report = inspect_folder(wide_from_path(tmp.path()), L"Varnok");
    EXPECT_FALSE(report.isProject);
    EXPECT_EQ(report.root, wide_from_path(install));
    EXPECT_TRUE(report.problems.empty());
    // Installation rows come in a fixed order: settings file, films, audio.
    ASSERT_EQ(report.items.size(), 3u);

    const InspectItem& config = report.items[0];
    EXPECT_EQ(config.kind, ItemKind::Config);
    EXPECT_EQ(config.name, "instalacao.toml");
    EXPECT_EQ(config.state, ItemState::Ok);
    EXPECT_EQ(config.origin, ItemOrigin::Install);
    EXPECT_EQ(config.file, wide_from_path(install / "instalacao.toml"));
    // For the settings row the file and the manifest are the same path.
    EXPECT_EQ(config.manifest, config.file);
    // The detail shows the saves value read from the file, here portatil.
    EXPECT_EQ(config.detail, "saves=portatil");

    const InspectItem& movies = report.items[1];
    EXPECT_EQ(movies.kind, ItemKind::Movie);
    EXPECT_EQ(movies.state, ItemState::Pending);
    EXPECT_EQ(movies.origin, ItemOrigin::None);
    // The films and audio rows point at manifests under data even though no such files were
    // written; their state is Pending regardless.
    EXPECT_EQ(movies.manifest, wide_from_path(install / "data" / "video" / "manifest.toml"));
    EXPECT_EQ(movies.detail, kMoviesDetail);
    // The constant is built by concatenation, so the byte count catches a change to it that the
    // equality check above would follow along with.
    EXPECT_EQ(movies.detail.size(), 79u);

    const InspectItem& audio = report.items[2];
    EXPECT_EQ(audio.kind, ItemKind::Audio);
    EXPECT_EQ(audio.state, ItemState::Pending);
    EXPECT_EQ(audio.origin, ItemOrigin::None);
    EXPECT_EQ(audio.manifest, wide_from_path(install / "data" / "audio" / "manifest.toml"));
    EXPECT_TRUE(audio.file.empty());
    EXPECT_TRUE(audio.detail.empty());
}

TEST(InspectInstall, FolderHoldingTheGameIsTheInstallationEvenWithANamedSubfolder) {
    TempDir tmp;
    // On the host port the game executable is named like the installation, so the
    // subfolder takes another name here.
    write_file(tmp / kExe, "exe");
    // With the game directly in tmp, the named subfolder is ignored and tmp is the root; the lone
    // problem is the data folder tmp lacks.
    fs::create_directories(tmp / "Jogo");
    const InspectReport report = inspect_folder(wide_from_path(tmp.path()), L"Jogo");
    EXPECT_EQ(report.root, wide_from_path(tmp.path()));
    EXPECT_EQ(problem_kinds(report), std::vector<ProblemKind>{ProblemKind::NoData});
}

TEST(InspectInstall, WithoutGameOrSubfolderTheFolderItselfIsInspected) {
    TempDir tmp;
    // A stray file and neither the game nor the named subfolder, so tmp itself is the root and
    // both the executable and data are reported missing.
    write_file(tmp / "leftover.txt", "x");
    const InspectReport report = inspect_folder(wide_from_path(tmp.path()), L"Varnok");
    EXPECT_EQ(report.root, wide_from_path(tmp.path()));
    EXPECT_EQ(problem_kinds(report),
              (std::vector<ProblemKind>{ProblemKind::NoExe, ProblemKind::NoData}));
    // Each problem argument names what is missing: the executable name first, then the data
    // folder.
    EXPECT_EQ(report.problems[0].argument, kExe);
    EXPECT_EQ(report.problems[1].argument, "data");
    // Whatever is there, the films and the audio are always listed as pending.
    ASSERT_EQ(report.items.size(), 3u);
    EXPECT_EQ(report.items[0].state, ItemState::Absent);
    EXPECT_EQ(report.items[0].origin, ItemOrigin::None);
    // With no settings file the row is Absent and shows the default saves location tagged as the
    // default.
    EXPECT_EQ(report.items[0].detail, "saves=documentos (padrao)");
    EXPECT_TRUE(report.items[0].file.empty());
    EXPECT_EQ(report.items[1].state, ItemState::Pending);
    EXPECT_EQ(report.items[2].state, ItemState::Pending);
}

TEST(InspectInstall, MissingFolderIsOneProblemAndNoRows) {
    TempDir tmp;
    const fs::path missing = tmp / "nowhere";
    // A path that does not exist yields one NoInstall problem carrying the path as UTF-8, no rows,
    // and that path still as root.
    const InspectReport report = inspect_folder(wide_from_path(missing), L"Varnok");
    EXPECT_TRUE(report.items.empty());
    ASSERT_EQ(report.problems.size(), 1u);
    EXPECT_EQ(report.problems[0].kind, ProblemKind::NoInstall);
    EXPECT_EQ(report.problems[0].argument, to_utf8(missing));
    EXPECT_EQ(report.root, wide_from_path(missing));
}

TEST(InspectInstall, UnreadableSettingsAreAManifestProblemWithTheDefaultsShown) {
    TempDir tmp;
    write_file(tmp / kExe, "exe");
    fs::create_directories(tmp / "data");
    // An unclosed table header and a missing value make the TOML unparsable.
    write_file(tmp / "instalacao.toml", "[saves\nlocal = ");
    const InspectReport report = inspect_folder(wide_from_path(tmp.path()), L"Varnok");
    ASSERT_EQ(report.problems.size(), 1u);
    EXPECT_EQ(report.problems[0].kind, ProblemKind::Manifest);
    EXPECT_NE(report.problems[0].argument.find("instalacao.toml"), std::string::npos);
    // The row stays Ok because the file exists; only the detail falls back to documentos, without
    // the default tag shown when the file is absent.
    EXPECT_EQ(report.items[0].state, ItemState::Ok);
    EXPECT_EQ(report.items[0].detail, "saves=documentos");
}

// A project as the export leaves it, resources prepared in the current format.
struct ProjectTree {
    // Declared first because project and resources are initialized from tmp, and members
    // initialize in declaration order.
    TempDir tmp;
    fs::path project = tmp / "proj";
    fs::path resources = tmp / "res";

    ProjectTree() {
        // Header, four function rows and a two-field row; the expected 4 functions show that the
        // short row is skipped while the row with ? as its file still counts. Origins tally as
        // call 2, entry 1, jump_table 1.
        write_file(project / "mapa_funcoes.tsv",
                   "endereco\tfuncao_cpp\tarquivo\torigem\tinstrucoes\n"
                   "8C010000\tf_8C010000\tf0.cpp\tentry\t10\n"
                   "8C010100\tf_8C010100\tf0.cpp\tcall\t4\n"
                   "8C010200\tf_8C010200\tf1.cpp\tcall\t7\n"
                   "8C010300\tf_8C010300\t?\tjump_table\t2\n"
                   "short\tline\n");
        // Only the two .cpp files count as generated sources; funcs.h alone is what marks a folder
        // as a project in OnlyGeneratedFuncsHeaderMakesAProject.
        write_file(project / "generated" / "dispatch.cpp", "");
        write_file(project / "generated" / "f0.cpp", "");
        write_file(project / "generated" / "funcs.h", "");
        // mod_a.cpp is the one C++ mod and notes.txt does not count; under assets the LEIA-ME.txt
        // files at any depth are skipped, leaving tex.png as the one asset.
        write_file(project / "mods" / "mod_a.cpp", "");
        write_file(project / "mods" / "notes.txt", "");
        write_file(project / "mods" / "assets" / "LEIA-ME.txt", "");
        write_file(project / "mods" / "assets" / "sub" / "LEIA-ME.txt", "");
        write_file(project / "mods" / "assets" / "sub" / "tex.png", "");
        write_file(project / "CMakePresets.json", "{}");
        write_file(project / "CMakeLists.txt", "");
        // The resources path goes through toml_escape so any path characters survive inside the
        // TOML string.
        write_project_file("versao = \"1.2\"\nrecursos = \"" + toml_escape(to_utf8(resources)) +
                           "\"\n");
        // A stamp whose first field is 2 plus an existing data folder is the case the tests treat
        // as resources prepared in the current format.
        write_file(resources / ".vk-build" / "data.ok", "2 abc def\n");
        fs::create_directories(resources / ".vk-build" / "data");
    }
    // Rewrites vk-projeto.toml so a test can change only the project file.
    void write_project_file(const std::string& text) {
        write_file(project / "vk-projeto.toml", text);
    }
    InspectReport inspect() { return inspect_folder(wide_from_path(project), L"Varnok"); }
};

TEST(InspectProject, ExportedProjectRowsInOrder) {
    ProjectTree tree;
    const InspectReport report = tree.inspect();
    EXPECT_TRUE(report.isProject);
    EXPECT_EQ(report.root, wide_from_path(tree.project));
    EXPECT_TRUE(report.problems.empty());
    // Six rows: map, generated, mods, presets, project file, films; no audio row appears for this
    // project.
    ASSERT_EQ(report.items.size(), 6u);

    const InspectItem& functions = report.items[0];
    EXPECT_EQ(functions.kind, ItemKind::Functions);
    EXPECT_EQ(functions.state, ItemState::Ok);
    EXPECT_EQ(functions.origin, ItemOrigin::Builder);
    EXPECT_EQ(functions.file, wide_from_path(tree.project / "mapa_funcoes.tsv"));
    // Origins appear sorted by name, not by first appearance, since entry comes first in the file
    // yet call leads the list.
    EXPECT_EQ(functions.detail, "4 funcoes; call 2; entry 1; jump_table 1");

    const InspectItem& generated = report.items[1];
    EXPECT_EQ(generated.kind, ItemKind::Generated);
    EXPECT_EQ(generated.state, ItemState::Ok);
    EXPECT_EQ(generated.file, wide_from_path(tree.project / "generated"));
    EXPECT_EQ(generated.manifest, wide_from_path(tree.project / "generated" / "dispatch.cpp"));
    EXPECT_EQ(generated.detail, "2 arquivos .cpp");

    const InspectItem& mods = report.items[2];
    EXPECT_EQ(mods.kind, ItemKind::Mod);
    EXPECT_TRUE(mods.mod);
    EXPECT_EQ(mods.origin, ItemOrigin::Mod);
    EXPECT_EQ(mods.state, ItemState::Ok);
    EXPECT_EQ(mods.detail, "1 mods C++; 1 recursos em assets");

    const InspectItem& presets = report.items[3];
    EXPECT_EQ(presets.name, "CMakePresets.json");
    EXPECT_EQ(presets.state, ItemState::Ok);
    // The detail is fixed text, as the presets file written holds only {}.
    EXPECT_EQ(presets.detail, "release, debug (MSVC x64)");

    const InspectItem& projectFile = report.items[4];
    EXPECT_EQ(projectFile.name, "vk-projeto.toml");
    // Prepared resources are Unverified rather than Ok, and the row's file is the resources
    // folder, not the toml itself.
    EXPECT_EQ(projectFile.state, ItemState::Unverified);
    EXPECT_EQ(projectFile.origin, ItemOrigin::Builder);
    EXPECT_EQ(projectFile.file, wide_from_path(tree.resources));
    EXPECT_EQ(projectFile.detail,
              "versao 1.2; recursos preparados (formato atual; conferidos ao compilar, sem o CDI)");

    const InspectItem& movies = report.items[5];
    EXPECT_EQ(movies.kind, ItemKind::Movie);
    // The films manifest moves into the prepared resources under .vk-build/data.
    EXPECT_EQ(movies.manifest,
              wide_from_path(tree.resources / ".vk-build" / "data" / "video" / "manifest.toml"));
}

// funcs.h alone makes a project; the other rows report Missing or Absent, no films row appears
// without resources, and the missing CMakeLists.txt is the NoExe problem.
TEST(InspectProject, OnlyGeneratedFuncsHeaderMakesAProject) {
    TempDir tmp;
    write_file(tmp / "generated" / "funcs.h", "");
    const InspectReport report = inspect_folder(wide_from_path(tmp.path()), L"Varnok");
    EXPECT_TRUE(report.isProject);
    ASSERT_EQ(report.items.size(), 5u);
    EXPECT_EQ(report.items[0].state, ItemState::Missing);
    EXPECT_EQ(report.items[0].origin, ItemOrigin::None);
    EXPECT_TRUE(report.items[0].detail.empty());
    EXPECT_EQ(report.items[1].state, ItemState::Missing);
    EXPECT_EQ(report.items[1].detail, "0 arquivos .cpp");
    EXPECT_EQ(report.items[2].state, ItemState::Absent);
    EXPECT_EQ(report.items[2].detail, "0 mods C++; 0 recursos em assets");
    EXPECT_EQ(report.items[3].state, ItemState::Missing);
    EXPECT_EQ(report.items[4].state, ItemState::Absent);
    EXPECT_EQ(report.items[4].origin, ItemOrigin::None);
    EXPECT_TRUE(report.items[4].file.empty());
    EXPECT_EQ(problem_kinds(report), std::vector<ProblemKind>{ProblemKind::NoExe});
    EXPECT_EQ(report.problems[0].argument, "CMakeLists.txt");
}

TEST(InspectProject, MapWithOnlyItsHeaderCountsNoFunctions) {
    ProjectTree tree;
    // Header only: the row is Missing, yet its origin stays Builder because the file exists,
    // unlike the None seen when the map is absent.
    write_file(tree.project / "mapa_funcoes.tsv", "endereco\tfuncao_cpp\tarquivo\torigem\tinstr\n");
    const InspectReport report = tree.inspect();
    EXPECT_EQ(report.items[0].state, ItemState::Missing);
    EXPECT_EQ(report.items[0].origin, ItemOrigin::Builder);
    EXPECT_EQ(report.items[0].detail, "0 funcoes");
}

TEST(InspectProject, GeneratedFolderWithoutDispatchIsMissing) {
    ProjectTree tree;
    // Without dispatch.cpp the folder is Missing but f0.cpp is still counted.
    fs::remove(tree.project / "generated" / "dispatch.cpp");
    EXPECT_EQ(tree.inspect().items[1].state, ItemState::Missing);
    EXPECT_EQ(tree.inspect().items[1].detail, "1 arquivos .cpp");
}

TEST(InspectProject, AssetsHoldingOnlyReadmesCountNoAssetMods) {
    ProjectTree tree;
    // Removing the one non-readme asset leaves the asset count at 0.
    fs::remove(tree.project / "mods" / "assets" / "sub" / "tex.png");
    EXPECT_EQ(tree.inspect().items[2].detail, "1 mods C++; 0 recursos em assets");
}

// A folder of assets that cannot be listed counts as empty; the others still count.
TEST(InspectProject, AnUnreadableAssetsFolderCountsAsEmptyAndTheWalkGoesOn) {
    ProjectTree tree;
    const fs::path assets = tree.project / "mods" / "assets";
    // Three readable subfolders with one asset each, plus the existing tex.png, give the expected
    // 4.
    for (const char* name : {"a", "c", "d"}) {
        write_file(assets / name / "x.png", "");
    }
    const fs::path locked = assets / "b-locked";
    write_file(locked / "hidden.png", "");
    // Strips every permission so listing b-locked fails; its hidden.png must then not be counted.
    fs::permissions(locked, fs::perms::none);
    std::error_code listing;
    // Probes whether this user can still list the folder; if it can, nothing here is unreadable,
    // so permissions are restored and the test is skipped.
    fs::directory_iterator probe(locked, listing);
    if (!listing) {
        fs::permissions(locked, fs::perms::owner_all);
        GTEST_SKIP() << "this user lists a folder without permissions (root, or a file "
                        "system without them), so no folder is unreadable here";
    }
    const std::string detail = tree.inspect().items[2].detail;
    // Restored before the check so the temporary tree can be removed afterwards.
    fs::permissions(locked, fs::perms::owner_all);
    EXPECT_EQ(detail, "1 mods C++; 4 recursos em assets");
}

// The resources folder the project file names, and what its data stamp says.
TEST(InspectProject, ResourcesStates) {
    struct Case {
        const char* what;
        bool namesResources;
        const char* stamp; // nullptr: no data.ok
        bool dataFolder;
        ItemState state;
        const char* detailEnd;
        // 5 when recursos is not named, since the films row then has no resources folder to point
        // into.
        std::size_t rows;
    };
    const Case cases[] = {
        {"prepared", true, "2 a b\n", true, ItemState::Unverified,
         "; recursos preparados (formato atual; conferidos ao compilar, sem o CDI)", 6},
        {"old stamp", true, "1 a b\n", true, ItemState::NotInstalled,
         "; recursos de outro formato (informe os dois CDIs ao compilar)", 6},
        {"stamp without data", true, "2 a b\n", false, ItemState::NotInstalled,
         "; recursos de outro formato (informe os dois CDIs ao compilar)", 6},
        {"no stamp", true, nullptr, true, ItemState::NotInstalled,
         "; recursos ausentes (informe os dois CDIs ao compilar)", 6},
        {"no recursos key", false, "2 a b\n", true, ItemState::NotInstalled,
         "; recursos ausentes (informe os dois CDIs ao compilar)", 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ProjectTree tree;
        // A fresh tree per case with the resources folder emptied, so each case rebuilds only the
        // stamp and data folder it names.
        fs::remove_all(tree.resources);
        if (c.stamp) {
            write_file(tree.resources / ".vk-build" / "data.ok", c.stamp);
        }
        if (c.dataFolder) {
            fs::create_directories(tree.resources / ".vk-build" / "data");
        }
        if (!c.namesResources) {
            // The rewrite drops recursos and changes versao to 7, which the expected detail prefix
            // follows.
            tree.write_project_file("versao = \"7\"\n");
        }
        const InspectReport report = tree.inspect();
        ASSERT_EQ(report.items.size(), c.rows);
        EXPECT_EQ(report.items[4].state, c.state);
        EXPECT_EQ(report.items[4].detail,
                  std::string(c.namesResources ? "versao 1.2" : "versao 7") + c.detailEnd);
        // No case raises a problem; the resource state shows only in the row.
        EXPECT_TRUE(report.problems.empty());
    }
}

TEST(InspectProject, ProjectFileWithoutVersionShowsAQuestionMark) {
    ProjectTree tree;
    // An integer recursos counts as naming no folder, and the missing versao prints as ?.
    tree.write_project_file("recursos = 3\n");
    const InspectReport report = tree.inspect();
    ASSERT_EQ(report.items.size(), 5u);
    EXPECT_EQ(report.items[4].detail,
              "versao ?; recursos ausentes (informe os dois CDIs ao compilar)");
}

TEST(InspectProject, UnparsableProjectFileIsAManifestProblem) {
    ProjectTree tree;
    // An unclosed array makes the project file unparsable.
    tree.write_project_file("versao = \"1.2\"\nrecursos = [\n");
    const InspectReport report = tree.inspect();
    ASSERT_EQ(report.problems.size(), 1u);
    EXPECT_EQ(report.problems[0].kind, ProblemKind::Manifest);
    // The argument is the file name and a colon followed by a non-empty parser message.
    EXPECT_EQ(report.problems[0].argument.rfind("vk-projeto.toml: ", 0), 0u);
    EXPECT_GT(report.problems[0].argument.size(), std::string("vk-projeto.toml: ").size());
    ASSERT_EQ(report.items.size(), 5u);
    EXPECT_EQ(report.items[4].state, ItemState::NotInstalled);
    // With the file unparsable the version part is empty, so the detail begins directly with the
    // separator.
    EXPECT_EQ(report.items[4].detail, "; recursos ausentes (informe os dois CDIs ao compilar)");
}

} // namespace
} // namespace vk::builder
