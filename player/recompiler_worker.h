// The player's build worker: one call of the build job on a thread of its own, with
// its news posted to the window. A progress report is a heap RecompileProgress with
// kProgressMessage, the end of the build a heap Result with kFinishedMessage; the
// window thread owns and frees every payload it receives. A refused progress post
// frees its payload and is dropped; the result always comes (vk::ui::run_job).
#pragma once

#include "builder/records.h"
#include "gui/job_worker.h"
#include "gui/poster.h"

#include <atomic>

namespace vk::player {

constexpr unsigned kProgressMessage = 0x8000 + 1; // WM_APP + 1
constexpr unsigned kFinishedMessage = 0x8000 + 2; // WM_APP + 2

using vk::ui::BuildFunction;

// The progress callback of the job; the job's text is not shown by this program.
void postRecompileProgress(vk::ui::Poster& poster, vk::builder::Step step, double fraction,
                           const std::string& text);

// Runs `build` on the request with the cancel flag and posts progress and the result.
void buildThreadBody(const vk::builder::Request& request, vk::ui::Poster& poster,
                     const std::atomic<bool>* cancel, const BuildFunction& build);

} // namespace vk::player
