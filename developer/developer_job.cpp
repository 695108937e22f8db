/*
 * Runs on the worker thread: workerThreadBody gives the build callbacks that turn progress reports
 * into ProgressMessage payloads posted to the window, feed log lines into the shared LogFeed and
 * pass on the window's cancel flag, then lets run_job run the build and post its result.
 */
#include "developer/developer_job.h"

#include "foundation/text.h"

#include <memory>

namespace vk::developer {

using vk::builder::Callbacks;
using vk::builder::Request;
using vk::builder::Step;

namespace {

void feedLogLine(vk::ui::Poster& poster, LogFeed& log, const std::string& line) {
    // A notice is posted only when add asks for one; a refused post is reported back to the feed.
    if (log.add(line) && !poster.post(kLogTextMessage, nullptr)) {
        log.noticeRefused();
    }
}

void postProgressMessage(vk::ui::Poster& poster, Step step, double fraction,
                         const std::string& text) {
    auto message = std::make_unique<ProgressMessage>();
    message->step = static_cast<std::int32_t>(step);
    message->fraction = fraction;
    message->text = from_utf8(text);
    vk::ui::post_owned(poster, kProgressMessage, std::move(message));
}

} // namespace

bool workerThreadBody(const Request& request, vk::ui::Poster& poster, LogFeed& log,
                      const std::atomic<bool>* cancel, const BuildFunction& build) {
    Callbacks callbacks;
    callbacks.progress = [&poster](Step step, double fraction, const std::string& text) {
        postProgressMessage(poster, step, fraction, text);
    };
    callbacks.log = [&poster, &log](const std::string& line) { feedLogLine(poster, log, line); };
    callbacks.cancel = cancel;
    return vk::ui::run_job(request, callbacks, build, poster, kJobFinishedMessage);
}

} // namespace vk::developer
