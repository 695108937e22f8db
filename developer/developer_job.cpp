#include "developer/developer_job.h"

#include "foundation/text.h"

#include <memory>

namespace vk::developer {

using vk::builder::Callbacks;
using vk::builder::Request;
using vk::builder::Step;

namespace {

void postLogLine(vk::ui::Poster& poster, const std::string& line) {
    vk::ui::post_owned(poster, kLogLineMessage, std::make_unique<std::wstring>(from_utf8(line)));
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

bool workerThreadBody(const Request& request, vk::ui::Poster& poster,
                      const std::atomic<bool>* cancel, const BuildFunction& build) {
    Callbacks callbacks;
    callbacks.progress = [&poster](Step step, double fraction, const std::string& text) {
        postProgressMessage(poster, step, fraction, text);
    };
    callbacks.log = [&poster](const std::string& line) { postLogLine(poster, line); };
    callbacks.cancel = cancel;
    return vk::ui::run_job(request, callbacks, build, poster, kJobFinishedMessage);
}

} // namespace vk::developer
