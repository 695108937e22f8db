// Step 2 of the build job: the verified, merged game data of both discs in
// <out>/.vk-build/data, and the films. Data prepared by an earlier job are reused when
// the stamp data.ok still matches both manifests and the manifests still match the
// files; the disc images are then not opened at all.
#include "builder/build_job.h"

#include "disc/cdi_image.h"
#include "disc/disc_error.h"
#include "disc/disc_merge.h"
#include "disc/runtime_data.h"
#include "disc/runtime_reader.h"
#include "foundation/file_util.h"
#include "foundation/file_write.h"
#include "foundation/text.h"
#include "video/film_step.h"

namespace vk::builder::detail {

namespace {

std::string utf8(const fs::path& path) {
    return vk::to_utf8(path);
}

// Whether the data prepared by an earlier job are still whole.
bool reuse_prepared_data(Job& job, const std::string& stamp) {
    // An empty or foreign stamp fails the prefix test, so the two manifests are hashed only when
    // data.ok carries this format; the stamp must then equal one freshly computed from the current
    // manifests.
    if (stamp.rfind(std::string(kStampPrefix) + " ", 0) != 0 ||
        stamp != data_ok_stamp(kStampPrefix, job.dataDir())) {
        return false;
    }
    const std::string text = "conferindo os dados ja preparados";
    // The runtime-data check fills 0.05 to 0.5 of the bar and the file manifest 0.5 to 0.95; for
    // example, the manifest check at f = 0.5 reports 0.5 + 0.225 = 0.725.
    job.progress.report(0.05, text);
    try {
        std::string problem =
            disc::verify_runtime_data(job.dataDir(), [&](double f, const std::string&) {
                job.progress.report(0.05 + 0.45 * f, text);
            });
        // The file manifest is checked only when the runtime data passed, so the first problem
        // found is the one logged.
        if (problem.empty()) {
            problem = verify_file_manifest(
                job.dataDir(), [&](double f) { job.progress.report(0.5 + 0.45 * f, text); });
        }
        if (!problem.empty()) {
            job.line("dados preparados alterados (" + problem + "): preparando de novo");
            return false;
        }
    } catch (const std::exception& e) {
        // Any exception here means the data are not reused, and the job prepares them again
        // instead of failing.
        job.line(std::string("dados preparados invalidos (") + e.what() + "): preparando de novo");
        return false;
    }
    return true;
}

// A file of the data that could not be written is no fault of the disc: a full disk is
// told as a full disk, an access refused as such, any other system error as "other".
int kind_of(const disc::RuntimeDataError& e, int damaged) {
    // A nonzero system code means a write of the data failed; without one, the fault lies in the
    // disc and the caller's `damaged` kind is used.
    return e.code ? classify_error(e.code, ErrorKind::Other) : damaged;
}

void clear_folder(const fs::path& folder) {
    std::error_code ec;
    vk::remove_tree(folder, ec);
    // A folder that cannot be emptied stops the job, because preparing into leftover files would
    // mix old and new data.
    if (ec) {
        throw StepError(ErrorKind::Other, "nao foi possivel limpar " + utf8(folder) + " (" +
                                              vk::describe_error(ec) + ")");
    }
}

void prepare_disc(Job& job, int h, const fs::path& image, const fs::path& folder,
                  const char* expected) {
    // `h` is the zero-based disc index; `n` is its one-based number for messages.
    const std::string n = std::to_string(h + 1);
    try {
        CdiImage cdi(image);
        const disc::PrepareResult prepared = disc::prepare_runtime_data(
            cdi, folder,
            [&](double f, const std::string& t) {
                // Each disc takes 0.45 of the bar: 0.25 for preparing and 0.2 for comparing; for
                // example, disc 2 (h = 1) preparing at f = 0.5 reports 0.45 + 0.125 = 0.575.
                job.progress.report(0.45 * h + 0.25 * f,
                                    "disco " + n + ": preparando os dados: " + t);
            },
            job.callbacks.cancel);
        // The version read from the image must be this disc's label, so an image of the other disc
        // given in this place is rejected.
        if (prepared.version != expected) {
            throw StepError(ErrorKind::InvalidDisc, "o CDI do disco " + n + " (" + utf8(image) +
                                                        ") e a versao " + prepared.version +
                                                        ", esperada " + expected);
        }
        // `fileBytes >> 20` gives whole MiB rounded down; for example, 3,500,000 bytes shows as 3.
        job.line("disco " + n + ": " + prepared.version + ", " +
                 std::to_string(prepared.fileCount) + " arquivos, " +
                 std::to_string(prepared.fileBytes >> 20) + " MB, " +
                 std::to_string(prepared.metaSectors) + " setores de sistema");
        const std::string compareText = "disco " + n + ": conferindo os dados setor a setor";
        const std::string problem = disc::verify_against_image(
            cdi, folder,
            [&](double f, const std::string&) {
                job.progress.report(0.45 * h + 0.25 + 0.2 * f, compareText);
            },
            job.callbacks.cancel);
        if (!problem.empty()) {
            throw StepError(ErrorKind::InvalidDisc, "os dados preparados do disco " + n +
                                                        " nao conferem com a imagem: " + problem);
        }
        job.line("disco " + n + ": dados conferidos setor a setor com a imagem");
    } catch (const disc::RuntimeDataError& e) {
        // When cancel was requested, a RuntimeDataError is reported as a cancellation rather than
        // as a disc fault.
        if (job.cancelRequested()) {
            throw Cancelled{};
        }
        throw StepError(kind_of(e, ErrorKind::InvalidDisc), "disco " + n + ": " + e.what());
    } catch (const DiscError& e) {
        throw StepError(ErrorKind::InvalidDisc,
                        "disco " + n + ": falha ao ler a imagem: " + e.what());
    }
}

// Through data.ok.tmp: a stamp is either whole or absent.
void write_stamp(Job& job) {
    const fs::path stamp = job.work / "data.ok";
    // The stamp is computed from the manifests just written, and a failed write is classified from
    // its system error, so a full disk is reported as such.
    if (const std::error_code ec =
            vk::replace_file_contents(stamp, data_ok_stamp(kStampPrefix, job.dataDir()))) {
        throw StepError(classify_error(ec, ErrorKind::Other), "nao foi possivel gravar " +
                                                                  utf8(stamp) + " (" +
                                                                  vk::describe_error(ec) + ")");
    }
}

void prepare_both_discs(Job& job) {
    // Disc 2 is prepared in its own folder, merged into the data folder, then removed.
    const fs::path second = job.work / "data_disco2";
    std::error_code ignored;
    // The old stamp goes first, so a job that stops partway leaves no stamp that could vouch for
    // half-prepared data.
    fs::remove(job.work / "data.ok", ignored);
    clear_folder(job.dataDir());
    clear_folder(second);
    prepare_disc(job, 0, job.request.disc1, job.dataDir(), kDisc1Label);
    prepare_disc(job, 1, job.request.disc2, second, kDisc2Label);

    // The merge reports at 0.92, after the two discs' 0.9.
    job.progress.report(0.92, "juntando os dois discos");
    try {
        const disc::MergeResult merged = disc::merge_discs(job.dataDir(), second);
        job.line("discos juntos: " + std::to_string(merged.added) + " arquivos do disco 2, " +
                 std::to_string(merged.identical) + " iguais, " + std::to_string(merged.variants) +
                 " variantes");
    } catch (const disc::RuntimeDataError& e) {
        throw StepError(kind_of(e, ErrorKind::InvalidDisc),
                        std::string("falha ao juntar os discos: ") + e.what());
    }
    // A failed removal of the disc-2 folder is ignored; the stamp is written only after both discs
    // were verified and merged.
    vk::remove_tree(second, ignored);
    write_stamp(job);
}

void convert_films_step(Job& job) {
    video::FilmOptions options;
    // An empty ffmpeg path keeps the option's default.
    if (!job.request.ffmpeg.empty()) {
        options.convert.ffmpeg = job.request.ffmpeg;
    }
    options.log = [&job](const std::string& text) { job.line(text); };
    options.progress = [&job](double f, const std::string& t) {
        // Films take the last 0.05 of the bar.
        job.progress.report(0.95 + 0.05 * f, "filmes: " + t);
    };
    options.cancel = job.callbacks.cancel;
    options.convert.cancel = job.callbacks.cancel;
    video::FilmResult films;
    std::string error;
    // On failure, cancellation is checked first; otherwise a write error is classified from its
    // system code, and any other failure is of kind Data.
    if (!video::convert_films(job.dataDir(), options, films, &error)) {
        if (job.cancelRequested()) {
            throw Cancelled{};
        }
        const int kind =
            films.writeError ? classify_error(films.writeError, ErrorKind::Data) : ErrorKind::Data;
        throw StepError(kind, "falha ao converter os filmes: " + error);
    }
    std::string summary = "filmes: " + std::to_string(films.converted) + " convertidos, " +
                          std::to_string(films.reused) + " reaproveitados";
    // A non-empty `films.error` after success means some films were left unconverted; this is
    // logged, and the job goes on.
    if (!films.error.empty()) {
        summary += " (NAO convertidos: " + films.error + ")";
    }
    job.line(summary);
}

} // namespace

void data_step(Job& job) {
    job.tracker.enter(Step::Extract);
    const std::string stamp = vk::read_text_trimmed(job.work / "data.ok");
    if (reuse_prepared_data(job, stamp)) {
        job.line("dados ja preparados e conferidos: reaproveitados");
    } else if (job.request.disc1.empty() || job.request.disc2.empty()) {
        throw StepError(ErrorKind::Data,
                        stamp.empty()
                            ? "os dados do jogo ainda nao foram preparados nesta pasta de saida: "
                              "informe os dois CDIs uma vez (eles ficam guardados para as proximas "
                              "compilacoes)"
                            : "os dados preparados nesta saida estao alterados ou incompletos: "
                              "informe os dois CDIs para prepara-los de novo");
    } else {
        prepare_both_discs(job);
    }
    // Films are converted on both paths, reused or freshly prepared.
    convert_films_step(job);
}

} // namespace vk::builder::detail
