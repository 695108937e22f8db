/*
 * Turns the builder's callbacks into window messages: each progress report is posted as an owned
 * RecompileProgress with kProgressMessage, and run_job takes the request, cancel flag and build
 * through to the final kFinishedMessage post.
 */
#include "player/recompiler_worker.h"

#include "player/recompiler_form.h"

#include <memory>

namespace vk::player {

void postRecompileProgress(vk::ui::Poster& poster, vk::builder::Step step, double fraction,
                           const std::string&) {
    // The step travels as a 32-bit integer; the job's text argument is discarded.
    vk::ui::post_owned(poster, kProgressMessage,
                       std::make_unique<RecompileProgress>(
                           RecompileProgress{static_cast<std::int32_t>(step), fraction}));
}

void buildThreadBody(const vk::builder::Request& request, vk::ui::Poster& poster,
                     const std::atomic<bool>* cancel, const BuildFunction& build) {
    vk::builder::Callbacks callbacks;
    callbacks.progress = [&poster](vk::builder::Step step, double fraction,
                                   const std::string& text) {
        postRecompileProgress(poster, step, fraction, text);
    };
    callbacks.cancel = cancel;
    vk::ui::run_job(request, callbacks, build, poster, kFinishedMessage);
}

} // namespace vk::player
