// The build job: one call of `build` runs the steps from the input checks to the
// installed, tested game (or to an exported project) and returns a `Result`; it never
// throws.
//
// Folders of one output folder <out>:
//   <out>/<name>                    the installation
//   <out>/<name>.new-<16 hex>       staging folders, marked by .vk-stage while unfinished;
//                                   only while a job runs (a killed job's are removed by
//                                   the next one: marked ones at its start, unmarked ones
//                                   when its installation begins)
//   <out>/.vk-build                 the work folder: builder.log, .vk-lock while a job
//                                   runs, data/ (prepared game data), data.ok (the data
//                                   stamp), analysis/ (the recompiler's reports)
// and a compile cache folder named by a hash of <out>, holding .vk-out (the output
// folder it serves, one line), generated/, the CMake build folders and source copies.
#pragma once

#include "builder/records.h"

#include <filesystem>
#include <functional>
#include <string>

namespace vk::builder {

Result build(const Request& request, const Callbacks& callbacks);

// The compile cache folder for an absolute output folder: <base>/build/<fnv-1a hash>
// under the first usable base. Throws StepError of kind `ErrorKind::Other` when none is
// usable.
std::filesystem::path choose_cache_dir(const std::filesystem::path& out,
                                       const std::filesystem::path& work);
// The same with the owner check given: a base whose folders, from the candidate up to
// the base, are not all the player's own is passed over.
std::filesystem::path
choose_cache_dir(const std::filesystem::path& out, const std::filesystem::path& work,
                 const std::function<bool(const std::filesystem::path&)>& ownedByUser);

// Creates and deletes a probe file; throws StepError when the folder is not writable.
void ensure_writable(const std::filesystem::path& folder);

// The content data.ok must have for the data folder: the prefix, the SHA-256 of
// disc.manifest and the SHA-256 of arquivos.manifest, separated by blanks.
std::string data_ok_stamp(const std::string& prefix, const std::filesystem::path& dataDir);

// Holds a staging folder: removes it at the end unless it was handed over (its path
// emptied) or its marker .vk-stage is gone.
class StagingDir {
  public:
    StagingDir() = default;
    StagingDir(const StagingDir&) = delete;
    StagingDir& operator=(const StagingDir&) = delete;
    ~StagingDir();

    std::filesystem::path path;
};

} // namespace vk::builder
