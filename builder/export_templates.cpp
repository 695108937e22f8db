// The texts are raw string literals: what stands between the delimiters is written to
// the project byte for byte.
#include "builder/export_templates.h"

namespace vk::builder::templates {

// Written as LEIA-ME-PROJETO.md. Unlike kPresets it holds no @VERSAO@ placeholder, so nothing in
// it changes between exports. The folders, the generated.anterior-<data> move, the mods/assets
// layout and the build\<preset>\app output path it describes have to stay in step with what the
// export writes and with the binaryDir of kPresets. Its mods/ row promises that the folder is
// never overwritten.
const char* const kProjectReadme = R"vk(# Varnok recompilado: projeto C++20 editável

Este projeto foi gerado pelo `Varnok-Developer` (ou por `vk-builder --somente-exportar`)
a partir da sua própria cópia do jogo (os dois discos).

> **Aviso legal.** A pasta `generated/` e os dados em `<recursos>\.vk-build\data` são
> derivados dos discos do jogo e servem só para uso local: não publique esta pasta, os
> dados nem o executável compilado a partir deles. O restante (runtime, camadas nativas,
> app, ferramentas) pertence ao projeto Varnok Recompiled, sob a licença MIT; o SDL3 está
> sob a licença zlib e o toml++ sob a licença MIT.

## O que é este código (e o que não é)

É uma recompilação estática do `1ST_READ.BIN` (código de máquina SH-4 do Dreamcast) para
C++20, instrução por instrução: o jogo roda nativamente no Windows, sem emulação de CPU.

Não é o código-fonte do jogo, nem um código legível como um código-fonte: as funções têm
o nome do seu endereço (`f_8C09E904`), trabalham sobre o contexto da CPU (`c->r[4]`, os
flags, a memória do Dreamcast), e as estruturas, os nomes e a divisão em módulos do jogo
não são reproduzidos. As formas seguras de mudar o jogo são substituir funções inteiras
por mods (pelo endereço) ou editar com cuidado o C++ gerado.

## Estrutura

| Pasta ou arquivo | Conteúdo |
|---|---|
| `generated/` | uma função C++ por função SH-4 e a tabela de despacho |
| `mapa_funcoes.tsv` | endereço SH-4 → função C++ → arquivo → como foi encontrada → tamanho |
| `runtime/` | o runtime que o código gerado chama (CPU, memória, jogo, mods) |
| `native/` | as camadas nativas (arquivos, tempo, controles, saves) |
| `transitional/` | as camadas de transição do runtime híbrido |
| `legacy/` | os provedores antigos, alternativa às camadas nativas |
| `app/` | o programa `Varnok` |
| `config/` | a configuração do recompilador, `varnok.toml` |
| `translator/` e `tools/` | o tradutor e as ferramentas do projeto |
| `mods/` | os seus mods; o Builder nunca sobrescreve esta pasta |
| `third_party/` | SDL3 e toml++, para compilar sem internet |
| `CMakePresets.json` | a mesma configuração do `compilar.cmd` |
| `vk-projeto.toml` | a versão e a pasta de recursos |

## Estado atual (o que é nativo)

Arquivos, tempo, controles e saves são nativos por padrão, com os provedores antigos
(`legacy/`) como alternativa. Vídeo, áudio e renderização ainda passam pelo runtime
híbrido (etapas VK12 a VK14). Os dois discos formam uma só instalação.

## Requisitos

- Windows 10 ou 11 x64.
- Visual Studio 2022 ou as Build Tools, com a carga de trabalho de desenvolvimento para
  desktop com C++ (o CMake e o Ninja vêm com ela). Nada é baixado da internet.
- O caminho deste projeto deve usar só caracteres da página de código do Windows (um
  limite do Ninja).
- O Builder compila numa pasta de cache de caminho curto,
  `%LOCALAPPDATA%\VarnokRecomp\build\<hash da pasta de saída>`, que também guarda uma cópia
  do C++ gerado e pode ser apagada.

## Como modificar

Mods em C++: `mods/<nome>.cpp` substitui uma função do jogo pelo endereço:

    #include "mods/mod_api.h"
    VK_MOD(meu_mod) { vk::mods::replace(0x8C09E904, minha_funcao); }

Dentro do mod, `vk::mods::call_original(endereco, c)` chama a função do jogo que foi
substituída.

Recursos: arquivos em `mods/assets/<caminho do disco>` substituem os arquivos do disco
(por exemplo `mods/assets/KPFDATA/VARNOK.KPF`).

Editar `generated/` funciona, mas uma nova exportação o move para
`generated.anterior-<data>`.

## Como compilar e testar

- Pelo `Varnok-Developer` (área Compilar projeto) ou com
  `vk-builder --de-projeto "<esta pasta>" --out "<recursos>"`: compila com os mods,
  verifica o executável e só então instala em `<recursos>\Varnok`, guardando a versão
  anterior em `Varnok.anterior`. Com a pasta de recursos do `vk-projeto.toml`, os CDIs
  não são necessários.
- Numa IDE com CMake (Abrir Pasta do Visual Studio, VS Code com CMake Tools, CLion), com o
  preset `release` ou `debug` e o alvo `Varnok`.
- Direto com `compilar.cmd [release|debug]`.

Compilado fora do Builder, o executável fica em `build\<preset>\app\Varnok.exe` e roda com
`Varnok.exe --data "<recursos>\Varnok\data"`. O preset `debug` precisa do run-time de
depuração do Visual Studio.
)vk";

// Written as compilar.cmd. The first argument picks the preset, and an empty one means release.
// vswhere finds the newest install that has the x64 C++ tools, and vcvars64 then sets up the
// environment that the presets' cl compiler and Ninja generator rely on. cd /d to %~dp0 lets cmake
// find CMakePresets.json beside the script from any working folder. Each failing step exits with
// code 1. %%i is the batch-file form of a for variable, and ^< keeps echo from taking < and > as
// redirection.
const char* const kBuildScript = R"vk(@echo off
rem Compila o jogo a partir deste projeto (com os mods), sem instalar, pelos presets do CMakePresets.json
rem (os mesmos da IDE). Requer o Visual Studio 2022 ou Build Tools (C++ x64). Para compilar, verificar e
rem instalar, prefira o Varnok-Developer.   compilar.cmd [release|debug]
setlocal
set "PRESET=%~1"
if "%PRESET%"=="" set "PRESET=release"
set "VSWHERE=%ProgramFiles(x86)%\Microsoft Visual Studio\Installer\vswhere.exe"
if not exist "%VSWHERE%" (echo Visual Studio Build Tools nao encontrado & exit /b 1)
for /f "usebackq delims=" %%i in (`"%VSWHERE%" -latest -products * -prerelease -requires Microsoft.VisualStudio.Component.VC.Tools.x86.x64 -property installationPath`) do set "VSROOT=%%i"
if not defined VSROOT (echo Compilador C++ x64 nao encontrado & exit /b 1)
call "%VSROOT%\VC\Auxiliary\Build\vcvars64.bat" >nul || exit /b 1
cd /d "%~dp0"
cmake --preset %PRESET% || exit /b 1
cmake --build --preset %PRESET% || exit /b 1
echo Pronto: build\%PRESET%\app\Varnok.exe (use --data ^<instalacao^>\data)
)vk";

// Written as CMakePresets.json once @VERSAO@ is replaced by the version label, which lands inside
// a JSON string. The hidden base preset holds everything shared; release and debug only add
// CMAKE_BUILD_TYPE, and binaryDir gives each its own build/<preset> folder. The
// FETCHCONTENT_SOURCE_DIR_* entries point FetchContent at the copied third_party folders, and
// FETCHCONTENT_FULLY_DISCONNECTED stops it from downloading, so a build needs no network. The
// condition limits the presets to Windows hosts.
const char* const kPresets = R"vk({
  "version": 6,
  "configurePresets": [
    {
      "name": "base",
      "hidden": true,
      "generator": "Ninja",
      "binaryDir": "${sourceDir}/build/${presetName}",
      "condition": { "type": "equals", "lhs": "${hostSystemName}", "rhs": "Windows" },
      "cacheVariables": {
        "CMAKE_C_COMPILER": "cl",
        "CMAKE_CXX_COMPILER": "cl",
        "BUILD_TESTS": "OFF",
        "VK_BUILD_TOOLS": "OFF",
        "VK_MODS": "ON",
        "VK_MODS_DIR": "${sourceDir}/mods",
        "VK_GENERATED_DIR": "${sourceDir}/generated",
        "FETCHCONTENT_SOURCE_DIR_SDL3": "${sourceDir}/third_party/SDL3",
        "FETCHCONTENT_SOURCE_DIR_TOMLPLUSPLUS": "${sourceDir}/third_party/tomlplusplus",
        "FETCHCONTENT_FULLY_DISCONNECTED": "ON",
        "VK_VERSION_OVERRIDE": "@VERSAO@"
      }
    },
    { "name": "release", "inherits": "base", "displayName": "Release (MSVC x64)", "cacheVariables": { "CMAKE_BUILD_TYPE": "Release" } },
    { "name": "debug", "inherits": "base", "displayName": "Debug (MSVC x64)", "cacheVariables": { "CMAKE_BUILD_TYPE": "Debug" } }
  ],
  "buildPresets": [
    { "name": "release", "configurePreset": "release", "targets": [ "Varnok" ] },
    { "name": "debug", "configurePreset": "debug", "targets": [ "Varnok" ] }
  ]
}
)vk";

// Written to mods/LEIA-ME-MODS.txt only when the export creates the mods folder, since the folder
// belongs to the user afterwards. It is ASCII without accents. The .cpp files it talks about are
// the top-level ones, which folder_report counts as mods.
const char* const kModsReadme = R"vk(Mods do Varnok recompilado
================================

Os arquivos *.cpp desta pasta sao compilados junto com o jogo quando o Builder
compila a partir do projeto (ou com compilar.cmd).

Cada mod usa VK_MOD(nome) { ... } e troca uma funcao do jogo com
vk::mods::replace(endereco, funcao). Veja LEIA-ME-PROJETO.md e os exemplos em
exemplos\ (estes nao sao compilados).

assets\<caminho do disco> guarda arquivos que substituem os do disco, de qualquer
tamanho.

Esta pasta e sua: o Builder nunca a sobrescreve.
)vk";

// Written to mods/exemplos/exemplo_contador.cpp. It sits one level below mods/, so it is not among
// the top-level *.cpp files that get compiled, and the inspector's mod count skips it as well.
// contar counts and prints each call, then passes the same context to call_original, so the
// replaced function still runs as before.
const char* const kExampleMod = R"vk(// Exemplo (nao compilado: copie para mods\ para usar).
// Conta quantas vezes o jogo chama a funcao 0x8C09E904 (a que monta o nome "Scene%s.4xm" e toca uma cena) e
// mantem o comportamento original.
#include "mods/mod_api.h"

#include <cstdio>

namespace {
unsigned g_chamadas = 0;

void contar(vk::Sh4Context* c) {
    std::fprintf(stderr, "[mod exemplo] cena %u\n", ++g_chamadas);
    vk::mods::call_original(0x8C09E904, c);
}
} // namespace

VK_MOD(exemplo_contador) { vk::mods::replace(0x8C09E904, contar); }
)vk";

// Written to mods/assets/LEIA-ME.txt. The inspector's asset count leaves out every file of this
// name anywhere in the assets tree, so this explanation is never counted as a replacement file.
const char* const kAssetsReadme =
    R"vk(Arquivos que substituem os do disco, no mesmo caminho (ex.: KPFDATA\VARNOK.KPF).
Qualquer tamanho. Um arquivo que nao corresponde a nenhum do disco e recusado.
)vk";

} // namespace vk::builder::templates
