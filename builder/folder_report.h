// The folder inspector: what an installation folder or an exported project holds,
// read without the discs. One item per resource (films, audio, installation settings,
// function map, generated C++, mods, project files) with its state and origin, a list
// of problems, and nothing ever written or changed.
//
// The enumerations are stored as bytes and each value has a text key of the windowed
// programs' text tables (`item_kind_key` and its siblings); the inspector itself
// produces only the library's own texts (details and problem arguments, UTF-8).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vk::builder {

enum class ItemKind : std::uint8_t {
    Movie = 0,
    Audio = 1,
    Config = 2,
    Functions = 3,
    Generated = 4,
    Mod = 5,
    Project = 6,
};

enum class ItemState : std::uint8_t {
    Ok = 0,
    Missing = 1,
    Absent = 2,
    NotInstalled = 3,
    Pending = 4,
    Unverified = 5,
};

enum class ItemOrigin : std::uint8_t {
    Builder = 0,
    Mod = 1,
    Install = 2,
    None = 3,
};

enum class ProblemKind : std::uint8_t {
    NoInstall = 0,
    NoExe = 1,
    NoData = 2,
    Manifest = 3,
};

// "dev.kind.movie" and so on; an unknown value gives the key of the first value.
const char* item_kind_key(ItemKind kind);
const char* item_state_key(ItemState state);
const char* item_origin_key(ItemOrigin origin);
const char* problem_kind_key(ProblemKind kind);

struct InspectItem {
    ItemKind kind = ItemKind::Movie;
    std::string id;
    std::string name;
    ItemState state = ItemState::Ok;
    ItemOrigin origin = ItemOrigin::None;
    std::wstring file;
    std::wstring manifest;
    bool mod = false;
    std::string detail;
};

struct InspectProblem {
    ProblemKind kind = ProblemKind::NoInstall;
    std::string argument;
};

struct InspectReport {
    bool isProject = false;
    std::wstring root;
    std::vector<InspectItem> items;
    std::vector<InspectProblem> problems;

    // The films item for the video folder: always pending, since the catalogue is only
    // checked when the game is built.
    void addMoviesItem(const std::wstring& videoFolder);
};

// An exported project (it holds mapa_funcoes.tsv or generated/funcs.h) is inspected as
// one; anything else as an installation: `dir` itself when it holds the game
// executable, else `dir`/`name` when that is a folder, else `dir`.
InspectReport inspect_folder(const std::wstring& dir, const std::wstring& name);

InspectReport inspect_project(const std::wstring& dir);

} // namespace vk::builder
