// The Brazilian Portuguese texts of both windowed programs, in the order of the en-US table.
#include "gui/localisation.h"

#include <iterator>

namespace vk::ui {
namespace {

const TextEntry kTexts[] = {
    {"app.title", L"Varnok Recompiler"},
    {"app.intro", L"Transforma os seus dois discos do Varnok num jogo para este computador."},
    {"lang.label", L"Idioma:"},
    {"disc.label", L"Imagem do disco 1 (CDI):"},
    {"disc2.label", L"Imagem do disco 2 (CDI):"},
    {"out.label", L"Pasta de instalação:"},
    {"browse", L"Procurar..."},
    {"portable.check", L"Guardar as partidas dentro da pasta de instalação (modo portátil)"},
    {"portable.off", L"As partidas ficam em Documentos\\Orvelle\\Varnok\\saves."},
    {"portable.on", L"As partidas ficam na pasta saves, dentro da instalação, e vão junto se você "
                    L"mover a pasta do jogo."},
    {"btn.build", L"Recompilar e instalar"},
    {"btn.cancel", L"Cancelar"},
    {"btn.open", L"Abrir pasta"},
    {"btn.play", L"Jogar"},
    {"btn.help", L"Ajuda"},
    {"status.idle", L"Escolha as imagens dos dois discos e a pasta de instalação."},
    {"status.progress", L"{0}% - {1}"},
    {"status.cancelling", L"Cancelando..."},
    {"status.done", L"Pronto: o jogo está instalado em {0}."},
    {"status.failed", L"Não foi possível concluir a etapa \"{0}\"."},
    {"status.cancelled", L"Cancelado. A instalação anterior foi mantida."},
    {"step.validate", L"Conferindo as escolhas"},
    {"step.toolchain", L"Procurando o compilador"},
    {"step.extract", L"Preparando os dados do jogo"},
    {"step.recompile", L"Recompilando o código do jogo"},
    {"step.configure", L"Configurando a compilação"},
    {"step.compile", L"Compilando"},
    {"step.package", L"Montando o pacote"},
    {"step.verify", L"Testando o jogo compilado"},
    {"step.export", L"Exportando o projeto"},
    {"step.install", L"Instalando"},
    {"step.done", L"Concluído"},
    {"dlg.disc_title", L"Escolha a imagem do disco 1"},
    {"dlg.disc2_title", L"Escolha a imagem do disco 2"},
    {"dlg.cdi_filter", L"Imagens de disco CDI (*.cdi)"},
    {"dlg.all_files", L"Todos os arquivos (*.*)"},
    {"dlg.out_title", L"Escolha a pasta de instalação"},
    {"msg.missing_input", L"Escolha as imagens dos dois discos e a pasta de instalação."},
    {"msg.success",
     L"O Varnok foi recompilado, testado e instalado em:\n{0}\n\nUse \"Jogar\" ou \"Abrir pasta\". "
     L"O jogo contém código derivado da sua cópia: use-o só no seu computador e não o publique."},
    {"msg.previous_not_archived",
     L"\n\nAtenção: a versão anterior não pôde ser guardada como Varnok.anterior. Ela continua "
     L"numa pasta ao lado da instalação; os detalhes estão em: {0}"},
    {"msg.close_running", L"A recompilação está em andamento. Cancelar e sair?"},
    {"msg.kit_missing",
     L"Faltam arquivos do recompilador (pasta kit). Extraia de novo a distribuição completa."},
    {"msg.existing",
     L"Já existe uma instalação em:\n{0}\n\nEla será atualizada. Saves, mods e outros arquivos "
     L"seus são preservados, e a versão atual fica guardada em {1}.\n\nContinuar?"},
    {"msg.foreign",
     L"A pasta {0} já existe e não é uma instalação feita por este recompilador.\n\nNada é "
     L"apagado: o conteúdo atual fica guardado em {1}, e os arquivos que não fazem parte do jogo "
     L"continuam na nova instalação.\n\nContinuar?"},
    {"msg.mode_change", L"A instalação atual guarda as partidas em {0}. Depois desta recompilação "
                        L"elas ficarão em {1}.\n\nAs partidas existentes NÃO são transferidas: "
                        L"continuam onde estão e nada é apagado. Para continuar uma partida, copie "
                        L"os arquivos de saves de uma pasta para a outra.\n\nContinuar?"},
    {"loc.documents", L"Documentos\\Orvelle\\Varnok\\saves"},
    {"loc.portable", L"saves, dentro da instalação"},
    {"err.footer",
     L"\n\nNenhuma instalação anterior foi alterada.\n\nDetalhes para diagnóstico: {0}"},
    {"err.invalid_disc",
     L"Esta imagem não pode ser usada. São precisas as imagens CDI do Varnok para Dreamcast "
     L"(QZ-8827316 V1.006): o disco 1 no campo do disco 1 e o disco 2 no campo do disco 2."},
    {"err.disc_not_found", L"A imagem do jogo não foi encontrada. Confira o arquivo escolhido."},
    {"err.no_space", L"Não há espaço livre suficiente na unidade da pasta de instalação. Libere "
                     L"espaço ou escolha outra pasta."},
    {"err.no_permission", L"Sem permissão para gravar na pasta escolhida. Escolha outra pasta, por "
                          L"exemplo dentro de Documentos."},
    {"err.path_too_long",
     L"O caminho da pasta de instalação é longo demais. Escolha uma pasta com caminho mais curto."},
    {"err.busy",
     L"Outra recompilação está usando esta pasta. Espere ela terminar e tente de novo."},
    {"err.toolchain",
     L"O compilador C++ do Visual Studio não foi encontrado. Instale o Visual Studio Build Tools "
     L"com a carga \"Desenvolvimento para desktop com C++\" e tente de novo."},
    {"err.missing_input", L"Escolha as imagens dos dois discos e a pasta de instalação."},
    {"err.data", L"Os dados do jogo preparados nesta pasta estão incompletos ou alterados. Escolha "
                 L"a imagem do jogo para prepará-los de novo."},
    {"err.build", L"A compilação do jogo falhou."},
    {"err.verify", L"O jogo compilado não passou no teste de inicialização."},
    {"err.install", L"Não foi possível instalar a nova versão. O jogo está aberto? Feche-o e tente "
                    L"de novo. A versão anterior foi mantida."},
    {"err.other", L"Ocorreu um erro inesperado."},
    {"help.title", L"Ajuda do Varnok Recompiler"},
    {"help.body",
     L"O Varnok Recompiler transforma os seus dois discos do Varnok para Dreamcast num jogo para "
     L"este computador: confere as imagens, prepara os dados do jogo, recompila o código do jogo, "
     L"testa o resultado e o instala na pasta escolhida.\n\nVocê precisa de:\n- as imagens CDI dos "
     L"dois discos (QZ-8827316 V1.006);\n- o Visual Studio Build Tools com a carga "
     L"\"Desenvolvimento para desktop com C++\".\n\nAs partidas ficam em "
     L"Documentos\\Orvelle\\Varnok\\saves. No modo portátil, ficam na pasta saves, dentro da "
     L"instalação.\n\nO jogo gerado contém código derivado da sua cópia: use-o só no seu "
     L"computador e não o publique."},
    {"tip.lang", L"O idioma das telas e mensagens deste programa."},
    {"tip.disc", L"O arquivo .cdi do disco 1 do Varnok."},
    {"tip.disc2", L"O arquivo .cdi do disco 2 do Varnok."},
    {"tip.out", L"Onde o jogo é instalado. Uma instalação que já esteja aqui é atualizada, e a "
                L"versão atual fica guardada."},
    {"tip.portable",
     L"Guarda as partidas junto com o jogo, por exemplo para levá-lo num pendrive."},
    {"tip.build", L"Confere os discos, recompila o jogo, testa e instala. Leva alguns minutos."},
    {"dev.title", L"Varnok Developer"},
    {"dev.disc.label", L"Imagem do disco 1 (CDI):"},
    {"dev.disc2.label", L"Imagem do disco 2 (CDI):"},
    {"dev.out.label", L"Pasta de saída:"},
    {"dev.clean", L"Compilação limpa (apaga a compilação anterior e compila tudo de novo)"},
    {"dev.build", L"Compilar"},
    {"dev.status.idle", L"Escolha as imagens dos dois discos e a pasta de saída."},
    {"dev.status.progress", L"{0}% - {1}"},
    {"dev.status.done", L"Pronto: Varnok.exe compilado e verificado."},
    {"dev.status.failed", L"Falhou em \"{0}\"."},
    {"dev.status.exported", L"Pronto: projeto exportado em {0}."},
    {"dev.msg.done", L"Varnok.exe foi compilado, verificado e instalado em:\n{0}\n\nUse \"Jogar\" "
                     L"ou \"Abrir pasta\". O executável contém código derivado da sua cópia do "
                     L"jogo: use-o só localmente e não o publique."},
    {"dev.msg.failed",
     L"{0}\n\n{1}\n\nNenhuma versão instalada anterior foi alterada.\nLog completo: {2}"},
    {"dev.msg.close_running", L"A compilação está em andamento. Cancelar e sair?"},
    {"dev.msg.kit_missing", L"{0}\n\nO Builder precisa da pasta \"kit\" ao lado do executável. "
                            L"Extraia de novo a distribuição completa."},
    {"dev.msg.exported",
     L"Projeto exportado em:\n{0}\n\nRecursos em: {1}\n\nCompile na área \"Compilar projeto\" (sem "
     L"o CDI) ou abra a pasta numa IDE com CMake (presets release e debug)."},
    {"dev.msg.missing_export", L"Escolha os dois CDIs, a pasta do projeto e a pasta dos recursos."},
    {"dev.msg.missing_build", L"Escolha o projeto (ou o CDI) e a pasta de instalação."},
    {"dev.tab.export", L"Exportar projeto"},
    {"dev.tab.build", L"Compilar projeto"},
    {"dev.tab.inspect", L"Inspecionar recursos"},
    {"dev.exp.intro", L"Lê os dois CDIs e gera um projeto CMake com o código recompilado, mais uma "
                      L"pasta com os recursos do jogo. Depois o projeto compila sem os discos."},
    {"dev.exp.project", L"Pasta do projeto:"},
    {"dev.exp.resources", L"Pasta dos recursos:"},
    {"dev.exp.run", L"Exportar projeto"},
    {"dev.exp.open", L"Abrir projeto"},
    {"dev.bld.intro", L"Compila um projeto exportado (ou direto dos dois CDIs), testa o Varnok.exe "
                      L"e o instala. Com um projeto, os CDIs são opcionais."},
    {"dev.bld.project", L"Pasta do projeto:"},
    {"dev.bld.out", L"Pasta de instalação:"},
    {"dev.bld.disc", L"Imagem do disco 1 (CDI, opcional com projeto):"},
    {"dev.bld.disc2", L"Imagem do disco 2 (CDI, opcional com projeto):"},
    {"dev.bld.type", L"Tipo:"},
    {"dev.bld.release", L"Release (otimizado)"},
    {"dev.bld.debug", L"Debug (para depuração)"},
    {"dev.bld.run", L"Compilar e instalar"},
    {"dev.insp.title", L"Inspecionar recursos"},
    {"dev.insp.summary",
     L"{0}: {1} recursos, {2} problemas. Sem o CDI: só o que a instalação tem."},
    {"dev.insp.dir", L"Pasta da instalação ou do projeto:"},
    {"dev.insp.run", L"Inspecionar"},
    {"dev.insp.col.kind", L"Tipo"},
    {"dev.insp.col.id", L"ID"},
    {"dev.insp.col.name", L"Nome"},
    {"dev.insp.col.state", L"Estado"},
    {"dev.insp.col.origin", L"Origem"},
    {"dev.insp.col.mod", L"Mod"},
    {"dev.insp.col.detail", L"Detalhes"},
    {"dev.insp.col.file", L"Arquivo"},
    {"dev.kind.movie", L"Filmes"},
    {"dev.kind.audio", L"Áudio"},
    {"dev.kind.config", L"Configuração"},
    {"dev.kind.functions", L"Funções"},
    {"dev.kind.generated", L"C++ gerado"},
    {"dev.kind.mod", L"Mods"},
    {"dev.kind.project", L"Projeto"},
    {"dev.state.ok", L"OK"},
    {"dev.state.missing", L"Faltando"},
    {"dev.state.absent", L"Ausente (opcional)"},
    {"dev.state.notinstalled", L"Não preparado"},
    {"dev.state.pending", L"Pendente (etapa futura)"},
    {"dev.state.unverified", L"Preparado, conferido ao compilar"},
    {"dev.origin.builder", L"Builder"},
    {"dev.origin.mod", L"Mod"},
    {"dev.origin.install", L"Instalação"},
    {"dev.origin.none", L"Nenhuma"},
    {"dev.mod.yes", L"Sim"},
    {"dev.mod.no", L"Não"},
    {"dev.issue.noinstall", L"Instalação não encontrada: {0}"},
    {"dev.issue.noexe", L"Instalação incompleta: falta {0}"},
    {"dev.issue.nodata", L"Instalação incompleta: falta a pasta {0}"},
    {"dev.issue.manifest", L"Manifesto com erro: {0}"},
    {"dev.dlg.project_title", L"Escolha a pasta do projeto"},
    {"dev.dlg.resources_title", L"Escolha a pasta dos recursos"},
    {"dev.dlg.inspect_title", L"Escolha a pasta a inspecionar"},
    // Said instead of "dev.msg.failed" and "err.footer" when the installation moved the
    // previous version aside and could not put it back: the usual promise would be false.
    {"dev.msg.failed_moved", L"{0}\n\n{1}\n\nA versão instalada anterior foi movida para {3} e não "
                             L"pôde ser colocada de volta.\nLog completo: {2}"},
    {"err.footer_moved",
     L"\n\nA instalação anterior foi movida para {1} e não pôde ser colocada de volta. Se ela não "
     L"voltar sozinha na próxima recompilação nesta pasta, renomeie-a de volta para o nome da "
     L"pasta de instalação.\n\nDetalhes para diagnóstico: {0}"},
    // Open folder and Play when the shell cannot open the path (the installation was
    // moved or deleted): the path and the system's reason.
    {"msg.open_failed", L"Não foi possível abrir:\n{0}\n\nMotivo: {1}"},
};

} // namespace

// The language's tag, its name as shown in the language choice, and the table. std::size counts
// the entries at compile time, so adding or removing an entry updates the count with no other
// change.
const Language kPortugueseBrazil = {"pt-BR", L"Português (Brasil)", kTexts, std::size(kTexts)};

} // namespace vk::ui
