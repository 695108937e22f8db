// Step 0 of the build job on both targets: every input check in its order with its kind
// and text, the installation name, the lock, stale staging folders, the log header and
// the compile cache folder. A job that passes step 0 is stopped right after it (the
// cancel flag is raised when the cache line is logged), so nothing outside step 0 runs.
#include "builder/build.h"

#include "builder/export.h"
#include "builder/job_files.h"
#include "foundation/file_util.h"
#include "foundation/text.h"
#include "tests/builder/build_job_support.h"
#include "tests/support/platform.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>

namespace vk::builder {
namespace {

namespace fs = std::filesystem;
using namespace vk::builder::test;
using vk::test::read_file;
using vk::test::TempDir;
using vk::test::write_file;

// Step 0: the input checks, in their order, each with its kind and text.

class BuildJobChecks : public ::testing::Test {
  protected:
    void SetUp() override {
        set_env("VK_BUILDER_CACHE", to_utf8(dir / "cache"));
        disc1 = dir / "d1.cdi";
        disc2 = dir / "d2.cdi";
        write_file(disc1, "not read in step 0");
        write_file(disc2, "not read in step 0");
        out = dir / "saida";
    }

    // A request that passes every check of step 0.
    Request valid() const {
        Request r;
        r.disc1 = disc1;
        r.disc2 = disc2;
        r.out = out;
        r.kit = kKit;
        return r;
    }

    TempDir dir;
    fs::path disc1, disc2, out;
};

// Runs the job but stops it as soon as step 0 is over: a job that passes the checks
// ends cancelled in step 0, one that fails them ends with the check's kind.
JobRun run_step0(const Request& request) {
    Hooks hooks;
    hooks.onLine = [](const std::string& line, std::atomic<bool>& cancel) {
        if (line.rfind("cache de compilacao: ", 0) == 0) {
            cancel = true;
        }
    };
    return run_job(request, hooks);
}

TEST_F(BuildJobChecks, EachCheckFailsWithItsKindAndText) {
    const fs::path absOut = fs::absolute(out);
    struct Case {
        const char* what;
        std::function<void(Request&)> change;
        int kind;
        std::string message;
    };
    const std::string missing = to_utf8(dir / "nada.cdi");
    const Case cases[] = {
        {"no disc and no project", [](Request& r) { r.disc1.clear(), r.disc2.clear(); }, 2,
         "escolha as imagens CDI dos dois discos"},
        {"disc 1 only", [](Request& r) { r.disc2.clear(); }, 2,
         "escolha as imagens CDI dos dois discos (disco 1 e disco 2)"},
        {"disc 2 only", [](Request& r) { r.disc1.clear(); }, 2,
         "escolha as imagens CDI dos dois discos"},
        {"disc 1 only with a project",
         [&](Request& r) { r.disc2.clear(), r.fromProject = dir.path(); }, 2,
         "escolha as imagens CDI dos dois discos (disco 1 e disco 2)"},
        {"disc 1 missing", [&](Request& r) { r.disc1 = dir / "nada.cdi"; }, 3,
         "imagem nao encontrada: " + missing},
        {"disc 2 a folder", [&](Request& r) { r.disc2 = dir.path(); }, 3,
         "imagem nao encontrada: " + to_utf8(dir.path())},
        {"project is the installation", [&](Request& r) { r.projectDir = out / "Varnok"; }, 14,
         "a pasta do projeto nao pode ficar dentro de " + to_utf8(absOut / "Varnok") +
             " (o Builder troca ou apaga essa pasta)"},
        {"project inside the work folder",
         [&](Request& r) { r.projectDir = out / ".vk-build" / "p"; }, 14,
         "a pasta do projeto nao pode ficar dentro de " + to_utf8(absOut / ".vk-build") +
             " (o Builder troca ou apaga essa pasta)"},
        // A folder whose name merely begins with two dots is still inside.
        {"project in a ..x folder of the installation",
         [&](Request& r) { r.projectDir = out / "Varnok" / "..x"; }, 14,
         "a pasta do projeto nao pode ficar dentro de " + to_utf8(absOut / "Varnok") +
             " (o Builder troca ou apaga essa pasta)"},
        {"incomplete project", [&](Request& r) { r.fromProject = dir / "proj"; }, 14,
         "projeto incompleto: falta "},
        {"export only without a project", [](Request& r) { r.exportOnly = true; }, 2,
         "so exportar: escolha a pasta do projeto (e o CDI de origem)"},
        {"build type in lower case", [](Request& r) { r.buildType = "release"; }, 14,
         "tipo de build desconhecido: release (Release ou Debug)"},
        {"no output folder", [](Request& r) { r.out.clear(), r.name = L"a/b"; }, 2,
         "escolha a pasta de saida"},
        {"kit folder too long", [&](Request& r) { r.kit = dir / std::string(200, 'k'); }, 14,
         "o Builder esta numa pasta com caminho longo demais (maximo 200 caracteres). Mova a "
         "pasta do Builder para um caminho mais curto."},
        {"incomplete kit", [&](Request& r) { r.kit = dir.path(); }, 14,
         "kit de fontes incompleto: falta " + to_utf8(dir / "CMakeLists.txt") +
             " (reinstale o Builder)"},
        {"SDL3 missing", [&](Request& r) { r.sdl3 = dir / "sdl"; }, 14,
         "fontes do SDL3 nao encontradas em " + to_utf8(dir / "sdl") + " (reinstale o Builder)"},
        {"output is a file", [&](Request& r) { r.out = disc1; }, 6,
         "nao foi possivel criar a pasta de saida " + to_utf8(fs::absolute(disc1)) + " ("},
    };
    for (const Case& c : cases) {
        Request r = valid();
        c.change(r);
        const JobRun run = run_step0(r);
        EXPECT_FALSE(run.result.ok) << c.what;
        EXPECT_EQ(run.result.errorKind, c.kind) << c.what;
        EXPECT_EQ(run.result.step, Step::Validate) << c.what;
        EXPECT_EQ(run.result.message.rfind(c.message, 0), 0u)
            << c.what << ": " << run.result.message;
        EXPECT_TRUE(run.logged("ERRO (conferindo as entradas): " + c.message)) << c.what;
    }
    // Nothing was created for any failed check before the output folder.
    EXPECT_FALSE(fs::exists(out));
}

// An installation given as the output folder, or a folder inside one, would get the
// work folder inside the installation; an installation path taken by a file could never
// be installed. Both are refused before anything is written; the usual output folder,
// the one that holds the installation, passes.
TEST_F(BuildJobChecks, OutputFolderInAnInstallationOrInstallationPathNoFolder) {
    const fs::path parent = dir / "jogos";
    const fs::path installation = parent / "Varnok";
    write_file(installation / kExe, "game");
    write_file(installation / ".vk-install", "133000000000000000\n");
    write_file(installation / "saves" / "slot1.sav", "mine");
    write_file(dir / "arquivo" / "Varnok", "a file where the installation goes");
    const fs::path canonicalInstall = fs::weakly_canonical(installation);
    const std::string canonicalParent = to_utf8(canonicalInstall.parent_path());
    struct Case {
        const char* what;
        fs::path out;
        int kind;
        std::string message;
    };
    const Case cases[] = {
        {"the installation", installation, 14,
         "a pasta de saida " + to_utf8(fs::absolute(installation)) +
             " e uma instalacao feita pelo Builder; escolha a pasta que a contem (" +
             canonicalParent + ")"},
        {"a folder in the installation", installation / "saves", 14,
         "a pasta de saida " + to_utf8(fs::absolute(installation / "saves")) +
             " fica dentro da instalacao " + to_utf8(canonicalInstall) +
             "; escolha outra pasta, por exemplo " + canonicalParent},
        {"a new folder deep in the installation", installation / "novo" / "mais", 14,
         "a pasta de saida " + to_utf8(fs::absolute(installation / "novo" / "mais")) +
             " fica dentro da instalacao " + to_utf8(canonicalInstall) +
             "; escolha outra pasta, por exemplo " + canonicalParent},
        {"installation path is a file", dir / "arquivo", 14,
         "a instalacao " + to_utf8(fs::absolute(dir / "arquivo") / "Varnok") +
             " ja existe e nao e uma pasta; escolha outra pasta de saida"},
    };
    const auto before = snapshot(dir.path());
    for (const Case& c : cases) {
        Request r = valid();
        r.out = c.out;
        const JobRun run = run_step0(r);
        EXPECT_EQ(run.result.errorKind, c.kind) << c.what;
        EXPECT_EQ(run.result.step, Step::Validate) << c.what;
        EXPECT_EQ(run.result.message, c.message) << c.what;
        EXPECT_EQ(snapshot(dir.path()), before) << c.what << ": something was written";
    }
    // A marker of 0 is no installation's; the folder that holds the installation is
    // the output folder to use.
    write_file(dir / "zero" / ".vk-install", "0\n");
    for (const fs::path& usable : {parent, dir / "zero"}) {
        Request r = valid();
        r.out = usable;
        EXPECT_EQ(run_step0(r).result.errorKind, 1) << usable;
    }
}

TEST_F(BuildJobChecks, InstallationNamesThatAreNoPlainFolderName) {
    // Device names are refused on both targets: one rule for every name that comes from
    // outside.
    const std::vector<std::wstring> names = {
        L"",    L"a/b", L"a\\b", L"a:b",  L"a*",       L"a?",     L"a\"b",        L"a<b",
        L"a>b", L"a|b", L".",    L"..",   L"x.",       L"x ",     L"a\tb",        L"a\x01",
        L"CON", L"nul", L"COM1", L"COM0", L"lpt9.txt", L"CONIN$", L"conout$.log", L"AUX .txt"};
    for (const std::wstring& name : names) {
        Request r = valid();
        r.name = name;
        const JobRun run = run_step0(r);
        EXPECT_EQ(run.result.errorKind, 14) << to_utf8(name);
        EXPECT_EQ(run.result.message, "nome de instalacao invalido") << to_utf8(name);
    }
    // Any character a folder name may hold passes, those beyond U+00FF too (the swap
    // journal records them).
    for (const std::wstring name :
         {L"Varnok", L"Jogo 2", L"..x", L"v1.0", L"Jogo \u00e9", L"Jogo \u4e2d"}) {
        Request r = valid();
        r.name = name;
        const JobRun run = run_step0(r);
        EXPECT_EQ(run.result.errorKind, 1) << to_utf8(name) << ": " << run.result.message;
    }
}

TEST_F(BuildJobChecks, ProjectBesideTheManagedFoldersPasses) {
    for (const fs::path& project : {out, out / "Varnok2", out / "projeto"}) {
        Request r = valid();
        r.projectDir = project;
        const JobRun run = run_step0(r);
        EXPECT_EQ(run.result.errorKind, 1) << to_utf8(project) << ": " << run.result.message;
    }
}

// Windows tells folders apart neither by letter case nor by separator: a project typed
// in other letters inside the installation is still inside it there. On the host the
// same spelling names another folder.
TEST_F(BuildJobChecks, ProjectInsideTheInstallationInOtherLettersOrSeparators) {
    const fs::path absOut = fs::absolute(out);
    const std::string refused = "a pasta do projeto nao pode ficar dentro de " +
                                to_utf8(absOut / "Varnok") +
                                " (o Builder troca ou apaga essa pasta)";
    std::string upper = to_utf8(absOut);
    for (char& ch : upper) {
        ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    }
    std::string slashed = to_utf8(absOut / "Varnok" / "proj");
    std::replace(slashed.begin(), slashed.end(), '\\', '/');
    struct Case {
        const char* what;
        fs::path project;
        bool insideEverywhere;
    };
    const Case cases[] = {
        {"upper-case output folder", vk::path_from_utf8(upper) / "VARNOK" / "proj", false},
        {"upper-case installation", absOut / "VARNOK" / "proj", false},
        {"forward slashes", vk::path_from_utf8(slashed), true},
        {"trailing separator", vk::path_from_utf8(to_utf8(absOut / "Varnok") + "/"), true},
    };
    for (const Case& c : cases) {
        Request r = valid();
        r.projectDir = c.project;
        const JobRun run = run_step0(r);
        if (c.insideEverywhere || vk::test::kWindows) {
            EXPECT_EQ(run.result.errorKind, 14) << c.what << ": " << run.result.message;
            EXPECT_EQ(run.result.message, refused) << c.what;
        } else {
            EXPECT_EQ(run.result.errorKind, 1) << c.what << ": " << run.result.message;
        }
    }
}

// One output folder, however it is typed, has one compile cache folder; a trailing
// separator or (on Windows) other letters or separators change nothing.
TEST_F(BuildJobChecks, OneCacheFolderForEverySpellingOfTheOutputFolder) {
    const fs::path absOut = fs::absolute(out);
    const fs::path cache = choose_cache_dir(absOut, absOut / ".vk-build");
    std::vector<fs::path> spellings = {vk::path_from_utf8(to_utf8(absOut) + "/"),
                                       absOut / "x" / ".."};
    if (vk::test::kWindows) {
        std::string text = to_utf8(absOut);
        std::replace(text.begin(), text.end(), '\\', '/');
        for (char& ch : text) {
            ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        }
        spellings.push_back(vk::path_from_utf8(text));
        spellings.push_back(vk::path_from_utf8(text + "\\"));
    }
    for (const fs::path& spelling : spellings) {
        EXPECT_EQ(choose_cache_dir(spelling, absOut / ".vk-build"), cache) << spelling;
    }
}

// VK_BUILDER_CACHE given relative to where the builder started: the cache is that folder,
// named absolutely, since CMake and the compilers run in folders of their own (CMake
// looked for the generated sources under the cache inside the cache).
TEST_F(BuildJobChecks, RelativeCacheBaseIsTakenFromTheStartFolder) {
    const fs::path absOut = fs::absolute(out);
    struct BackWhenDone {
        fs::path folder = fs::current_path();
        ~BackWhenDone() {
            std::error_code ec;
            fs::current_path(folder, ec);
        }
    } back;
    fs::current_path(dir.path());
    set_env("VK_BUILDER_CACHE", "relative-cache");
    const fs::path cache = choose_cache_dir(absOut, absOut / ".vk-build");
    EXPECT_TRUE(cache.is_absolute()) << cache;
    EXPECT_TRUE(fs::equivalent(cache.parent_path(), dir / "relative-cache" / "build")) << cache;
}

// A cache folder that another account made beforehand (under the shared program data
// folder, named by the output folder's predictable hash) is not used: its kit copies
// and build tree would run that account's code as the player. The owner check is the
// seam; the next base is taken, and with none left the job is refused.
TEST_F(BuildJobChecks, CacheFolderOfAnotherOwnerIsNotUsed) {
    const fs::path absOut = fs::absolute(out);
    const fs::path planted = dir / "planted";
    const fs::path mine = dir / "mine";
    set_env("VK_BUILDER_CACHE", to_utf8(planted));
    set_env("XDG_CACHE_HOME", to_utf8(mine));
    set_env("LOCALAPPDATA", to_utf8(mine));
    set_env("ProgramData", to_utf8(mine));
    const fs::path plantedCache = choose_cache_dir(absOut, absOut / ".vk-build");
    ASSERT_EQ(plantedCache.parent_path(), planted / "build");
    write_file(plantedCache / "kit" / "CMakeLists.txt", "# another account's kit\n");

    std::vector<fs::path> asked;
    const std::function<bool(const fs::path&)> notThePlanted = [&](const fs::path& folder) {
        asked.push_back(folder);
        const fs::path rel = vk::relative_to(folder, planted);
        return rel.empty() || *rel.begin() == "..";
    };
    const fs::path cache = choose_cache_dir(absOut, absOut / ".vk-build", notThePlanted);
    EXPECT_EQ(cache.parent_path().parent_path(), mine / "VarnokRecomp") << cache;
    EXPECT_EQ(cache.filename(), plantedCache.filename());
    EXPECT_NE(std::find(asked.begin(), asked.end(), plantedCache), asked.end());
    // Each folder from the candidate up to the base is asked about: a base owned by
    // another account could have its folders replaced later.
    const fs::path shared = dir / "shared";
    const std::function<bool(const fs::path&)> notTheBase = [&](const fs::path& folder) {
        return folder != shared;
    };
    set_env("VK_BUILDER_CACHE", to_utf8(shared));
    EXPECT_EQ(choose_cache_dir(absOut, dir / "work", notTheBase).parent_path(),
              mine / "VarnokRecomp" / "build");

    // No folder of the player's own: refused with the usual message.
    try {
        choose_cache_dir(
            absOut, dir / "work",
            std::function<bool(const fs::path&)>([](const fs::path&) { return false; }));
        ADD_FAILURE() << "no exception";
    } catch (const StepError& e) {
        EXPECT_EQ(e.kind, 14);
        EXPECT_EQ(std::string(e.what()).rfind("nenhuma pasta de cache de compilacao utilizavel", 0),
                  0u);
    }

    // The real check: a folder this test made is its user's; a missing one is nobody's.
    EXPECT_TRUE(owned_by_current_user(plantedCache));
    EXPECT_FALSE(owned_by_current_user(dir / "nada"));
}

TEST_F(BuildJobChecks, CompleteProjectExcludesExportAndBuildTogether) {
    const fs::path project = dir / "proj";
    ExportSources sources;
    sources.kit = kKit;
    sources.sdl3 = kKit / "third_party" / "SDL3";
    sources.toml = kKit / "third_party" / "tomlplusplus";
    sources.generatedDir = dir / "gen";
    write_file(sources.generatedDir / "funcs.h", "// vazio\n");
    write_file(sources.generatedDir / "dispatch.cpp", "// vazio\n");
    sources.functionsTsv = dir / "functions.tsv";
    write_file(sources.functionsTsv, "entrada\torigem\n");
    sources.version = "t";
    export_project(
        sources, fs::absolute(project), [](const std::string&) {}, nullptr);
    ASSERT_EQ(check_project_complete(project), "");

    Request r = valid();
    r.fromProject = project;
    r.projectDir = dir / "outro";
    JobRun run = run_step0(r);
    EXPECT_EQ(run.result.errorKind, 14);
    EXPECT_EQ(run.result.message,
              "escolha entre exportar um projeto e compilar a partir de um projeto");

    // Building from it without discs passes step 0; its kit is the project.
    r = valid();
    r.disc1.clear();
    r.disc2.clear();
    r.kit = dir / "no-kit-here";
    r.fromProject = project;
    run = run_step0(r);
    EXPECT_EQ(run.result.errorKind, 1) << run.result.message;
    EXPECT_TRUE(run.logged("kit: " + to_utf8(fs::absolute(project))));
}

TEST_F(BuildJobChecks, OutputFolderOfAtMost200Units) {
    const std::string base = to_utf8(fs::absolute(dir.path())) + "/";
    ASSERT_LT(base.size(), 150u);
    const std::string exact = base + std::string(200 - base.size(), 'o');
    Request r = valid();
    r.out = vk::path_from_utf8(exact);
    JobRun run = run_step0(r);
    EXPECT_EQ(run.result.errorKind, 1) << run.result.message;

    r.out = vk::path_from_utf8(exact + "p");
    run = run_step0(r);
    EXPECT_EQ(run.result.errorKind, 7);
    EXPECT_EQ(run.result.message,
              "o caminho da pasta de saida e longo demais (201 caracteres; maximo 200). Escolha "
              "uma pasta mais curta, por exemplo C:\\Jogos\\Varnok.");
    EXPECT_FALSE(fs::exists(r.out));
}

TEST_F(BuildJobChecks, PassingStepZeroWritesTheLogHeaderAndTheCacheMarker) {
    const JobRun run = run_step0(valid());
    ASSERT_EQ(run.result.errorKind, 1) << run.result.message;
    EXPECT_TRUE(run.result.cancelled);
    EXPECT_EQ(run.result.step, Step::Validate);
    EXPECT_EQ(run.result.message,
              "cancelado pelo usuario; a versao instalada anterior foi mantida");
    const fs::path absOut = fs::absolute(out);
    EXPECT_EQ(run.result.installDir, absOut / "Varnok");
    EXPECT_EQ(run.result.exePath, absOut / "Varnok" / kExe);
    EXPECT_EQ(run.result.logPath, absOut / ".vk-build" / "builder.log");
    EXPECT_FALSE(fs::exists(absOut / ".vk-build" / ".vk-lock"));

    // The step-0 entry line reaches only the callback, the rest also the file.
    ASSERT_GE(run.log.size(), 6u);
    EXPECT_EQ(run.log[0], "== conferindo as entradas");
    EXPECT_EQ(run.log[1].rfind("Varnok Builder, ", 0), 0u);
    EXPECT_EQ(run.log[2], "imagem: " + to_utf8(disc1));
    EXPECT_EQ(run.log[3], "saida: " + to_utf8(absOut));
    EXPECT_EQ(run.log[4], "kit: " + to_utf8(kKit));
    EXPECT_EQ(run.log.back(), "cancelado");
    const std::string file = read_file(run.result.logPath);
    EXPECT_EQ(file.find("== conferindo"), std::string::npos);
    EXPECT_NE(file.find("saida: " + to_utf8(absOut) + "\r\n"), std::string::npos);
    EXPECT_NE(file.find("\r\ncancelado\r\n"), std::string::npos);

    // The cache folder lies under VK_BUILDER_CACHE and names the output folder it serves.
    const std::string cacheLine = run.log[5];
    ASSERT_EQ(cacheLine.rfind("cache de compilacao: ", 0), 0u);
    const fs::path cache = vk::path_from_utf8(cacheLine.substr(21));
    EXPECT_EQ(cache.parent_path(), dir / "cache" / "build");
    EXPECT_EQ(to_utf8(cache.filename()).size(), 8u);
    EXPECT_EQ(read_file(cache / ".vk-out"), to_utf8(absOut) + "\n");
    EXPECT_EQ(choose_cache_dir(absOut, absOut / ".vk-build"), cache);
}

TEST_F(BuildJobChecks, CacheFallsBackToTheWorkFolder) {
    const fs::path absOut = fs::absolute(out);
    // Too long for the compiler tools: the next bases are tried.
    set_env("VK_BUILDER_CACHE", to_utf8(dir / std::string(100, 'c')));
    set_env("XDG_CACHE_HOME", to_utf8(dir / std::string(100, 'x')));
    set_env("LOCALAPPDATA", to_utf8(dir / std::string(100, 'l')));
    set_env("ProgramData", to_utf8(dir / std::string(100, 'p')));
    const fs::path cache = choose_cache_dir(absOut, dir.path());
    EXPECT_EQ(cache.parent_path(), dir / "build");
    EXPECT_FALSE(fs::exists(dir / std::string(100, 'c')));
}

TEST_F(BuildJobChecks, StaleStagingFoldersWithTheirMarkerGo) {
    fs::create_directories(out);
    const std::string digits = "0123456789abcdef";
    write_file(out / ("Varnok.new-" + digits) / ".vk-stage", "x");
    write_file(out / ("Varnok.new-" + digits) / "Varnok", "old");
    write_file(out / "Varnok.new-fedcba9876543210" / "Varnok", "no marker");
    write_file(out / ("varnok.new-" + digits + "0") / ".vk-stage", "other case");
    const JobRun run = run_step0(valid());
    ASSERT_EQ(run.result.errorKind, 1) << run.result.message;
    EXPECT_FALSE(fs::exists(out / ("Varnok.new-" + digits)));
    EXPECT_TRUE(fs::exists(out / "Varnok.new-fedcba9876543210" / "Varnok"));
    if (!vk::test::kWindows) { // one folder on a file system that ignores case
        EXPECT_TRUE(fs::exists(out / ("varnok.new-" + digits + "0") / ".vk-stage"));
    }
}

TEST_F(BuildJobChecks, LockedOutputFolderIsBusy) {
    fs::create_directories(out / ".vk-build");
    write_file(out / ".vk-build" / "builder.log", "the other job's log\r\n");
    JobLock other;
    ASSERT_TRUE(other.acquire(out / ".vk-build" / ".vk-lock"));
    const JobRun run = run_step0(valid());
    EXPECT_EQ(run.result.errorKind, 8);
    EXPECT_EQ(run.result.message, "outra execucao do Builder esta usando " +
                                      to_utf8(fs::absolute(out)) + "; espere ela terminar");
    EXPECT_EQ(read_file(out / ".vk-build" / "builder.log"), "the other job's log\r\n");
    EXPECT_TRUE(fs::exists(out / ".vk-build" / ".vk-lock"));
    other.release();
    EXPECT_FALSE(fs::exists(out / ".vk-build" / ".vk-lock"));
    EXPECT_EQ(run_step0(valid()).result.errorKind, 1);
}

TEST_F(BuildJobChecks, CancelledBeforeTheFirstStepLeavesNothing) {
    Request r = valid();
    std::atomic<bool> cancel{true};
    Callbacks callbacks;
    std::vector<std::string> lines;
    callbacks.log = [&](const std::string& line) { lines.push_back(line); };
    callbacks.cancel = &cancel;
    const Result result = build(r, callbacks);
    EXPECT_EQ(result.errorKind, 1);
    EXPECT_EQ(result.step, Step::Validate);
    EXPECT_EQ(lines, std::vector<std::string>{"cancelado"});
    EXPECT_FALSE(fs::exists(out));
}

TEST_F(BuildJobChecks, DataNeverPreparedWithoutDiscs) {
    // A project build without discs and without prepared data fails in step 2 (on the
    // host, where the toolchain is found).
    if (vk::test::kWindows) {
        GTEST_SKIP() << "needs the host toolchain of the host port";
    }
    const fs::path project = dir / "proj";
    ExportSources sources;
    sources.kit = kKit;
    sources.sdl3 = kKit / "third_party" / "SDL3";
    sources.toml = kKit / "third_party" / "tomlplusplus";
    sources.generatedDir = dir / "gen";
    write_file(sources.generatedDir / "funcs.h", "// vazio\n");
    write_file(sources.generatedDir / "dispatch.cpp", "// vazio\n");
    sources.functionsTsv = dir / "functions.tsv";
    write_file(sources.functionsTsv, "entrada\torigem\n");
    export_project(
        sources, fs::absolute(project), [](const std::string&) {}, nullptr);
    Request r;
    r.fromProject = project;
    r.out = out;
    JobRun run = run_job(r);
    EXPECT_EQ(run.result.errorKind, 10);
    EXPECT_EQ(run.result.step, Step::Extract);
    EXPECT_EQ(run.result.message,
              "os dados do jogo ainda nao foram preparados nesta pasta de saida: informe os dois "
              "CDIs uma vez (eles ficam guardados para as proximas compilacoes)");
    write_file(out / ".vk-build" / "data.ok", "2 varnok_v1006_a varnok_v1006_b 00 11");
    run = run_job(r);
    EXPECT_EQ(run.result.errorKind, 10);
    EXPECT_EQ(run.result.message, "os dados preparados nesta saida estao alterados ou "
                                  "incompletos: informe os dois CDIs para prepara-los de novo");
}

} // namespace
} // namespace vk::builder
