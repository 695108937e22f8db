// Real build jobs on the host, from the two demo discs (made by scripts/demo-discs in a
// CTest fixture) with the stand-in kit and the host's compilers. `FullJob` shares one
// output folder through its cases, which run in order: the first job, one with nothing
// changed, cancellations at every step entry and inside the long steps, and a clean
// job. `ProjectJob` exports a project and builds from it with mods and an edit.
#include "builder/build.h"

#include "builder/export.h"
#include "builder/install_config.h"
#include "foundation/process.h"
#include "foundation/sha256.h"
#include "foundation/text.h"
#include "tests/builder/build_job_support.h"
#include "tests/foundation/process_os.h"
#include "tests/foundation/small_disk.h"
#include "tests/support/platform.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>

namespace vk::builder {
namespace {

namespace fs = std::filesystem;
using namespace vk::builder::test;
using vk::test::read_file;
using vk::test::TempDir;
using vk::test::write_file;

// Real jobs from the demo discs (host only).

const fs::path kDiscs = VK_DEMO_DISCS;

bool have_discs() {
    return fs::is_regular_file(kDiscs / "disco1.cdi") && fs::is_regular_file(kDiscs / "disco2.cdi");
}

Request disc_request(const fs::path& out) {
    Request r;
    r.disc1 = kDiscs / "disco1.cdi";
    r.disc2 = kDiscs / "disco2.cdi";
    r.out = out;
    r.kit = kKit;
    return r;
}

// The steps of a full job without an export, in order.
const Step kFullSteps[] = {Step::Validate,  Step::Toolchain, Step::Extract,
                           Step::Recompile, Step::Configure, Step::Compile,
                           Step::Package,   Step::Verify,    Step::Install};

// The game's own output of a headless run, as the job's boot test logged it.
std::vector<std::string> boot_output(const JobRun& run) {
    std::vector<std::string> lines;
    bool inside = false;
    for (const std::string& line : run.log) {
        if (line.rfind("> ", 0) == 0) {
            inside = line.find("--headless") != std::string::npos;
            continue;
        }
        if (line.rfind("== ", 0) == 0) {
            inside = false;
        }
        if (inside) {
            lines.push_back(line);
        }
    }
    return lines;
}

class FullJob : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        dir = std::make_unique<TempDir>();
        set_env("VK_BUILDER_CACHE", to_utf8(dir->path() / "cache"));
    }
    static void TearDownTestSuite() { dir.reset(); }
    void SetUp() override {
        if (vk::test::kWindows) {
            GTEST_SKIP() << "the host port runs real jobs; under Wine there is no compiler";
        }
        if (!have_discs()) {
            GTEST_SKIP() << "demo discs not made (scripts/demo-discs; the CTest fixture)";
        }
        set_env("VK_BUILDER_CACHE", to_utf8(dir->path() / "cache"));
    }
    static fs::path out() { return dir->path() / "saida"; }
    static fs::path install() { return out() / "Varnok"; }

    // Moves the output folder onto a small file system of its own with `spare` bytes
    // beyond what it holds; empty (the reason in its why()) where mounting is refused.
    static std::unique_ptr<vk::test::SmallDisk> output_on_small_disk(std::uint64_t spare) {
        std::uint64_t bytes = 0;
        for (const auto& entry : fs::recursive_directory_iterator(out())) {
            if (entry.is_regular_file()) {
                bytes += entry.file_size();
            }
        }
        TempDir kept;
        fs::copy(out(), kept / "saida", fs::copy_options::recursive);
        auto disk = std::make_unique<vk::test::SmallDisk>(bytes + spare, out());
        if (!disk->path().empty()) {
            fs::copy(kept / "saida", out(), fs::copy_options::recursive);
        }
        return disk;
    }

    static std::unique_ptr<TempDir> dir;
    static bool firstOk;
};
std::unique_ptr<TempDir> FullJob::dir;
bool FullJob::firstOk = false;

TEST_F(FullJob, FirstJobInstallsAVerifiedGame) {
    // While it runs, a second job on the same output folder is turned away.
    JobRun second;
    Hooks hooks;
    hooks.onLine = [&](const std::string& line, std::atomic<bool>&) {
        if (line.rfind("== localizando", 0) == 0) {
            second = run_job(disc_request(out()));
        }
    };
    const JobRun run = run_job(disc_request(out()), hooks);
    ASSERT_TRUE(run.result.ok) << run.result.message << "\n" << all_lines(run);
    firstOk = true;
    EXPECT_EQ(second.result.errorKind, 8);
    EXPECT_EQ(second.result.step, Step::Validate);

    EXPECT_EQ(run.result.errorKind, 0);
    EXPECT_EQ(run.result.step, Step::Validate);
    EXPECT_EQ(run.result.message, "");
    EXPECT_EQ(run.result.warning, "");
    EXPECT_EQ(run.result.installDir, install());
    EXPECT_EQ(run.result.exePath, install() / kExe);
    EXPECT_TRUE(run.result.projectDir.empty());

    // Progress: from 0 to 1, never backwards, through every step in order.
    ASSERT_FALSE(run.progress.empty());
    EXPECT_EQ(run.progress.front(), std::make_pair(Step::Validate, 0.0));
    EXPECT_EQ(run.progress.back(), std::make_pair(Step::Done, 1.0));
    std::vector<Step> entered;
    for (size_t i = 0; i < run.progress.size(); ++i) {
        if (i > 0) {
            EXPECT_GE(run.progress[i].second, run.progress[i - 1].second - 1e-9) << i;
        }
        if (entered.empty() || entered.back() != run.progress[i].first) {
            entered.push_back(run.progress[i].first);
        }
    }
    std::vector<Step> expected(std::begin(kFullSteps), std::end(kFullSteps));
    expected.push_back(Step::Done);
    EXPECT_EQ(entered, expected);
    EXPECT_TRUE(std::any_of(run.progressTexts.begin(), run.progressTexts.end(),
                            [](const std::string& t) { return t.rfind("compilando ", 0) == 0; }));

    // The log on disk holds what the callback got (but the step-0 entry), in CR LF.
    const std::string file = read_file(run.result.logPath);
    std::string expectedFile;
    for (size_t i = 1; i < run.log.size(); ++i) {
        expectedFile += run.log[i] + "\r\n";
    }
    EXPECT_EQ(file, expectedFile);
    for (const char* line :
         {"disco 1: varnok_v1006_a, ", "disco 1: dados conferidos setor a setor com a imagem",
          "disco 2: varnok_v1006_b, ", "disco 2: dados conferidos setor a setor com a imagem",
          "discos juntos: 2 arquivos do disco 2, 1 iguais, 1 variantes",
          "filmes: 2 convertidos, 0 reaproveitados",
          "dados no pacote: ", "OK: " /* then the version line */}) {
        EXPECT_TRUE(run.logged(line)) << line;
    }
    EXPECT_EQ(run.log.back().rfind("Varnok ", 0), 0u);
    EXPECT_EQ(run.log[run.log.size() - 2], "OK: " + to_utf8(install() / kExe));
    const std::vector<std::string> boot = boot_output(run);
    ASSERT_FALSE(boot.empty());
    EXPECT_EQ(boot.front(), "Varnok demo (disco 1)");
    EXPECT_EQ(boot.back().rfind("ok: limite de VBlanks atingido (120 VBlanks", 0), 0u);

    // The installation.
    for (const char* file :
         {"VERSAO.txt", "LEIA-ME.txt", "licencas/VarnokRecompiled-MIT.txt", "data/disc.manifest",
          "data/arquivos.manifest", "data/disc/1ST_READ.BIN", "data/disc/MOVIE/INTRO.4XM",
          "data/disc/MOVIE/FINAL.4XM", "data/disc/DATA/NIVEL2.DAT", "data/video/INTRO.mp4",
          "data/video/FINAL.mp4", "data/video/manifest.toml", ".vk-package", ".vk-install"}) {
        EXPECT_TRUE(fs::is_regular_file(install() / file)) << file;
    }
    EXPECT_TRUE(fs::is_regular_file(install() / kExe));
    EXPECT_FALSE(fs::exists(install() / "instalacao.toml"));
    EXPECT_FALSE(fs::exists(install() / ".vk-stage"));
    EXPECT_FALSE(fs::exists(install() / "mods"));
    EXPECT_TRUE(staging_folders(out()).empty());
    EXPECT_FALSE(fs::exists(out() / ".vk-build" / ".vk-lock"));
    EXPECT_FALSE(fs::exists(out() / ".vk-build" / "data_disco2"));
    EXPECT_EQ(read_file(out() / ".vk-build" / "data.ok"),
              data_ok_stamp("2 varnok_v1006_a varnok_v1006_b", out() / ".vk-build" / "data"));
    EXPECT_EQ(sha256_file(install() / "data/disc/1ST_READ.BIN"),
              sha256_file(fs::path(VK_SOURCE_ROOT) / "demo" / "1ST_READ.disc1.BIN"));
    const std::string versao = read_file(install() / "VERSAO.txt");
    EXPECT_EQ(versao.rfind(run.log.back() +
                               "\r\nDistribuicao: compilada pelo Varnok Builder (uso local; nao "
                               "publicar)\r\nMontada em: ",
                           0),
              0u)
        << versao;
    EXPECT_NE(versao.find("\r\nCompilador: "), std::string::npos);

    // The installed game runs on its own.
    std::vector<std::string> lines;
    const ProcessResult played = vk::run_process(
        vk::quote_arg(vk::wide_from_path(install() / kExe)) + L" --headless --vblanks 60",
        vk::wide_from_path(install()), {}, [&](const std::string& line) { lines.push_back(line); },
        nullptr, false, 60000);
    EXPECT_EQ(played.exitCode, 0);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), "Varnok demo (disco 1)");
}

TEST_F(FullJob, SecondJobReusesDataFilmsAndCompileCache) {
    ASSERT_TRUE(firstOk) << "the first job failed";
    const fs::path video = out() / ".vk-build" / "data" / "video";
    const auto films = snapshot(video);
    const auto filmTime = fs::last_write_time(video / "INTRO.mp4");
    // The player chose English subtitles; the rebuild with a saves choice keeps it.
    InstallConfig previous;
    previous.subtitleLanguage = "en";
    ASSERT_TRUE(write_install_config(install(), previous, nullptr, nullptr));

    Request r = disc_request(out());
    r.portableSaves = true;
    const JobRun run = run_job(r);
    ASSERT_TRUE(run.result.ok) << run.result.message << "\n" << all_lines(run);
    EXPECT_TRUE(run.logged("dados ja preparados e conferidos: reaproveitados"));
    EXPECT_TRUE(run.logged("filmes: 0 convertidos, 2 reaproveitados"));
    EXPECT_FALSE(run.logged("build incremental descartado"));
    EXPECT_FALSE(run.logged("disco 1:"));
    EXPECT_TRUE(run.logged("saves: portatil (saves\\ na instalacao)"));
    EXPECT_EQ(snapshot(video), films);
    EXPECT_EQ(fs::last_write_time(video / "INTRO.mp4"), filmTime);
    // Ninja found nothing to compile.
    EXPECT_TRUE(run.loggedContaining("no work to do")) << all_lines(run);

    const InstallConfig config = read_install_config(install(), nullptr);
    EXPECT_EQ(config.saves, 1);
    EXPECT_EQ(config.subtitleLanguage, "en");
    EXPECT_TRUE(fs::exists(out() / "Varnok.anterior"));
}

// A game that makes a file on its first boot (a memory card under portable saves) does
// so in the staging folder during the job's boot test. That file is not installed nor
// listed as a package file, so the player's own file of the same name, made later while
// playing, survives the next rebuild.
TEST_F(FullJob, FileMadeByTheBootTestIsNotInstalled) {
    ASSERT_TRUE(firstOk) << "the first job failed";
    set_env("VK_GAME_MISBEHAVE", "boot-writes");
    JobRun run = run_job(disc_request(out()));
    ASSERT_TRUE(run.result.ok) << run.result.message << "\n" << all_lines(run);
    EXPECT_TRUE(run.logged("deixado pelos testes do jogo, nao instalado: saves")) << all_lines(run);
    EXPECT_FALSE(fs::exists(install() / "saves" / "memcard.bin"));
    EXPECT_EQ(read_file(install() / ".vk-package").find("memcard"), std::string::npos);

    write_file(install() / "saves" / "memcard.bin", "40 horas de jogo\n");
    run = run_job(disc_request(out()));
    set_env("VK_GAME_MISBEHAVE", "");
    ASSERT_TRUE(run.result.ok) << run.result.message << "\n" << all_lines(run);
    EXPECT_EQ(read_file(install() / "saves" / "memcard.bin"), "40 horas de jogo\n");
}

// Step 7 with a game that misbehaves on request: each failure has its kind and a message
// with the game's own lines; the installation stays as it was and no staging folder is
// left. A game that answers --version only the second time passes, and the file it left
// in the staging folder is not installed.
TEST_F(FullJob, VerificationRunsOfAMisbehavingGame) {
    ASSERT_TRUE(firstOk) << "the first job failed";
    struct Case {
        const char* misbehaviour;
        int kind; // 0: the job succeeds
        std::string message;
        std::vector<std::string> inMessageOrLog;
    };
    const std::string noName = "--version sem a linha esperada (codigo 0, primeira linha "
                               "\"versao desconhecida\")";
    const Case cases[] = {
        {"version",
         14,
         "o executavel compilado nao respondeu a --version (codigo 0, saida \"versao "
         "desconhecida\")",
         {noName + ": tentando de novo", noName}},
        {"version-once", 0, "", {noName + ": tentando de novo"}},
        {"verify-data",
         12,
         "os dados do pacote nao conferem:\n",
         {"dados com problema: diferenca pedida pelo teste"}},
        {"boot-no-ok", 12, "o executavel compilado falhou no boot de teste (codigo 0):\n", {}},
        {"boot-ok-exit-1",
         12,
         "o executavel compilado falhou no boot de teste (codigo 1):\n",
         {"ok: limite de VBlanks atingido"}},
    };
    for (const Case& c : cases) {
        const auto before = snapshot(install());
        set_env("VK_GAME_MISBEHAVE", c.misbehaviour);
        const JobRun run = run_job(disc_request(out()));
        set_env("VK_GAME_MISBEHAVE", "");
        const std::string& message = run.result.message;
        EXPECT_TRUE(staging_folders(out()).empty()) << c.misbehaviour;
        if (c.kind == 0) {
            EXPECT_TRUE(run.result.ok) << c.misbehaviour << ": " << message;
            EXPECT_FALSE(fs::exists(install() / ".vk-version-tried")) << c.misbehaviour;
        } else {
            EXPECT_EQ(run.result.errorKind, c.kind) << c.misbehaviour << ": " << message;
            EXPECT_EQ(run.result.step, Step::Verify) << c.misbehaviour;
            EXPECT_EQ(message.rfind(c.message, 0), 0u) << c.misbehaviour << ": " << message;
            EXPECT_EQ(snapshot(install()), before) << c.misbehaviour;
        }
        for (const std::string& part : c.inMessageOrLog) {
            EXPECT_TRUE(message.find(part) != std::string::npos || run.logged(part))
                << c.misbehaviour << ": " << part << "\n"
                << all_lines(run);
        }
        if (c.kind == 12) {
            // The game's lines reach the message, not only the log.
            EXPECT_GT(message.size(), c.message.size()) << c.misbehaviour;
        }
    }
}

TEST_F(FullJob, CancelAtEveryStepEntry) {
    ASSERT_TRUE(firstOk) << "the first job failed";
    const auto before = snapshot(install());
    // The flag is raised when step `during` begins; the job stops in that step (at its
    // own next check or at the next step's entry, which then is never logged).
    for (size_t i = 0; i + 1 < std::size(kFullSteps); ++i) {
        const Step during = kFullSteps[i];
        Hooks hooks;
        hooks.onProgress = [&](Step step, double, const std::string&, std::atomic<bool>& cancel) {
            if (step == during) {
                cancel = true;
            }
        };
        const JobRun run = run_job(disc_request(out()), hooks);
        const std::string label = step_label(during);
        EXPECT_EQ(run.result.errorKind, 1) << label << ": " << run.result.message;
        EXPECT_TRUE(run.result.cancelled) << label;
        EXPECT_EQ(run.result.step, during) << label;
        EXPECT_EQ(run.result.message,
                  "cancelado pelo usuario; a versao instalada anterior foi mantida");
        EXPECT_EQ(run.log.back(), "cancelado") << label;
        EXPECT_FALSE(run.logged(std::string("== ") + step_label(kFullSteps[i + 1]))) << label;
        if (during == Step::Recompile) {
            // The recompiler itself reads the flag: it stops before generating anything
            // instead of running to its end and leaving the cancel to the next step.
            EXPECT_FALSE(run.logged("gerado: ")) << all_lines(run);
        }
        EXPECT_TRUE(staging_folders(out()).empty()) << label;
        EXPECT_EQ(snapshot(install()), before) << label;
        EXPECT_FALSE(fs::exists(out() / ".vk-build" / ".vk-lock")) << label;
    }
}

TEST_F(FullJob, CancelInsideLongSteps) {
    ASSERT_TRUE(firstOk) << "the first job failed";
    const auto before = snapshot(install());
    const fs::path work = out() / ".vk-build";
    struct Case {
        const char* what;
        std::function<void()> prepare;
        std::function<bool(const std::string& line, const std::string& progressText)> when;
        Step step;
    };
    const Case cases[] = {
        {"preparing disc 2", [&] { fs::remove(work / "data.ok"); },
         [](const std::string&, const std::string& t) {
             return t.rfind("disco 2: preparando os dados", 0) == 0;
         },
         Step::Extract},
        {"converting a film", [&] { fs::remove_all(work / "data" / "video"); },
         [](const std::string&, const std::string& t) { return t.rfind("filmes: ", 0) == 0; },
         Step::Extract},
        {"the boot test", [] {},
         [](const std::string& l, const std::string&) {
             return l.rfind("> ", 0) == 0 && l.find("--headless") != std::string::npos;
         },
         Step::Verify},
        // Last: a compile killed half-way may leave a broken object for the clean job
        // after it to discard.
        {"compiling",
         [&] {
             // Sources newer than their objects give Ninja several files to compile at
             // once, each in a process group of its own.
             for (const auto& e : fs::directory_iterator(dir->path() / "cache" / "build")) {
                 if (!fs::is_directory(e.path() / "generated")) {
                     continue;
                 }
                 for (const auto& source : fs::directory_iterator(e.path() / "generated")) {
                     if (source.path().extension() == ".cpp") {
                         fs::last_write_time(source.path(), fs::file_time_type::clock::now());
                     }
                 }
             }
         },
         [](const std::string& l, const std::string&) { return l.rfind("[1/", 0) == 0; },
         Step::Compile},
    };
    for (const Case& c : cases) {
        c.prepare();
        Hooks hooks;
        std::size_t runningAtCancel = 0;
        hooks.onLine = [&](const std::string& line, std::atomic<bool>& cancel) {
            if (c.when(line, "") && !cancel) {
                runningAtCancel = vk::test::descendants(vk::test::current_pid()).size();
                cancel = true;
            }
        };
        hooks.onProgress = [&](Step, double, const std::string& text, std::atomic<bool>& cancel) {
            if (c.when("", text)) {
                cancel = true;
            }
        };
        const JobRun run = run_job(disc_request(out()), hooks);
        EXPECT_EQ(run.result.errorKind, 1) << c.what << ": " << run.result.message;
        EXPECT_EQ(run.result.step, c.step) << c.what << "\n" << all_lines(run);
        EXPECT_EQ(run.log.back(), "cancelado") << c.what;
        EXPECT_TRUE(staging_folders(out()).empty()) << c.what;
        EXPECT_EQ(snapshot(install()), before) << c.what;
        if (c.step == Step::Extract) {
            EXPECT_FALSE(run.logged("== analisando")) << c.what;
        }
        if (std::string(c.what) == "preparing disc 2") {
            EXPECT_FALSE(fs::exists(work / "data.ok"));
            EXPECT_TRUE(run.logged("disco 1: dados conferidos"));
        }
        // Nothing the job started is left running (nor unreaped), the compilers of a
        // cancelled compile included.
        EXPECT_EQ(vk::test::descendants(vk::test::current_pid()), std::vector<uint32_t>{})
            << c.what;
        if (c.step == Step::Compile) {
            // CMake, Ninja and at least one compiler were running when the flag was set.
            EXPECT_GE(runningAtCancel, 3u);
        }
    }
}

// The disk of the output folder fills up while the package is made: the job ends with
// the no-space kind, naming the file it could not write, and the installation stays as
// it was. The output folder moves to a small file system of its own for this case.
TEST_F(FullJob, FullDiskWhilePackaging) {
    ASSERT_TRUE(firstOk) << "the first job failed";
    const auto disk = output_on_small_disk(16 * 1024 * 1024);
    if (disk->path().empty()) {
        GTEST_SKIP() << disk->why();
    }
    const auto before = snapshot(install());
    const std::string noSpace =
        vk::describe_error(std::make_error_code(std::errc::no_space_on_device));
    // With no byte left even the staging marker cannot be written; with a little left,
    // the copy of the game into the package fails.
    struct Case {
        std::uint64_t leftFree;
        std::string failedFile;
    };
    const Case cases[] = {{0, ".vk-stage"}, {64 * 1024, kExe}};
    for (const Case& c : cases) {
        const fs::path filler = out() / "enchimento";
        bool filled = false;
        Hooks hooks;
        hooks.onProgress = [&](Step step, double, const std::string&, std::atomic<bool>&) {
            if (step == Step::Package && !filled) {
                const std::uint64_t size = vk::test::fill_disk(filler);
                fs::resize_file(filler, size - c.leftFree);
                filled = true;
            }
        };
        const JobRun run = run_job(disc_request(out()), hooks);
        EXPECT_TRUE(filled) << c.failedFile;
        EXPECT_EQ(run.result.errorKind, 5) << run.result.message << "\n" << all_lines(run);
        EXPECT_EQ(run.result.step, Step::Package) << c.failedFile;
        const std::string& message = run.result.message;
        EXPECT_EQ(message.rfind(
                      "montando o pacote: " + noSpace + " (" + to_utf8(out() / "Varnok.new-"), 0),
                  0u)
            << message;
        const std::string ending = "/" + c.failedFile + ")";
        EXPECT_EQ(message.substr(message.size() - std::min(message.size(), ending.size())), ending)
            << message;
        EXPECT_EQ(snapshot(install()), before) << c.failedFile;
        EXPECT_TRUE(staging_folders(out()).empty()) << c.failedFile;
        fs::remove(filler);
    }
}

// The disk fills up at each step that writes files of the job's own: the job ends with
// the no-space kind in that step, its message names what could not be written and ends
// with the system's text, and the installation stays as it was. Cases that need the
// compile cache on the small disk move it there for themselves.
TEST_F(FullJob, FullDiskAtEachWritingStep) {
    ASSERT_TRUE(firstOk) << "the first job failed";
    const auto disk = output_on_small_disk(48 * 1024 * 1024);
    if (disk->path().empty()) {
        GTEST_SKIP() << disk->why();
    }
    const auto before = snapshot(install());
    const fs::path work = out() / ".vk-build";
    const fs::path data = work / "data";
    const std::string full = vk::describe_error(std::error_code(ENOSPC, std::system_category()));
    const std::string noSpace = " (" + full + ")";
    const std::string cache = to_utf8(dir->path() / "cache");
    const std::string smallCache = to_utf8(out() / "cache-pequeno");
    struct Case {
        const char* what;
        bool prepareAnew;    // the data stamp goes first, so the discs are prepared again
        bool cacheOnDisk;    // the compile cache lies on the small disk
        Step step;           // the disk fills at this step's first progress report
        std::string text;    // ... that begins so
        std::string logLine; // or, when not empty, at the first log line that begins so
        std::string message; // the failure message begins so
        std::string ending;  // and ends so
    };
    const std::string disc = "disco 1: preparando os dados: ";
    const Case cases[] = {
        // Files are written side by side: which one meets the full disk first depends
        // on the writers' pace.
        {"files", true, false, Step::Extract, disc + "arquivos do disco: 1", "",
         "disco 1: falha ao gravar " + to_utf8(data / "disc"), noSpace},
        {"system sectors", true, false, Step::Extract, disc + "setores do sistema e diretorios", "",
         "disco 1: falha ao gravar os setores do sistema em " + to_utf8(data) + noSpace, noSpace},
        {"merge", true, false, Step::Extract, "juntando os dois discos", "",
         "falha ao juntar os discos: juncao dos discos: nao foi possivel gravar " +
             to_utf8(data / "arquivos.manifest") + noSpace,
         noSpace},
        {"films", true, false, Step::Extract, "filmes: ", "",
         "falha ao converter os filmes: ", ".tmp.mp4" + noSpace},
        {"recompile", false, true, Step::Recompile, "", "",
         "falha na recompilacao: falha ao gravar " + smallCache, noSpace},
        {".vk-kit", false, true, Step::Configure, "", "-- Build files have been written to",
         "configurando a compilacao: " + full + " (" + smallCache, "/.vk-kit)"},
        {"VERSAO.txt", false, false, Step::Verify, "boot de teste (sem o CDI)", "",
         "verificando o executavel: " + full + " (" + to_utf8(out() / "Varnok.new-"),
         "/VERSAO.txt)"},
    };
    for (const Case& c : cases) {
        if (c.prepareAnew) {
            fs::remove(work / "data.ok");
        }
        set_env("VK_BUILDER_CACHE", c.cacheOnDisk ? smallCache : cache);
        const fs::path filler = out() / "enchimento";
        bool filled = false;
        const auto fill = [&] {
            if (!filled) {
                vk::test::fill_disk(filler);
                filled = true;
            }
        };
        Hooks hooks;
        hooks.onProgress = [&](Step step, double, const std::string& t, std::atomic<bool>&) {
            if (step == c.step && c.logLine.empty() && t.rfind(c.text, 0) == 0) {
                fill();
            }
        };
        hooks.onLine = [&](const std::string& line, std::atomic<bool>&) {
            if (!c.logLine.empty() && line.rfind(c.logLine, 0) == 0) {
                fill();
            }
        };
        const JobRun run = run_job(disc_request(out()), hooks);
        set_env("VK_BUILDER_CACHE", cache);
        EXPECT_TRUE(filled) << c.what;
        EXPECT_EQ(run.result.errorKind, 5) << c.what << ": " << run.result.message << "\n"
                                           << all_lines(run);
        EXPECT_EQ(run.result.step, c.step) << c.what;
        const std::string& message = run.result.message;
        EXPECT_EQ(message.rfind(c.message, 0), 0u) << c.what << ": " << message;
        EXPECT_EQ(message.substr(message.size() - std::min(message.size(), c.ending.size())),
                  c.ending)
            << c.what << ": " << message;
        EXPECT_EQ(snapshot(install()), before) << c.what;
        EXPECT_TRUE(staging_folders(out()).empty()) << c.what;
        fs::remove(filler);
        std::error_code ignored;
        fs::remove_all(out() / "cache-pequeno", ignored);
    }
}

TEST_F(FullJob, ThirdJobWithCleanDiscardsTheBuildFolder) {
    ASSERT_TRUE(firstOk) << "the first job failed";
    Request r = disc_request(out());
    r.clean = true;
    const JobRun run = run_job(r);
    ASSERT_TRUE(run.result.ok) << run.result.message << "\n" << all_lines(run);
    EXPECT_TRUE(run.logged("build incremental descartado (kit, compilador ou pedido)"));
    // The data and films were prepared again by the cancelled jobs before and reused now.
    EXPECT_TRUE(run.logged("dados ja preparados e conferidos: reaproveitados"));
    EXPECT_TRUE(run.logged("filmes: 0 convertidos, 2 reaproveitados"));
    EXPECT_EQ(boot_output(run).front(), "Varnok demo (disco 1)");
}

// ---------------------------------------------------------------------------------
// Export-only and build-from-project jobs.

class ProjectJob : public FullJob {};

// Makes the generated function that writes the game's text bytes upper-case them: the
// first byte store after the output window's address.
bool edit_output_function(const fs::path& generated) {
    for (const auto& entry : fs::directory_iterator(generated)) {
        if (entry.path().extension() != ".cpp") {
            continue;
        }
        std::string text = read_file(entry.path());
        const size_t window = text.find("= 0xBF000000u;");
        if (window == std::string::npos) {
            continue;
        }
        const size_t store = text.find("vk::op::MOVB_ST(c, 2, 1, 0x0u);", window);
        if (store == std::string::npos) {
            return false;
        }
        text.insert(store, "if (c->r[1] >= 'a' && c->r[1] <= 'z') { c->r[1] -= 32; } ");
        write_file(entry.path(), text);
        return true;
    }
    return false;
}

TEST_F(ProjectJob, ExportOnlyThenBuildFromTheProjectWithModsAndAnEdit) {
    const fs::path res = dir->path() / "recursos";
    const fs::path project = dir->path() / "projeto";
    Request r = disc_request(res);
    r.exportOnly = true;
    r.projectDir = project;
    JobRun run = run_job(r);
    ASSERT_TRUE(run.result.ok) << run.result.message << "\n" << all_lines(run);
    EXPECT_EQ(run.result.projectDir, project);
    EXPECT_TRUE(run.result.installDir.empty());
    EXPECT_TRUE(run.result.exePath.empty());
    EXPECT_EQ(run.log.back(), "OK (so exportar): projeto em " + to_utf8(project) +
                                  "; recursos em " + to_utf8(res / ".vk-build" / "data"));
    EXPECT_FALSE(run.logged("== localizando"));
    EXPECT_FALSE(run.logged("== compilando"));
    EXPECT_EQ(run.progress.back(), std::make_pair(Step::Done, 1.0));
    EXPECT_EQ(check_project_complete(project), "");
    EXPECT_FALSE(fs::exists(res / "Varnok"));

    // The user edits one generated function and adds a C++ mod and an asset.
    ASSERT_TRUE(edit_output_function(project / "generated"));
    write_file(project / "mods" / "teste_mod.cpp",
               "#include \"mods/mod_api.h\"\n#include <cstdio>\n"
               "namespace {\nvoid contar(vk::Sh4Context* c) {\n"
               "    std::printf(\"[mod teste] chamada\\n\");\n"
               "    vk::mods::call_original(0x8C010C60, c);\n}\n}\n"
               "VK_MOD(teste) { vk::mods::replace(0x8C010C60, contar); }\n");
    write_file(project / "mods" / "assets" / "DATA" / "EXTRA.DAT", "asset\n");

    Request fromProject;
    fromProject.fromProject = project;
    fromProject.out = res; // no discs: the prepared data of the export are reused
    run = run_job(fromProject);
    ASSERT_TRUE(run.result.ok) << run.result.message << "\n" << all_lines(run);
    EXPECT_TRUE(run.logged("dados ja preparados e conferidos: reaproveitados"));
    EXPECT_TRUE(run.logged("usando o C++ do projeto: " + to_utf8(project / "generated")));
    EXPECT_TRUE(run.logged("mods em C++: 1"));
    EXPECT_TRUE(run.logged("mods de arquivos copiados para o pacote"));
    EXPECT_TRUE(run.loggedContaining("-DVK_MODS=ON"));
    const std::vector<std::string> boot = boot_output(run);
    ASSERT_FALSE(boot.empty()) << all_lines(run);
    EXPECT_NE(std::find(boot.begin(), boot.end(), "VARNOK DEMO (DISCO 1)"), boot.end())
        << all_lines(run);
    EXPECT_NE(std::find(boot.begin(), boot.end(), "[mod teste] chamada"), boot.end())
        << all_lines(run);
    EXPECT_TRUE(fs::is_regular_file(res / "Varnok" / "mods" / "assets" / "DATA" / "EXTRA.DAT"));

    // An edit older than the cache's copy is still compiled: undo it with an old time.
    const fs::path edited = [&] {
        for (const auto& e : fs::directory_iterator(project / "generated")) {
            if (read_file(e.path()).find("c->r[1] -= 32;") != std::string::npos) {
                return e.path();
            }
        }
        return fs::path();
    }();
    ASSERT_FALSE(edited.empty());
    std::string text = read_file(edited);
    const std::string inserted = "if (c->r[1] >= 'a' && c->r[1] <= 'z') { c->r[1] -= 32; } ";
    text.erase(text.find(inserted), inserted.size());
    write_file(edited, text);
    fs::last_write_time(edited, fs::last_write_time(edited) - std::chrono::hours(24));
    run = run_job(fromProject);
    ASSERT_TRUE(run.result.ok) << run.result.message << "\n" << all_lines(run);
    const std::vector<std::string> again = boot_output(run);
    EXPECT_NE(std::find(again.begin(), again.end(), "Varnok demo (disco 1)"), again.end())
        << all_lines(run);
}

// A configure run or a compile that fails ends the job with the build kind, and the
// message ends with the tool's own lines: a project whose CMakeLists.txt stops the
// configuration, then a mod that does not compile.
TEST_F(ProjectJob, ConfigureAndCompileFailuresCarryTheToolsLines) {
    const fs::path res = dir->path() / "recursos";
    const fs::path project = dir->path() / "projeto";
    ASSERT_EQ(check_project_complete(project), "") << "the export-only job before failed";
    Request fromProject;
    fromProject.fromProject = project;
    fromProject.out = res;

    const std::string lists = read_file(project / "CMakeLists.txt");
    write_file(project / "CMakeLists.txt",
               "message(FATAL_ERROR \"erro de configuracao pedido pelo teste\")\n" + lists);
    JobRun run = run_job(fromProject);
    write_file(project / "CMakeLists.txt", lists);
    EXPECT_EQ(run.result.errorKind, 11) << run.result.message;
    EXPECT_EQ(run.result.step, Step::Configure);
    EXPECT_EQ(run.result.message.rfind("a configuracao do CMake falhou:\n", 0), 0u)
        << run.result.message;
    EXPECT_NE(run.result.message.find("erro de configuracao pedido pelo teste"), std::string::npos)
        << run.result.message;

    write_file(project / "mods" / "quebrado.cpp", "#error \"mod quebrado de proposito\"\n");
    run = run_job(fromProject);
    fs::remove(project / "mods" / "quebrado.cpp");
    EXPECT_EQ(run.result.errorKind, 11) << run.result.message;
    EXPECT_EQ(run.result.step, Step::Compile);
    EXPECT_EQ(run.result.message.rfind("a compilacao falhou:\n", 0), 0u) << run.result.message;
    EXPECT_NE(run.result.message.find("mod quebrado de proposito"), std::string::npos)
        << run.result.message;
    EXPECT_TRUE(staging_folders(res).empty());
}

TEST_F(ProjectJob, FullJobThatAlsoExportsEntersTheExportBeforeInstalling) {
    const fs::path out = dir->path() / "com-projeto";
    const fs::path project = dir->path() / "projeto-do-job";
    Request r = disc_request(out);
    r.projectDir = project;
    const JobRun run = run_job(r);
    ASSERT_TRUE(run.result.ok) << run.result.message << "\n" << all_lines(run);
    EXPECT_EQ(run.result.projectDir, project);
    EXPECT_EQ(run.result.installDir, out / "Varnok");
    EXPECT_EQ(check_project_complete(project), "");
    EXPECT_TRUE(fs::is_regular_file(out / "Varnok" / kExe));
    std::vector<Step> entered;
    for (const auto& [step, fraction] : run.progress) {
        if (entered.empty() || entered.back() != step) {
            entered.push_back(step);
        }
    }
    const std::vector<Step> expected = {Step::Validate,  Step::Toolchain, Step::Extract,
                                        Step::Recompile, Step::Configure, Step::Compile,
                                        Step::Package,   Step::Verify,    Step::Export,
                                        Step::Install,   Step::Done};
    EXPECT_EQ(entered, expected);
}

} // namespace
} // namespace vk::builder
