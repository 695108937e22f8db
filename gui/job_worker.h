// The worker thread of both windowed programs, apart from the window: one call of the
// build job with the program's callbacks, its result posted to the window as a heap
// payload, and the start of the thread itself.
//
// The window stays busy until the result arrives, so a result must come whatever
// happens: an exception out of the job (an exhausted allocation, a file-system error
// that escaped) becomes a failed result of kind "other" instead of ending the process
// through std::terminate, and a thread that cannot start gives the same failed result
// at once instead of an exception out of the window procedure.
#pragma once

#include "builder/records.h"
#include "gui/poster.h"

#include <functional>
#include <optional>
#include <thread>

namespace vk::ui {

using BuildFunction =
    std::function<vk::builder::Result(const vk::builder::Request&, const vk::builder::Callbacks&)>;

// Runs `build` with the callbacks, then posts the result with `finishedMessage` until
// the window takes it or is gone. Returns whether it was delivered.
bool run_job(const vk::builder::Request& request, const vk::builder::Callbacks& callbacks,
             const BuildFunction& build, Poster& poster, unsigned finishedMessage);

// The failed result of a job that ended by an exception or never started.
vk::builder::Result failed_job(const std::string& message);

// Starts `body` on `worker` (which must not be joinable). Nothing when the thread
// runs; otherwise the failed result the window handles as the job's end.
std::optional<vk::builder::Result> start_worker(std::thread& worker, std::function<void()> body);

} // namespace vk::ui
