/*
 * Tests the film step, which turns the 4X films named in a data folder's manifest into MP4 files
 * plus a TOML catalogue under video/. The small helpers come first, each on its own: reading the
 * film list, naming MP4s, TOML quoting, spotting missing-tool errors, hashing files, and writing
 * and loading the catalogue. Then convert_films runs on a DataFolder, which puts films under disc/
 * and writes an arquivos.manifest holding their sizes and SHA-256 digests. The failure tests check
 * that bad paths, changed sources, cancelling and an unwritable catalogue all leave earlier output
 * alone. FilmStepRunTest needs the real film tools and skips without them.
 */
#include "video/film_step.h"

#include "foundation/sha256.h"
#include "foundation/text.h"
#include "tests/foundation/small_disk.h"
#include "tests/support/platform.h"
#include "tests/support/temp_dir.h"
#include "tests/video/film_fixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>

namespace vk {
namespace {

namespace fs = std::filesystem;
using namespace vk::builder::video;

// Hashes an in-memory string with the same Sha256 the step uses, giving the hex digest that
// manifests and catalogues are compared against.
std::string digest_of(const std::string& bytes) {
    Sha256 h;
    h.update(bytes.data(), bytes.size());
    return h.hexDigest();
}

TEST(FilmStepTest, FilmListFromEitherManifest) {
    test::TempDir dir;
    // Any 64 hex characters pass as a digest in these lines; the test only checks which lines are
    // kept.
    const std::string h(64, 'a');
    // Lines ending in CRLF and in LF are both read. Only "file" lines whose path ends in .4XM, in
    // either case, are kept, so B.BIN, X.4X and the "filex" line are dropped. A path with a space
    // is kept whole.
    test::write_file(dir / "disc.manifest",
                     "vk-runtime-data 2\r\nfile 100 5 " + h + " MOVIE/A.4XM\r\n" + "file 101 5 " +
                         h + " MOVIE/B.BIN\r\n" + "file 102 5 " + h + " MOVIE/with space.4xm\r\n" +
                         "file 1 2 " + h + " X.4X\n" + "filex 1 2 " + h + " Y.4XM\n");
    const auto films = read_film_list(dir / "disc.manifest");
    ASSERT_EQ(films.size(), 2u);
    EXPECT_EQ(films[0], FilmListItem("MOVIE/A.4XM", h));
    EXPECT_EQ(films[1], FilmListItem("MOVIE/with space.4xm", h));
    // A missing manifest gives an empty list rather than an error.
    EXPECT_TRUE(read_film_list(dir / "missing.manifest").empty());
}

TEST(FilmStepTest, Mp4Names) {
    // The _DISCO2 prefix adds ".D2". Names are upper-cased, and only the last extension is
    // replaced. A name without a dot simply gains ".mp4".
    const std::pair<const char*, const char*> cases[] = {
        {"MOVIE/INTRO.4XM", "INTRO.mp4"},
        {"_DISCO2/MOVIE/INTRO.4XM", "INTRO.D2.mp4"},
        {"movie/intro.4xm", "INTRO.mp4"},
        {"MOVIE/NODOT", "NODOT.mp4"},
        {"A.B.4XM", "A.B.mp4"},
        {"MOVIE/SP ACE$.4XM", "SP_ACE_.mp4"}, // only letters, digits, '.', '_' and '-'
    };
    for (const auto& [path, name] : cases) {
        EXPECT_EQ(mp4_name_for(path), name) << path;
    }
}

TEST(FilmStepTest, TomlQuoting) {
    EXPECT_EQ(toml_quote("MOVIE/INTRO.4XM"), "\"MOVIE/INTRO.4XM\"");
    EXPECT_EQ(toml_quote(kConverterId), std::string("\"") + kConverterId + "\"");
    EXPECT_EQ(toml_quote("a\"b\\c\nd\x01"), "\"a\\\"b\\\\c\\nd\\u0001\"");
    // Whatever the text, toml++ reads back exactly what was written.
    const std::string nasty = "x\"y\\z\t\r\n\x1f\x7f end";
    // Round trip through toml++ with tab, CR, 0x1f and 0x7f, so the quoting is judged by a real
    // parser and not only by its text.
    const toml::table t = toml::parse("k = " + toml_quote(nasty));
    EXPECT_EQ(t["k"].value<std::string>(), nasty);
}

TEST(FilmStepTest, MissingToolMessages) {
    // The four recognised forms are the parenthesised install hint and the three "indisponivel"
    // encoder or Media Foundation texts.
    EXPECT_TRUE(is_missing_tool_error("x (instale o FFmpeg ou informe o caminho)"));
    EXPECT_TRUE(is_missing_tool_error("codificador H.264 indisponivel (HRESULT 0x1)"));
    EXPECT_TRUE(is_missing_tool_error("codificador AAC indisponivel"));
    EXPECT_TRUE(is_missing_tool_error("Media Foundation indisponivel (MFStartup...)"));
    // A write failure, or the capitalised hint on its own without its parenthesised form, does not
    // count as a missing tool.
    EXPECT_FALSE(is_missing_tool_error("nao foi possivel criar o MP4"));
    EXPECT_FALSE(is_missing_tool_error("Instale o FFmpeg"));
}

TEST(FilmStepTest, Sha256OfFile) {
    test::TempDir dir;
    test::write_file(dir / "f", "abc");
    EXPECT_EQ(sha256_of_file(dir / "f"), digest_of("abc"));
    // A missing file hashes the same as empty content rather than failing.
    EXPECT_EQ(sha256_of_file(dir / "missing"), digest_of(""));
}

TEST(FilmStepTest, CatalogueText) {
    // An absent entry is written with only original, ausente and fonte_sha256. The arquivo set
    // here does not appear in the expected text.
    FilmEntry absent;
    absent.original = "MOVIE/A.4XM";
    absent.arquivo = "A.mp4";
    absent.fonteSha256 = std::string(64, 'f');
    absent.ausente = true;
    FilmEntry full;
    full.original = "_DISCO2/MOVIE/A.4XM";
    full.arquivo = "A.D2.mp4";
    full.fonteSha256 = std::string(64, 'e');
    full.sha256 = std::string(64, 'd');
    full.source.frames = 10;
    full.source.fpsNum = 30000;
    // 30000/1001 is written as fps = 29.970030 (six decimals), with fps_num and fps_den kept
    // exactly for the reader.
    full.source.fpsDen = 1001;
    full.source.width = 64;
    full.source.height = 48;
    full.source.vtrk.displayWidth = 64;
    full.source.vtrk.displayHeight = 48;
    full.source.sampleRate = 22050;
    full.source.channels = 2;
    full.source.videoEnd100ns = 3336667;
    full.source.audioEnd100ns = 3333333;
    full.source.audioSamples = 16000;
    // PSNR figures are written with three decimals (41.23456 gives 41.235) and the audio SNR with
    // two.
    full.verify.audioDelaySamples = -1;
    full.verify.psnrMin = 41.23456;
    full.verify.psnrMean = 45.5;
    full.verify.audioSnr = 27.125;
    // Entries come out in the order given, after a header carrying versao and conversor =
    // kConverterId.
    const std::string text = film_catalogue_text({absent, full});
    EXPECT_EQ(text,
              "# Gerado pelo Varnok Builder a partir dos discos do usuario "
              "(docs/planos/VK12-PLANO.md). Nao versionar.\n"
              "versao = 1\n"
              "conversor = \"vk12-1 ffmpeg-4xm cfr h264-q100 aac-192-48k\"\n"
              "\n[[filme]]\noriginal = \"MOVIE/A.4XM\"\n"
              "ausente = true  # nao convertido: sem FFmpeg ou sem codificador de video no "
              "Windows\n"
              "fonte_sha256 = \"" +
                  std::string(64, 'f') +
                  "\"\n"
                  "\n[[filme]]\noriginal = \"_DISCO2/MOVIE/A.4XM\"\n"
                  "arquivo = \"A.D2.mp4\"\nquadros = 10\nfps = 29.970030\nfps_num = 30000\n"
                  "fps_den = 1001\nlargura = 64\naltura = 48\nlargura_exibida = 64\n"
                  "altura_exibida = 48\ntaxa_audio_fonte = 22050\ncanais = 2\n"
                  "fim_video_100ns = 3336667\nfim_audio_100ns = 3333333\namostras_audio = 16000\n"
                  "atraso_audio_amostras = -1\npsnr_min = 41.235\npsnr_med = 45.500\n"
                  "snr_audio = 27.12\nsha256 = \"" +
                  std::string(64, 'd') + "\"\nfonte_sha256 = \"" + std::string(64, 'e') + "\"\n");
    // The catalogue reads back into the same figures.
    test::TempDir dir;
    test::write_file(dir / "manifest.toml", text);
    // The id starts out as "before" so the check below shows that loading overwrites it with the
    // catalogue's conversor.
    std::string id = "before";
    // The catalogue loads as tables keyed by each entry's original path.
    const auto tables = load_film_catalogue(dir / "manifest.toml", id);
    EXPECT_EQ(id, kConverterId);
    ASSERT_EQ(tables.size(), 2u);
    EXPECT_EQ(tables.at("_DISCO2/MOVIE/A.4XM")["fps_num"].value<int64_t>(), 30000);
    EXPECT_TRUE(tables.at("MOVIE/A.4XM")["ausente"].value<bool>().value_or(false));
}

TEST(FilmStepTest, CatalogueThatIsNotTomlIsEmpty) {
    test::TempDir dir;
    // The array header is left unclosed, so the text is not TOML. Loading gives nothing and leaves
    // id untouched.
    test::write_file(dir / "manifest.toml", "conversor = \"x\"\n[[filme]\n");
    std::string id = "kept";
    EXPECT_TRUE(load_film_catalogue(dir / "manifest.toml", id).empty());
    EXPECT_EQ(id, "kept");
    // A missing catalogue is also just empty.
    EXPECT_TRUE(load_film_catalogue(dir / "missing.toml", id).empty());
}

// A prepared data folder: films at their disc paths and an arquivos.manifest naming them.
struct DataFolder {
    // Temporary root. The films sit under disc/, the manifest at the top, and the step writes to
    // video/.
    test::TempDir dir;
    // Kept in insertion order. Tests edit entries by index (0 and 1) and then call writeManifest
    // again.
    std::vector<std::pair<std::string, std::string>> films; // disc path, bytes

    fs::path data() const { return dir.path(); }
    fs::path video() const { return dir / "video"; }

    // Writes the film at its disc path and records it for the manifest. Nothing reaches the
    // manifest until writeManifest.
    void add(const std::string& discPath, const std::string& bytes) {
        test::write_file(dir / "disc" / discPath, bytes);
        films.emplace_back(discPath, bytes);
    }
    // The header names both discs. The 1ST_READ.BIN line is not a .4XM file and so is never read
    // as a film.
    void writeManifest() const {
        std::string m = "vk-arquivos 1\ndisco1 varnok_v1006_a\ndisco2 varnok_v1006_b\n";
        m += "file 0 3 " + digest_of("abc") + " 1ST_READ.BIN\n";
        for (const auto& [path, bytes] : films) {
            m += "file 0 " + std::to_string(bytes.size()) + " " + digest_of(bytes) + " " + path +
                 "\n";
        }
        test::write_file(dir / "arquivos.manifest", m);
    }
};

// An empty folder has no manifest and so no films, which is an error rather than an empty success.
TEST(FilmStepTest, NoFilmsIsFatal) {
    test::TempDir dir;
    FilmResult result;
    std::string error;
    EXPECT_FALSE(convert_films(dir.path(), FilmOptions{}, result, &error));
    EXPECT_EQ(error, "nenhum filme 4X no manifesto dos dados (dados incompletos)");
}

TEST(FilmStepTest, UnsafeFilmPathsAreRefusedBeforeAnythingIsWritten) {
    for (const char* bad :
         {"../../OUTSIDE.4XM", "MOVIE/../../X.4XM", "/tmp/X.4XM", "C:/X.4XM", "C:X.4XM",
          "MOVIE\\..\\..\\X.4XM", "\\\\server\\X.4XM", "MOVIE//X.4XM", "MOVIE/CON.4XM"}) {
        DataFolder d;
        d.add("MOVIE/A.4XM", test::minimal_4xm(1, 16, 16));
        // The bad path goes only into the manifest, after a good film. The step must refuse it
        // before converting that good film.
        d.films.emplace_back(bad, "x");
        d.writeManifest();
        FilmResult result;
        std::string error;
        EXPECT_FALSE(convert_films(d.data(), FilmOptions{}, result, &error));
        EXPECT_EQ(error, std::string("caminho de filme invalido no manifesto dos dados: ") + bad);
        // The video folder is never created, so the path check runs before any output.
        EXPECT_FALSE(fs::exists(d.video())) << bad;
    }
}

TEST(FilmStepTest, SourceThatDiffersFromTheManifestIsFatal) {
    DataFolder d;
    d.add("MOVIE/A.4XM", test::minimal_4xm(1, 16, 16));
    d.writeManifest();
    // Overwritten after the manifest is written, so size and digest no longer match. The error
    // gives the actual digest, then the expected one.
    test::write_file(d.dir / "disc" / "MOVIE" / "A.4XM", "changed");
    FilmResult result;
    std::string error;
    EXPECT_FALSE(convert_films(d.data(), FilmOptions{}, result, &error));
    EXPECT_EQ(error, "MOVIE/A.4XM: a fonte nao confere com o manifesto dos dados (SHA-256 " +
                         digest_of("changed") + ", esperado " +
                         digest_of(test::minimal_4xm(1, 16, 16)) + ")");
}

TEST(FilmStepTest, CancelAtTheStartOfAFilmKeepsTheOldCatalogue) {
    DataFolder d;
    d.add("MOVIE/A.4XM", test::minimal_4xm(1, 16, 16));
    d.writeManifest();
    test::write_file(d.video() / "manifest.toml", "old catalogue\n");
    // Already set when the step starts, so it stops at the first film's start, before any
    // catalogue write.
    std::atomic<bool> cancel{true};
    FilmOptions options;
    options.cancel = &cancel;
    FilmResult result;
    std::string error;
    EXPECT_FALSE(convert_films(d.data(), options, result, &error));
    EXPECT_EQ(error, "cancelado");
    EXPECT_EQ(test::read_file(d.video() / "manifest.toml"), "old catalogue\n");
}

// The catalogue cannot be written (the film left out for want of FFmpeg, so that only the
// catalogue is written): the step fails with the system's error and the catalogue's
// name, and the old catalogue stays as it was.
void expect_catalogue_write_fails(const fs::path& data, const char* what) {
    // A path that does not exist, so no film is converted and the catalogue is the only thing
    // written.
    FilmOptions options;
    options.convert.ffmpeg = data / "no-ffmpeg-here" / "ffmpeg";
    FilmResult result;
    std::string error;
    EXPECT_FALSE(convert_films(data, options, result, &error)) << what;
    // result.writeError carries the system error. It must be a full-disk error, and the message
    // adds its description to the catalogue's path.
    EXPECT_TRUE(test::is_disk_full(result.writeError)) << what << ": " << error;
    EXPECT_EQ(error, "nao foi possivel gravar " + to_utf8(data / "video" / "manifest.toml") + " (" +
                         describe_error(result.writeError) + ")")
        << what;
    EXPECT_EQ(test::read_file(data / "video" / "manifest.toml"), "old catalogue\n") << what;
    // symlink_status counts the temporary name even when it is a link, so after the failure the
    // link itself must be gone.
    EXPECT_FALSE(fs::exists(fs::symlink_status(data / "video" / "manifest.toml.tmp"))) << what;
}

TEST(FilmStepTest, CatalogueOnAFullDeviceKeepsTheOldOne) {
    if (test::kWindows || !fs::exists("/dev/full")) {
        GTEST_SKIP() << "/dev/full is a device of the Linux host; the small disk stands in";
    }
    DataFolder d;
    d.add("MOVIE/A.4XM", test::minimal_4xm(1, 16, 16));
    d.writeManifest();
    test::write_file(d.video() / "manifest.toml", "old catalogue\n");
    // The catalogue's temporary name is a link to /dev/full, where every write fails with ENOSPC.
    fs::create_symlink("/dev/full", d.video() / "manifest.toml.tmp");
    expect_catalogue_write_fails(d.data(), "/dev/full");
}

TEST(FilmStepTest, CatalogueOnAFullDiskKeepsTheOldOne) {
    test::SmallDisk disk(1024 * 1024);
    // An empty path means no small disk could be made here; why() gives the reason.
    if (disk.path().empty()) {
        GTEST_SKIP() << disk.why();
    }
    const std::string film = test::minimal_4xm(1, 16, 16);
    test::write_file(disk / "disc" / "MOVIE" / "A.4XM", film);
    test::write_file(disk / "arquivos.manifest",
                     "vk-arquivos 1\ndisco1 varnok_v1006_a\ndisco2 varnok_v1006_b\nfile 0 " +
                         std::to_string(film.size()) + " " + digest_of(film) + " MOVIE/A.4XM\n");
    test::write_file(disk / "video" / "manifest.toml", "old catalogue\n");
    // The film, manifest and old catalogue are written first, then the rest of the 1 MiB disk is
    // filled so that only the catalogue write runs out of space.
    test::fill_disk(disk / "enchimento");
    expect_catalogue_write_fails(disk.path(), "small disk");
}

// Without FFmpeg (the Windows tests under Wine have none, and their Media Foundation has
// no encoder either) every film is written in its absent form and the step succeeds.
TEST(FilmStepTest, WithoutFfmpegTheFilmsAreLeftOut) {
    DataFolder d;
    d.add("MOVIE/A.4XM", test::minimal_4xm(1, 16, 16));
    d.add("_DISCO2/MOVIE/A.4XM", test::minimal_4xm(2, 16, 16));
    d.writeManifest();
    FilmOptions options;
    options.convert.ffmpeg = d.dir / "no-ffmpeg-here" / "ffmpeg";
    std::vector<std::string> log;
    options.log = [&](const std::string& line) { log.push_back(line); };
    std::vector<std::pair<double, std::string>> progress;
    options.progress = [&](double f, const std::string& text) { progress.emplace_back(f, text); };
    FilmResult result;
    std::string error;
    // Missing tools are not fatal. The message goes into result.error and the step returns true.
    ASSERT_TRUE(convert_films(d.data(), options, result, &error)) << error;
    const std::string message =
        "nao foi possivel executar o ffprobe (instale o FFmpeg ou informe o caminho)";
    EXPECT_EQ(result.error, message);
    EXPECT_EQ(result.converted, 0u);
    EXPECT_EQ(result.reused, 0u);
    ASSERT_EQ(log.size(), 1u); // the second film is not even attempted
    EXPECT_EQ(log[0], "filmes NAO convertidos: " + message +
                          " (o jogo pula os filmes; corrija e gere de novo)");
    // One report per film at i/2, then 1.0 with "filmes prontos". The second film's report comes
    // even though it is not attempted.
    ASSERT_EQ(progress.size(), 3u);
    EXPECT_EQ(progress[1], std::make_pair(0.5, std::string("_DISCO2/MOVIE/A.4XM")));
    EXPECT_EQ(progress[2], std::make_pair(1.0, std::string("filmes prontos")));
    // Absent entries carry only original, source digest and ausente, so the whole catalogue must
    // equal the text built from these.
    std::vector<FilmEntry> expected(2);
    for (size_t i = 0; i < 2; ++i) {
        expected[i].original = d.films[i].first;
        expected[i].fonteSha256 = digest_of(d.films[i].second);
        expected[i].ausente = true;
    }
    EXPECT_EQ(test::read_file(d.video() / "manifest.toml"), film_catalogue_text(expected));
    // No temporary MP4 from the failed attempt is left behind.
    EXPECT_FALSE(fs::exists(d.video() / "A.mp4.tmp.mp4"));
}

// The whole step on real films: converted, verified, reused, converted again when the
// MP4 or the catalogue changes; with FFmpeg missing from the search path, reused films
// stay and the others are left out.
class FilmStepRunTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Skips every run test when the tools that make and probe films are absent.
        if (const std::string why = test::film_tools_missing(); !why.empty()) {
            GTEST_SKIP() << why;
        }
        // Sizes, rates and audio differ per film (PCM stereo, ADPCM mono, none), so each check
        // below can tell the MP4s apart.
        const std::pair<const char*, const char*> films[] = {
            {"MOVIE/INTRO.4XM", "--size 64x48 --frames 10 --fps 15 --audio pcm --channels 2"},
            {"MOVIE/LOGO.4XM", "--size 32x32 --frames 6 --fps 10 --audio adpcm --channels 1"},
            {"_DISCO2/MOVIE/INTRO.4XM", "--size 48x32 --frames 8 --fps 25 --audio none"},
        };
        // Each film is made into the same scratch file and copied to its disc path. The order
        // fixes the indices 0 to 2 used by the tests.
        for (const auto& [path, args] : films) {
            test::make_film(d.dir / "scratch.4xm", args);
            d.add(path, test::read_file(d.dir / "scratch.4xm"));
        }
        fs::remove(d.dir / "scratch.4xm");
        d.writeManifest();
    }

    // With no error pointer the run must succeed. Otherwise the message is handed back for the
    // caller to check.
    FilmResult run(std::string* error, FilmOptions options = {}) {
        FilmResult result;
        std::string message;
        const bool ok = convert_films(d.data(), options, result, &message);
        if (error) {
            *error = message;
        } else {
            EXPECT_TRUE(ok) << message;
        }
        return result;
    }

    DataFolder d;
};

TEST_F(FilmStepRunTest, ConvertsReusesAndConvertsAgain) {
    std::vector<std::string> log;
    FilmOptions options;
    options.log = [&](const std::string& line) { log.push_back(line); };
    FilmResult first = run(nullptr, options);
    EXPECT_EQ(first.converted, 3u);
    EXPECT_EQ(first.reused, 0u);
    EXPECT_EQ(first.error, "");
    ASSERT_EQ(log.size(), 3u);
    // rfind with position 0 is a prefix test. The PSNR value after the prefix varies.
    EXPECT_EQ(log[0].rfind("filme MOVIE/INTRO.4XM: 10 quadros 64x48, PSNR med ", 0), 0u) << log[0];

    std::string id;
    auto catalogue = load_film_catalogue(d.video() / "manifest.toml", id);
    ASSERT_EQ(catalogue.size(), 3u);
    const toml::table& intro = catalogue.at("MOVIE/INTRO.4XM");
    EXPECT_EQ(intro["arquivo"].value<std::string>(), "INTRO.mp4");
    EXPECT_EQ(intro["quadros"].value<int64_t>(), 10);
    EXPECT_EQ(intro["fps_num"].value<int64_t>(), 15);
    EXPECT_EQ(intro["canais"].value<int64_t>(), 2);
    EXPECT_GT(intro["psnr_min"].value<double>().value_or(0), 30.0);
    EXPECT_GT(intro["snr_audio"].value<double>().value_or(0), 15.0);
    EXPECT_GT(catalogue.at("MOVIE/LOGO.4XM")["snr_audio"].value<double>().value_or(0), 15.0);
    EXPECT_EQ(catalogue.at("_DISCO2/MOVIE/INTRO.4XM")["arquivo"].value<std::string>(),
              "INTRO.D2.mp4");
    // The catalogue digest matches the MP4 on disk. The flipped byte further down depends on this
    // to force a new conversion.
    EXPECT_EQ(intro["sha256"].value<std::string>(), sha256_of_file(d.video() / "INTRO.mp4"));
    // ffprobe's view of each MP4: H.264 (+ AAC when the film has sound) with the source's
    // frame count, size and frame rate.
    const std::vector<std::pair<const char*, std::vector<std::string>>> expected = {
        {"INTRO.mp4",
         {"codec_name=h264", "width=64", "height=48", "r_frame_rate=15/1", "nb_read_frames=10",
          "codec_name=aac", "channels=2", "sample_rate=48000"}},
        {"LOGO.mp4",
         {"codec_name=h264", "width=32", "height=32", "r_frame_rate=10/1", "nb_read_frames=6",
          "codec_name=aac", "channels=1"}},
        {"INTRO.D2.mp4",
         {"codec_name=h264", "width=48", "height=32", "r_frame_rate=25/1", "nb_read_frames=8"}},
    };
    for (const auto& [name, lines] : expected) {
        const auto streams = test::ffprobe_streams(d.video() / name);
        for (const std::string& line : lines) {
            EXPECT_NE(std::find(streams.begin(), streams.end(), line), streams.end())
                << name << ": " << line;
        }
    }
    const auto silent = test::ffprobe_streams(d.video() / "INTRO.D2.mp4");
    EXPECT_EQ(std::count(silent.begin(), silent.end(), "codec_type=audio"), 0);
    const std::string catalogueText = test::read_file(d.video() / "manifest.toml");

    // With nothing changed, every film is reused and the catalogue is rewritten byte for byte the
    // same.
    FilmResult second = run(nullptr);
    EXPECT_EQ(second.converted, 0u);
    EXPECT_EQ(second.reused, 3u);
    EXPECT_EQ(test::read_file(d.video() / "manifest.toml"), catalogueText);

    // One byte of an MP4, a deleted MP4: those films are converted again.
    std::string mp4 = test::read_file(d.video() / "INTRO.mp4");
    // Flips the lowest bit of the middle byte, keeping the size but changing the digest.
    mp4[mp4.size() / 2] = char(mp4[mp4.size() / 2] ^ 1);
    test::write_file(d.video() / "INTRO.mp4", mp4);
    fs::remove(d.video() / "LOGO.mp4");
    FilmOptions quick; // verified above; the reruns only need to convert
    quick.verify = false;
    // INTRO, whose bytes changed, and LOGO, whose file is gone, are converted again. INTRO.D2 is
    // reused, giving 2 and 1.
    FilmResult third = run(nullptr, quick);
    EXPECT_EQ(third.converted, 2u);
    EXPECT_EQ(third.reused, 1u);

    // Another converter id in the catalogue: everything is converted again.
    std::string text = test::read_file(d.video() / "manifest.toml");
    // "vk12-1" is six characters. Swapping it in the conversor line leaves a catalogue whose id no
    // longer matches kConverterId.
    text.replace(text.find("vk12-1"), 6, "vk12-0");
    test::write_file(d.video() / "manifest.toml", text);
    FilmResult fourth = run(nullptr, quick);
    EXPECT_EQ(fourth.converted, 3u);

    // FFmpeg gone from the search path: the valid films are still reused, a film whose
    // MP4 is gone is left out, and the step succeeds.
    fs::remove(d.video() / "LOGO.mp4");
    // PATH points at a folder that does not exist, so FFmpeg cannot be found. It is restored right
    // after the run, before any check.
    const std::string saved = test::replace_path_variable(to_utf8(d.dir / "empty-path"));
    FilmResult fifth = run(nullptr);
    test::replace_path_variable(saved);
    EXPECT_EQ(fifth.reused, 2u);
    EXPECT_EQ(fifth.converted, 0u);
    EXPECT_NE(fifth.error.find("instale o FFmpeg"), std::string::npos) << fifth.error;
    catalogue = load_film_catalogue(d.video() / "manifest.toml", id);
    EXPECT_TRUE(catalogue.at("MOVIE/LOGO.4XM")["ausente"].value<bool>().value_or(false));
    EXPECT_FALSE(catalogue.at("MOVIE/LOGO.4XM").contains("arquivo"));
    EXPECT_TRUE(catalogue.at("MOVIE/INTRO.4XM").contains("sha256"));
}

// Two films of one name in different folders of one disc: the later one gets a numbered
// MP4, each entry names its own file, and a second run reuses both.
TEST_F(FilmStepRunTest, FilmsOfOneNameInTwoFoldersKeepTheirOwnMp4) {
    // Added after SetUp, so it is the fourth film and the second one whose MP4 name would be
    // INTRO.mp4.
    test::make_film(d.dir / "scratch.4xm", "--size 32x16 --frames 5 --fps 10 --audio none");
    d.add("EXTRA/INTRO.4XM", test::read_file(d.dir / "scratch.4xm"));
    fs::remove(d.dir / "scratch.4xm");
    d.writeManifest();
    const FilmResult first = run(nullptr);
    EXPECT_EQ(first.converted, 4u);

    std::string id;
    const auto catalogue = load_film_catalogue(d.video() / "manifest.toml", id);
    ASSERT_EQ(catalogue.size(), 4u);
    const toml::table& intro = catalogue.at("MOVIE/INTRO.4XM");
    const toml::table& extra = catalogue.at("EXTRA/INTRO.4XM");
    EXPECT_EQ(intro["arquivo"].value<std::string>(), "INTRO.mp4");
    EXPECT_EQ(extra["arquivo"].value<std::string>(), "INTRO_2.mp4");
    EXPECT_EQ(intro["sha256"].value<std::string>(), sha256_of_file(d.video() / "INTRO.mp4"));
    EXPECT_EQ(extra["sha256"].value<std::string>(), sha256_of_file(d.video() / "INTRO_2.mp4"));
    // The differing widths (32 and 64) show that each entry describes its own MP4 and not the
    // other.
    EXPECT_EQ(extra["largura"].value<int64_t>(), 32);
    EXPECT_EQ(intro["largura"].value<int64_t>(), 64);

    const FilmResult second = run(nullptr);
    EXPECT_EQ(second.converted, 0u);
    EXPECT_EQ(second.reused, 4u);
    const auto again = load_film_catalogue(d.video() / "manifest.toml", id);
    EXPECT_EQ(again.at("EXTRA/INTRO.4XM")["arquivo"].value<std::string>(), "INTRO_2.mp4");
}

TEST_F(FilmStepRunTest, CancelInsideAConversionKeepsTheOldCatalogue) {
    const std::string before = "# an earlier catalogue\n";
    test::write_file(d.video() / "manifest.toml", before);
    // A long film takes the first place, so the flag is seen during its conversion.
    test::make_film(d.dir / "disc" / "MOVIE" / "INTRO.4XM", "--size 320x240 --frames 300 --fps 25");
    d.films[0].second = test::read_file(d.dir / "disc" / "MOVIE" / "INTRO.4XM");
    d.writeManifest();
    std::atomic<bool> cancel{false};
    FilmOptions options;
    options.cancel = &cancel;
    // Sets the flag once the temporary INTRO.mp4.tmp.mp4 appears, which is during that film's
    // conversion.
    std::thread setter(test::cancel_when_created, d.video() / "INTRO.mp4.tmp.mp4",
                       std::ref(cancel));
    std::string error;
    run(&error, options);
    setter.join();
    // A cancel during a conversion is reported with the film's path in front.
    EXPECT_EQ(error, "MOVIE/INTRO.4XM: cancelado");
    EXPECT_EQ(test::read_file(d.video() / "manifest.toml"), before);
}

TEST_F(FilmStepRunTest, BrokenFilmIsFatalAndNamed) {
    // LOGO is replaced by a truncated film and the manifest is rewritten, so the source check
    // passes and the failure comes from decoding.
    test::make_film(d.dir / "disc" / "MOVIE" / "LOGO.4XM", "--frames 6 --broken truncated");
    d.films[1].second = test::read_file(d.dir / "disc" / "MOVIE" / "LOGO.4XM");
    d.writeManifest();
    std::string error;
    // Verification is off, so the error comes from conversion alone.
    run(&error,
        FilmOptions{.convert = {}, .verify = false, .progress = {}, .log = {}, .cancel = nullptr});
    EXPECT_EQ(error.rfind("MOVIE/LOGO.4XM: LOGO.4XM: o FFmpeg decodificou ", 0), 0u) << error;
    // A fatal film error leaves no catalogue at all.
    EXPECT_FALSE(fs::exists(d.video() / "manifest.toml"));
}

} // namespace
} // namespace vk
