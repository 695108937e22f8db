/*
 * Checks the two built-in language tables and the lookups over them. Both tables must hold the
 * keys of kKeys in order, followed by kExtraKeys, and the quoted texts word for word; every other
 * text must be translated and free of placeholders. Further tests pin down find_language,
 * choose_language, set_language, tr, tr_format and step_key. set_language changes a process-wide
 * current language that tr and tr_format read, so the fixture sets en-US again after each test.
 */
#include "gui/localisation.h"

#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace vk::ui {
namespace {

using vk::builder::Step;

// Puts en-US back after each test: the current language is process-wide.
class LocalisationTest : public ::testing::Test {
  protected:
    // TearDown runs even when an assertion in the test body fails, so a failing test cannot leave
    // pt-BR current for the next one.
    void TearDown() override { set_language("en-US"); }
};

// Every key of both programs, in table order.
const char* const kKeys[] = {
    "app.title",
    "app.intro",
    "lang.label",
    "disc.label",
    "disc2.label",
    "out.label",
    "browse",
    "portable.check",
    "portable.off",
    "portable.on",
    "btn.build",
    "btn.cancel",
    "btn.open",
    "btn.play",
    "btn.help",
    "status.idle",
    "status.progress",
    "status.cancelling",
    "status.done",
    "status.failed",
    "status.cancelled",
    "step.validate",
    "step.toolchain",
    "step.extract",
    "step.recompile",
    "step.configure",
    "step.compile",
    "step.package",
    "step.verify",
    "step.export",
    "step.install",
    "step.done",
    "dlg.disc_title",
    "dlg.disc2_title",
    "dlg.cdi_filter",
    "dlg.all_files",
    "dlg.out_title",
    "msg.missing_input",
    "msg.success",
    "msg.previous_not_archived",
    "msg.close_running",
    "msg.kit_missing",
    "msg.existing",
    "msg.foreign",
    "msg.mode_change",
    "loc.documents",
    "loc.portable",
    "err.footer",
    "err.invalid_disc",
    "err.disc_not_found",
    "err.no_space",
    "err.no_permission",
    "err.path_too_long",
    "err.busy",
    "err.toolchain",
    "err.missing_input",
    "err.data",
    "err.build",
    "err.verify",
    "err.install",
    "err.other",
    "help.title",
    "help.body",
    "tip.lang",
    "tip.disc",
    "tip.disc2",
    "tip.out",
    "tip.portable",
    "tip.build",
    "dev.title",
    "dev.disc.label",
    "dev.disc2.label",
    "dev.out.label",
    "dev.clean",
    "dev.build",
    "dev.status.idle",
    "dev.status.progress",
    "dev.status.done",
    "dev.status.failed",
    "dev.status.exported",
    "dev.msg.done",
    "dev.msg.failed",
    "dev.msg.close_running",
    "dev.msg.kit_missing",
    "dev.msg.exported",
    "dev.msg.missing_export",
    "dev.msg.missing_build",
    "dev.tab.export",
    "dev.tab.build",
    "dev.tab.inspect",
    "dev.exp.intro",
    "dev.exp.project",
    "dev.exp.resources",
    "dev.exp.run",
    "dev.exp.open",
    "dev.bld.intro",
    "dev.bld.project",
    "dev.bld.out",
    "dev.bld.disc",
    "dev.bld.disc2",
    "dev.bld.type",
    "dev.bld.release",
    "dev.bld.debug",
    "dev.bld.run",
    "dev.insp.title",
    "dev.insp.summary",
    "dev.insp.dir",
    "dev.insp.run",
    "dev.insp.col.kind",
    "dev.insp.col.id",
    "dev.insp.col.name",
    "dev.insp.col.state",
    "dev.insp.col.origin",
    "dev.insp.col.mod",
    "dev.insp.col.detail",
    "dev.insp.col.file",
    "dev.kind.movie",
    "dev.kind.audio",
    "dev.kind.config",
    "dev.kind.functions",
    "dev.kind.generated",
    "dev.kind.mod",
    "dev.kind.project",
    "dev.state.ok",
    "dev.state.missing",
    "dev.state.absent",
    "dev.state.notinstalled",
    "dev.state.pending",
    "dev.state.unverified",
    "dev.origin.builder",
    "dev.origin.mod",
    "dev.origin.install",
    "dev.origin.none",
    "dev.mod.yes",
    "dev.mod.no",
    "dev.issue.noinstall",
    "dev.issue.noexe",
    "dev.issue.nodata",
    "dev.issue.manifest",
    "dev.dlg.project_title",
    "dev.dlg.resources_title",
    "dev.dlg.inspect_title",
};

// After those: the texts said when a failed installation moved the previous one aside
// and could not put it back, and when the shell cannot open a folder or the game.
const char* const kExtraKeys[] = {"dev.msg.failed_moved", "err.footer_moved", "msg.open_failed"};

// Pairs a key and a language code with its exact wide text; the code is resolved through
// language() when the row is checked.
struct QuotedText {
    const char* key;
    const char* language;
    const wchar_t* text;
};

// The texts the programs must show word for word, in both languages.
const QuotedText kQuotedTexts[] = {
    {"msg.open_failed", "pt-BR", L"Não foi possível abrir:\n{0}\n\nMotivo: {1}"},
    {"msg.open_failed", "en-US", L"Could not open:\n{0}\n\nReason: {1}"},
    {"app.title", "pt-BR", L"Varnok Recompiler"},
    {"app.title", "en-US", L"Varnok Recompiler"},
    {"dev.title", "pt-BR", L"Varnok Developer"},
    {"dev.title", "en-US", L"Varnok Developer"},
    {"status.idle", "pt-BR", L"Escolha as imagens dos dois discos e a pasta de instalação."},
    {"status.idle", "en-US", L"Choose the images of both discs and the installation folder."},
    {"status.progress", "pt-BR", L"{0}% - {1}"},
    {"status.progress", "en-US", L"{0}% - {1}"},
    {"status.cancelling", "pt-BR", L"Cancelando..."},
    {"status.cancelling", "en-US", L"Cancelling..."},
    {"status.done", "pt-BR", L"Pronto: o jogo está instalado em {0}."},
    {"status.done", "en-US", L"Done: the game is installed in {0}."},
    {"status.failed", "pt-BR", L"Não foi possível concluir a etapa \"{0}\"."},
    {"status.failed", "en-US", L"Could not complete the \"{0}\" step."},
    {"status.cancelled", "pt-BR", L"Cancelado. A instalação anterior foi mantida."},
    {"status.cancelled", "en-US", L"Cancelled. The previous installation was kept."},
    {"step.validate", "pt-BR", L"Conferindo as escolhas"},
    {"step.validate", "en-US", L"Checking your choices"},
    {"step.toolchain", "pt-BR", L"Procurando o compilador"},
    {"step.toolchain", "en-US", L"Looking for the compiler"},
    {"step.extract", "pt-BR", L"Preparando os dados do jogo"},
    {"step.extract", "en-US", L"Preparing the game data"},
    {"step.recompile", "pt-BR", L"Recompilando o código do jogo"},
    {"step.recompile", "en-US", L"Recompiling the game code"},
    {"step.configure", "pt-BR", L"Configurando a compilação"},
    {"step.configure", "en-US", L"Configuring the build"},
    {"step.compile", "pt-BR", L"Compilando"},
    {"step.compile", "en-US", L"Compiling"},
    {"step.package", "pt-BR", L"Montando o pacote"},
    {"step.package", "en-US", L"Assembling the package"},
    {"step.verify", "pt-BR", L"Testando o jogo compilado"},
    {"step.verify", "en-US", L"Testing the built game"},
    {"step.export", "pt-BR", L"Exportando o projeto"},
    {"step.export", "en-US", L"Exporting the project"},
    {"step.install", "pt-BR", L"Instalando"},
    {"step.install", "en-US", L"Installing"},
    {"step.done", "pt-BR", L"Concluído"},
    {"step.done", "en-US", L"Done"},
    {"msg.missing_input", "pt-BR", L"Escolha as imagens dos dois discos e a pasta de instalação."},
    {"msg.missing_input", "en-US", L"Choose the images of both discs and the installation folder."},
    {"msg.success", "pt-BR",
     L"O Varnok foi recompilado, testado e instalado em:\n{0}\n\nUse \"Jogar\" ou \"Abrir pasta\". "
     L"O jogo contém código derivado da sua cópia: use-o só no seu computador e não o publique."},
    {"msg.success", "en-US",
     L"Varnok was recompiled, tested and installed in:\n{0}\n\nUse \"Play\" or \"Open folder\". "
     L"The game contains code derived from your copy: use it only on your computer and do not "
     L"publish it."},
    {"msg.previous_not_archived", "pt-BR",
     L"\n\nAtenção: a versão anterior não pôde ser guardada como Varnok.anterior. Ela continua "
     L"numa pasta ao lado da instalação; os detalhes estão em: {0}"},
    {"msg.previous_not_archived", "en-US",
     L"\n\nNote: the previous version could not be stored as Varnok.anterior. It remains in a "
     L"folder next to the installation; details in: {0}"},
    {"msg.close_running", "pt-BR", L"A recompilação está em andamento. Cancelar e sair?"},
    {"msg.close_running", "en-US", L"The build is in progress. Cancel and exit?"},
    {"msg.kit_missing", "pt-BR",
     L"Faltam arquivos do recompilador (pasta kit). Extraia de novo a distribuição completa."},
    {"msg.kit_missing", "en-US",
     L"Recompiler files are missing (kit folder). Extract the complete distribution again."},
    {"msg.existing", "pt-BR",
     L"Já existe uma instalação em:\n{0}\n\nEla será atualizada. Saves, mods e outros arquivos "
     L"seus são preservados, e a versão atual fica guardada em {1}.\n\nContinuar?"},
    {"msg.existing", "en-US",
     L"There is already an installation in:\n{0}\n\nIt will be updated. Saved games, mods and your "
     L"other files are kept, and the current version is stored in {1}.\n\nContinue?"},
    {"msg.foreign", "pt-BR",
     L"A pasta {0} já existe e não é uma instalação feita por este recompilador.\n\nNada é "
     L"apagado: o conteúdo atual fica guardado em {1}, e os arquivos que não fazem parte do jogo "
     L"continuam na nova instalação.\n\nContinuar?"},
    {"msg.foreign", "en-US",
     L"The folder {0} already exists and was not installed by this recompiler.\n\nNothing is "
     L"deleted: its current contents are stored in {1}, and files that are not part of the game "
     L"stay in the new installation.\n\nContinue?"},
    {"msg.mode_change", "pt-BR",
     L"A instalação atual guarda as partidas em {0}. Depois desta recompilação elas ficarão em "
     L"{1}.\n\nAs partidas existentes NÃO são transferidas: continuam onde estão e nada é apagado. "
     L"Para continuar uma partida, copie os arquivos de saves de uma pasta para a "
     L"outra.\n\nContinuar?"},
    {"msg.mode_change", "en-US",
     L"The current installation keeps saved games in {0}. After this build they will be kept in "
     L"{1}.\n\nExisting saved games are NOT transferred: they stay where they are and nothing is "
     L"deleted. To continue a game, copy the save files from one folder to the "
     L"other.\n\nContinue?"},
    {"loc.documents", "pt-BR", L"Documentos\\Orvelle\\Varnok\\saves"},
    {"loc.documents", "en-US", L"Documents\\Orvelle\\Varnok\\saves"},
    {"loc.portable", "pt-BR", L"saves, dentro da instalação"},
    {"loc.portable", "en-US", L"saves, inside the installation"},
    {"err.footer", "pt-BR",
     L"\n\nNenhuma instalação anterior foi alterada.\n\nDetalhes para diagnóstico: {0}"},
    {"err.footer", "en-US",
     L"\n\nNo previous installation was changed.\n\nDiagnostic details: {0}"},
    {"err.invalid_disc", "pt-BR",
     L"Esta imagem não pode ser usada. São precisas as imagens CDI do Varnok para Dreamcast "
     L"(QZ-8827316 V1.006): o disco 1 no campo do disco 1 e o disco 2 no campo do disco 2."},
    {"err.invalid_disc", "en-US",
     L"This image cannot be used. The Varnok CDI images for Dreamcast (QZ-8827316 V1.006) are "
     L"required: disc 1 in the disc 1 field and disc 2 in the disc 2 field."},
    {"err.disc_not_found", "pt-BR",
     L"A imagem do jogo não foi encontrada. Confira o arquivo escolhido."},
    {"err.disc_not_found", "en-US", L"The game image was not found. Check the chosen file."},
    {"err.no_space", "pt-BR",
     L"Não há espaço livre suficiente na unidade da pasta de instalação. Libere espaço ou escolha "
     L"outra pasta."},
    {"err.no_space", "en-US",
     L"There is not enough free space on the installation folder's drive. Free some space or "
     L"choose another folder."},
    {"err.no_permission", "pt-BR",
     L"Sem permissão para gravar na pasta escolhida. Escolha outra pasta, por exemplo dentro de "
     L"Documentos."},
    {"err.no_permission", "en-US",
     L"No permission to write to the chosen folder. Choose another folder, for example inside "
     L"Documents."},
    {"err.path_too_long", "pt-BR",
     L"O caminho da pasta de instalação é longo demais. Escolha uma pasta com caminho mais curto."},
    {"err.path_too_long", "en-US",
     L"The installation folder path is too long. Choose a folder with a shorter path."},
    {"err.busy", "pt-BR",
     L"Outra recompilação está usando esta pasta. Espere ela terminar e tente de novo."},
    {"err.busy", "en-US",
     L"Another build is using this folder. Wait for it to finish and try again."},
    {"err.toolchain", "pt-BR",
     L"O compilador C++ do Visual Studio não foi encontrado. Instale o Visual Studio Build Tools "
     L"com a carga \"Desenvolvimento para desktop com C++\" e tente de novo."},
    {"err.toolchain", "en-US",
     L"The Visual Studio C++ compiler was not found. Install Visual Studio Build Tools with the "
     L"\"Desktop development with C++\" workload and try again."},
    {"err.missing_input", "pt-BR", L"Escolha as imagens dos dois discos e a pasta de instalação."},
    {"err.missing_input", "en-US", L"Choose the images of both discs and the installation folder."},
    {"err.data", "pt-BR",
     L"Os dados do jogo preparados nesta pasta estão incompletos ou alterados. Escolha a imagem do "
     L"jogo para prepará-los de novo."},
    {"err.data", "en-US",
     L"The game data prepared in this folder is incomplete or changed. Choose the game image to "
     L"prepare it again."},
    {"err.build", "pt-BR", L"A compilação do jogo falhou."},
    {"err.build", "en-US", L"Compiling the game failed."},
    {"err.verify", "pt-BR", L"O jogo compilado não passou no teste de inicialização."},
    {"err.verify", "en-US", L"The built game did not pass the startup test."},
    {"err.install", "pt-BR",
     L"Não foi possível instalar a nova versão. O jogo está aberto? Feche-o e tente de novo. A "
     L"versão anterior foi mantida."},
    {"err.install", "en-US",
     L"The new version could not be installed. Is the game running? Close it and try again. The "
     L"previous version was kept."},
    {"err.other", "pt-BR", L"Ocorreu um erro inesperado."},
    {"err.other", "en-US", L"An unexpected error occurred."},
    {"dev.status.idle", "pt-BR", L"Escolha as imagens dos dois discos e a pasta de saída."},
    {"dev.status.idle", "en-US", L"Choose the images of both discs and the output folder."},
    {"dev.status.progress", "pt-BR", L"{0}% - {1}"},
    {"dev.status.progress", "en-US", L"{0}% - {1}"},
    {"dev.status.done", "pt-BR", L"Pronto: Varnok.exe compilado e verificado."},
    {"dev.status.done", "en-US", L"Done: Varnok.exe built and verified."},
    {"dev.status.failed", "pt-BR", L"Falhou em \"{0}\"."},
    {"dev.status.failed", "en-US", L"Failed at \"{0}\"."},
    {"dev.status.exported", "pt-BR", L"Pronto: projeto exportado em {0}."},
    {"dev.status.exported", "en-US", L"Done: project exported to {0}."},
    {"dev.msg.done", "pt-BR",
     L"Varnok.exe foi compilado, verificado e instalado em:\n{0}\n\nUse \"Jogar\" ou \"Abrir "
     L"pasta\". O executável contém código derivado da sua cópia do jogo: use-o só localmente e "
     L"não o publique."},
    {"dev.msg.done", "en-US",
     L"Varnok.exe was built, verified and installed in:\n{0}\n\nUse \"Play\" or \"Open folder\". "
     L"The executable contains code derived from your copy of the game: use it only locally and do "
     L"not publish it."},
    {"dev.msg.failed", "pt-BR",
     L"{0}\n\n{1}\n\nNenhuma versão instalada anterior foi alterada.\nLog completo: {2}"},
    {"dev.msg.failed", "en-US",
     L"{0}\n\n{1}\n\nNo previously installed version was changed.\nFull log: {2}"},
    {"dev.msg.close_running", "pt-BR", L"A compilação está em andamento. Cancelar e sair?"},
    {"dev.msg.close_running", "en-US", L"The build is in progress. Cancel and exit?"},
    {"dev.msg.kit_missing", "pt-BR",
     L"{0}\n\nO Builder precisa da pasta \"kit\" ao lado do executável. Extraia de novo a "
     L"distribuição completa."},
    {"dev.msg.kit_missing", "en-US",
     L"{0}\n\nThe Builder needs the \"kit\" folder next to the executable. Extract the full "
     L"distribution again."},
    {"dev.msg.exported", "pt-BR",
     L"Projeto exportado em:\n{0}\n\nRecursos em: {1}\n\nCompile na área \"Compilar projeto\" (sem "
     L"o CDI) ou abra a pasta numa IDE com CMake (presets release e debug)."},
    {"dev.msg.exported", "en-US",
     L"Project exported to:\n{0}\n\nResources in: {1}\n\nBuild it in the \"Build project\" area "
     L"(no CDI) or open the folder in a CMake IDE (release and debug presets)."},
    {"dev.msg.missing_export", "pt-BR",
     L"Escolha os dois CDIs, a pasta do projeto e a pasta dos recursos."},
    {"dev.msg.missing_export", "en-US",
     L"Choose both CDIs, the project folder and the resources folder."},
    {"dev.msg.missing_build", "pt-BR", L"Escolha o projeto (ou o CDI) e a pasta de instalação."},
    {"dev.msg.missing_build", "en-US",
     L"Choose the project (or the CDI) and the installation folder."},
    {"dev.insp.summary", "pt-BR",
     L"{0}: {1} recursos, {2} problemas. Sem o CDI: só o que a instalação tem."},
    {"dev.insp.summary", "en-US",
     L"{0}: {1} resources, {2} problems. No CDI needed: only what the installation has."},
    {"dev.issue.noinstall", "pt-BR", L"Instalação não encontrada: {0}"},
    {"dev.issue.noinstall", "en-US", L"Installation not found: {0}"},
    {"dev.issue.noexe", "pt-BR", L"Instalação incompleta: falta {0}"},
    {"dev.issue.noexe", "en-US", L"Incomplete installation: {0} is missing"},
    {"dev.issue.nodata", "pt-BR", L"Instalação incompleta: falta a pasta {0}"},
    {"dev.issue.nodata", "en-US", L"Incomplete installation: the {0} folder is missing"},
    {"dev.issue.manifest", "pt-BR", L"Manifesto com erro: {0}"},
    {"dev.issue.manifest", "en-US", L"Manifest with an error: {0}"},
};

// Throws std::runtime_error when no table matches, so a wrong code fails the test with a readable
// message instead of dereferencing a null pointer.
const Language& language(const char* code) {
    const Language* found = find_language(code);
    if (!found) {
        throw std::runtime_error(std::string("no language ") + code);
    }
    return *found;
}

// Reads a table directly, with no tr fallbacks, by a linear search with an exact strcmp on each
// key. A null text comes back as <null> and a missing key as <absent>, so either one shows up in
// the failure output as a mismatch rather than a crash.
std::wstring text_of(const Language& lang, const char* key) {
    for (std::size_t i = 0; i < lang.count; ++i) {
        if (std::strcmp(lang.entries[i].key, key) == 0) {
            return lang.entries[i].text ? lang.entries[i].text : L"<null>";
        }
    }
    return L"<absent>";
}

// Finds a brace, one digit and a closing brace in a row, the pattern tr_format fills. The bound j
// + 2 < size keeps text[j + 2] in range. Written as an addition, it cannot wrap for strings
// shorter than three characters: for L"{0" the loop never runs.
bool has_placeholder(const std::wstring& text) {
    for (std::size_t j = 0; j + 2 < text.size(); ++j) {
        if (text[j] == L'{' && text[j + 1] >= L'0' && text[j + 1] <= L'9' && text[j + 2] == L'}') {
            return true;
        }
    }
    return false;
}

TEST_F(LocalisationTest, LanguagesAreListedPortugueseFirst) {
    ASSERT_EQ(languages().size(), 2u);
    EXPECT_STREQ(languages()[0]->code, "pt-BR");
    EXPECT_EQ(std::wstring(languages()[0]->displayName), L"Português (Brasil)");
    EXPECT_STREQ(languages()[1]->code, "en-US");
    EXPECT_EQ(std::wstring(languages()[1]->displayName), L"English");
    // A pointer comparison: current_language hands back the very table object that languages()
    // lists.
    EXPECT_EQ(current_language(), languages()[1]) << "en-US is current until a language is set";
}

TEST_F(LocalisationTest, BothTablesHoldTheKeysInOrderThenTheExtraKeys) {
    // Pins the list at 142 keys, so a key dropped from kKeys cannot quietly shrink the checks;
    // each table must then hold 142 + 3 = 145 entries.
    ASSERT_EQ(std::size(kKeys), 142u);
    for (const Language* lang : languages()) {
        SCOPED_TRACE(lang->code);
        ASSERT_EQ(lang->count, std::size(kKeys) + std::size(kExtraKeys));
        for (std::size_t i = 0; i < std::size(kKeys); ++i) {
            EXPECT_STREQ(lang->entries[i].key, kKeys[i]) << "entry " << i;
        }
        // The extra keys sit after all of kKeys, at indices 142 to 144.
        for (std::size_t i = 0; i < std::size(kExtraKeys); ++i) {
            EXPECT_STREQ(lang->entries[std::size(kKeys) + i].key, kExtraKeys[i]);
        }
        std::set<std::string> seen;
        for (std::size_t i = 0; i < lang->count; ++i) {
            // insert returns false in .second when the key is already present, which flags a
            // duplicate.
            EXPECT_TRUE(seen.insert(lang->entries[i].key).second)
                << "duplicate " << lang->entries[i].key;
            // ASSERT rather than EXPECT, because the next line reads text[0] and would dereference
            // a null pointer.
            ASSERT_NE(lang->entries[i].text, nullptr) << lang->entries[i].key;
            EXPECT_NE(lang->entries[i].text[0], L'\0') << lang->entries[i].key;
        }
    }
}

TEST_F(LocalisationTest, QuotedTextsAreInTheTablesExactly) {
    for (const QuotedText& row : kQuotedTexts) {
        // An exact comparison, so a changed space, quote, newline or placeholder number fails the
        // row.
        EXPECT_EQ(text_of(language(row.language), row.key), row.text)
            << row.key << " in " << row.language;
    }
}

TEST_F(LocalisationTest, TextsLeftToUsCarryNoPlaceholdersAndAreTranslated) {
    std::set<std::string> quoted;
    for (const QuotedText& row : kQuotedTexts) {
        quoted.insert(row.key);
    }
    // Names and abbreviations that read the same in both languages.
    const std::set<std::string> same = {"dev.insp.col.id", "dev.insp.col.mod",   "dev.kind.mod",
                                        "dev.state.ok",    "dev.origin.builder", "dev.origin.mod"};
    // Keys in kQuotedTexts are skipped: their texts are already pinned, and several of them carry
    // placeholders.
    for (const char* key : kKeys) {
        if (quoted.count(key)) {
            continue;
        }
        SCOPED_TRACE(key);
        const std::wstring pt = text_of(language("pt-BR"), key);
        const std::wstring en = text_of(language("en-US"), key);
        // Neither language may contain a fillable brace-digit-brace pattern in a text that
        // kQuotedTexts does not pin.
        EXPECT_FALSE(has_placeholder(pt));
        EXPECT_FALSE(has_placeholder(en));
        if (!same.count(key)) {
            // Identical texts would mean a key left untranslated; the six keys in same are the
            // only ones allowed to match.
            EXPECT_NE(pt, en);
        }
    }
}

// Labels and buttons the design's texts refer to by name must read as those texts say.
TEST_F(LocalisationTest, ButtonsAndAreasAreNamedAsTheMessagesNameThem) {
    struct Case {
        const char* key;
        const char* language;
        const wchar_t* text;
    };
    const Case cases[] = {
        {"btn.play", "pt-BR", L"Jogar"},
        {"btn.play", "en-US", L"Play"},
        {"btn.open", "pt-BR", L"Abrir pasta"},
        {"btn.open", "en-US", L"Open folder"},
        {"dev.tab.build", "pt-BR", L"Compilar projeto"},
        {"dev.tab.build", "en-US", L"Build project"},
    };
    // Each text here appears quoted inside another message. Play and Open folder appear in
    // msg.success and dev.msg.done, and Build project in dev.msg.exported, with their pt-BR
    // counterparts, so a rename must change both places.
    for (const Case& c : cases) {
        EXPECT_EQ(text_of(language(c.language), c.key), c.text) << c.key << " in " << c.language;
    }
}

TEST_F(LocalisationTest, HelpTellsWhatIsNeededAndWhereSavesGo) {
    struct Case {
        const char* language;
        std::vector<std::wstring> parts;
    };
    const Case cases[] = {
        {"pt-BR",
         {L"dois discos", L"Visual Studio Build Tools", L"\"Desenvolvimento para desktop com C++\"",
          L"Documentos\\Orvelle\\Varnok\\saves", L"saves, dentro da instalação",
          L"só no seu computador"}},
        {"en-US",
         {L"two Varnok discs", L"Visual Studio Build Tools", L"\"Desktop development with C++\"",
          L"Documents\\Orvelle\\Varnok\\saves", L"saves folder inside the installation",
          L"only on your computer"}},
    };
    for (const Case& c : cases) {
        // Only fragments are checked: the body can be reworded as long as each fragment stays in
        // it verbatim.
        const std::wstring body = text_of(language(c.language), "help.body");
        for (const std::wstring& part : c.parts) {
            EXPECT_NE(body.find(part), std::wstring::npos) << c.language;
        }
    }
}

TEST_F(LocalisationTest, MovedAsideTextsKeepTheOriginalsShapeAndSayWhere) {
    struct Case {
        const char* language;
        const char* key;
        const char* original;
        std::vector<std::wstring> args;
        std::wstring prefix; // what the text shares with the original before the change
        std::wstring suffix; // and after it
    };
    const std::vector<std::wstring> devArgs = {L"STATUS", L"MESSAGE", L"LOG",
                                               L"C:\\Jogos\\Varnok.old-1"};
    const std::vector<std::wstring> errArgs = {L"LOG", L"C:\\Jogos\\Varnok.old-1"};
    // Each moved-aside text takes the original's arguments plus, last, the folder the old
    // installation was moved to. Both texts must start and end the same way; only the middle
    // sentence differs. For en-US, dev.msg.failed with STATUS, MESSAGE and LOG fills to STATUS,
    // two newlines, MESSAGE, two newlines, the no-change sentence, a newline and then Full log:
    // LOG. The prefix and suffix below match that.
    const Case cases[] = {
        {"pt-BR", "dev.msg.failed_moved", "dev.msg.failed", devArgs, L"STATUS\n\nMESSAGE\n\n",
         L"\nLog completo: LOG"},
        {"en-US", "dev.msg.failed_moved", "dev.msg.failed", devArgs, L"STATUS\n\nMESSAGE\n\n",
         L"\nFull log: LOG"},
        {"pt-BR", "err.footer_moved", "err.footer", errArgs, L"\n\n",
         L"\n\nDetalhes para diagnóstico: LOG"},
        {"en-US", "err.footer_moved", "err.footer", errArgs, L"\n\n",
         L"\n\nDiagnostic details: LOG"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " " + c.language);
        set_language(c.language);
        // The original has no placeholder for the extra path, and tr_format leaves unused
        // arguments out, so both calls share one argument list.
        const std::wstring moved = tr_format(c.key, c.args);
        const std::wstring original = tr_format(c.original, c.args);
        EXPECT_EQ(moved.substr(0, c.prefix.size()), c.prefix);
        EXPECT_EQ(original.substr(0, c.prefix.size()), c.prefix);
        // Guards the subtraction below: with a shorter text, size() - suffix.size() would wrap,
        // and substr would throw std::out_of_range.
        ASSERT_GE(moved.size(), c.suffix.size());
        EXPECT_EQ(moved.substr(moved.size() - c.suffix.size()), c.suffix);
        EXPECT_EQ(original.substr(original.size() - c.suffix.size()), c.suffix);
        // The path passed last must reach the moved text, and the next check rules out the two
        // texts being equal.
        EXPECT_NE(moved.find(L"C:\\Jogos\\Varnok.old-1"), std::wstring::npos);
        EXPECT_NE(moved, original);
    }
}

TEST_F(LocalisationTest, FindLanguageIgnoresAsciiCaseOnly) {
    struct Case {
        std::string code;
        const char* expected; // null: no language
    };
    // Matching ignores ASCII case but covers the whole string, so spaces, a bare language, another
    // region, an underscore or an embedded NUL all fail. The last case is a std::string of length
    // 6. A lookup that stopped at the first NUL, as a C-string comparison would, would wrongly
    // find pt-BR.
    const Case cases[] = {
        {"pt-BR", "pt-BR"},
        {"pt-br", "pt-BR"},
        {"PT-BR", "pt-BR"},
        {"en-us", "en-US"},
        {"EN-US", "en-US"},
        {"pt-BR ", nullptr},
        {" pt-BR", nullptr},
        {"pt", nullptr},
        {"pt-PT", nullptr},
        {"pt_BR", nullptr},
        {"", nullptr},

        {std::string("pt-BR\0", 6), nullptr},
    };
    for (const Case& c : cases) {
        const Language* found = find_language(c.code);
        if (c.expected) {
            ASSERT_NE(found, nullptr) << c.code;
            EXPECT_STREQ(found->code, c.expected) << c.code;
        } else {
            EXPECT_EQ(found, nullptr) << c.code;
        }
    }
}

TEST_F(LocalisationTest, ChooseLanguageTriesTheRequestThenOnlyTheFirstPreferred) {
    struct Case {
        std::string requested;
        std::vector<std::wstring> preferred;
        std::string expected;
    };
    // The request is tried through find_language, then only the first preferred entry, and
    // otherwise en-US. So {pt-PT, pt-BR} gives en-US, because pt-PT fails and pt-BR is never
    // tried; {"", pt-BR} ends the same way. Case is still ignored for preferred entries: fr-FR
    // fails, then PT-br finds pt-BR.
    const Case cases[] = {
        {"pt-br", {}, "pt-BR"},
        {"EN-us", {L"pt-BR"}, "en-US"},
        {"", {}, "en-US"},
        {"", {L"pt-BR", L"en-US"}, "pt-BR"},
        {"fr-FR", {L"PT-br"}, "pt-BR"},
        {"xx", {L"pt-PT", L"pt-BR"}, "en-US"},
        {"", {L"pt"}, "en-US"},
        {"", {L"en-GB", L"pt-BR"}, "en-US"},
        {"", {L"", L"pt-BR"}, "en-US"},
        // A unit beyond ASCII becomes '?', so it can never match.
        {"", {L"pt\u2010BR"}, "en-US"},
        {"", {std::wstring(L"pt-BR") + wchar_t(0x100 + L'R')}, "en-US"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(choose_language(c.requested, c.preferred), c.expected)
            << "requested '" << c.requested << "'";
    }
}

TEST_F(LocalisationTest, SetLanguageReturnsTheLookupAndFallsBackToEnglish) {
    // Goes through the same case-insensitive lookup and returns the table it found.
    const Language* pt = set_language("PT-BR");
    ASSERT_NE(pt, nullptr);
    EXPECT_STREQ(pt->code, "pt-BR");
    EXPECT_EQ(current_language(), pt);
    // Neither btn.cancel text is in kQuotedTexts; this line and the en-US one below pin them.
    EXPECT_EQ(tr("btn.cancel"), L"Cancelar");

    // An unknown code returns null but still switches the current language, to en-US, so
    // current_language stays non-null.
    EXPECT_EQ(set_language("de-DE"), nullptr);
    ASSERT_NE(current_language(), nullptr);
    EXPECT_STREQ(current_language()->code, "en-US");
    EXPECT_EQ(tr("btn.cancel"), L"Cancel");
}

TEST_F(LocalisationTest, TrFallsBackToEnglishThenToTheKey) {
    set_language("pt-BR");
    EXPECT_EQ(tr("status.cancelling"), L"Cancelando...");
    // A key in neither table comes back as the key itself, and the empty key as an empty string.
    EXPECT_EQ(tr("no.such.key"), L"no.such.key");
    EXPECT_EQ(tr(""), L"");
    // Case-sensitive, and the whole key: a prefix or a longer key is another key.
    EXPECT_EQ(tr("BTN.CANCEL"), L"BTN.CANCEL");
    EXPECT_EQ(tr("btn.cance"), L"btn.cance");
    EXPECT_EQ(tr("btn.cancel.x"), L"btn.cancel.x");
    // Each byte of an unknown key becomes one character.
    EXPECT_EQ(tr("ch\xC3\xA1ve"), std::wstring(L"ch") + wchar_t(0xC3) + wchar_t(0xA1) + L"ve");
}

TEST_F(LocalisationTest, TrFormatFillsOneDigitPlaceholdersOnly) {
    struct Case {
        const char* key; // a key missing from the tables is its own text
        std::vector<std::wstring> args;
        std::wstring expected;
    };
    // A placeholder is exactly a brace, one digit and a brace; anything else is copied as it
    // stands. A digit with no matching argument fills with nothing: with only 42, {0}% - {1}
    // becomes 42% - . A key that is not in the tables is its own template, which is how these rows
    // feed raw patterns such as {1}{0}{1}, giving bab for a and b.
    const Case cases[] = {
        {"status.progress", {L"42", L"Compiling"}, L"42% - Compiling"},
        {"status.progress", {L"42"}, L"42% - "},
        {"status.progress", {}, L"% - "},
        {"a{12}b", {L"X", L"Y"}, L"a{12}b"},
        {"a{x}b", {L"X"}, L"a{x}b"},
        {"{1}{0}{1}", {L"a", L"b"}, L"bab"},
        {"{9}", {L"a"}, L""},
        {"{0", {L"a"}, L"{0"},
        {"{0}}", {L"a"}, L"a}"},
        {"{{0}", {L"a"}, L"{a"},
        {"}{", {L"a"}, L"}{"},
        {"{0}", {L"{1}", L"b"}, L"{1}"}, // arguments are not scanned again
    };
    for (const Case& c : cases) {
        // In {{0} the first brace is copied and the scan goes on at the second, so it yields {a;
        // likewise {0}} yields a}.
        EXPECT_EQ(tr_format(c.key, c.args), c.expected) << c.key;
    }
}

TEST_F(LocalisationTest, TrFormatUsesTheCurrentLanguage) {
    // The same key fills differently after each set_language, so tr_format reads the current
    // language at each call.
    set_language("pt-BR");
    EXPECT_EQ(tr_format("status.failed", {L"Compilando"}),
              L"Não foi possível concluir a etapa \"Compilando\".");
    set_language("en-US");
    EXPECT_EQ(tr_format("status.failed", {L"Compiling"}),
              L"Could not complete the \"Compiling\" step.");
}

TEST_F(LocalisationTest, StepKeysFollowTheStepsAndDefaultToValidate) {
    struct Case {
        int step;
        const char* key;
    };
    // Step values 0 to 10 map to the step.* keys in table order; 11, -1 and 1000, cast to Step,
    // all get step.validate.
    const Case cases[] = {
        {0, "step.validate"},  {1, "step.toolchain"},   {2, "step.extract"}, {3, "step.recompile"},
        {4, "step.configure"}, {5, "step.compile"},     {6, "step.package"}, {7, "step.verify"},
        {8, "step.export"},    {9, "step.install"},     {10, "step.done"},   {11, "step.validate"},
        {-1, "step.validate"}, {1000, "step.validate"},
    };
    for (const Case& c : cases) {
        EXPECT_STREQ(step_key(static_cast<Step>(c.step)), c.key) << c.step;
    }
}

} // namespace
} // namespace vk::ui
