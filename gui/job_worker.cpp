/*
 * Implements the worker helpers: run_job turns any exception out of the build into a failed Result
 * of kind Other and hands it to post_final, and start_worker turns a thread that will not start
 * into the same kind of result.
 */
#include "gui/job_worker.h"

#include <exception>
#include <memory>
#include <system_error>

namespace vk::ui {

using vk::builder::Result;

Result failed_job(const std::string& message) {
    Result result;
    result.errorKind = vk::builder::ErrorKind::Other;
    result.message = message;
    return result;
}

bool run_job(const vk::builder::Request& request, const vk::builder::Callbacks& callbacks,
             const BuildFunction& build, Poster& poster, unsigned finishedMessage) {
    std::unique_ptr<Result> result;
    try {
        // The result goes on the heap because post_final takes it as a unique_ptr payload for the
        // window.
        result = std::make_unique<Result>(build(request, callbacks));
    } catch (const std::exception& error) {
        result = std::make_unique<Result>(failed_job(error.what()));
    } catch (...) {
        result = std::make_unique<Result>(failed_job("erro inesperado na tarefa"));
    }
    return post_final(poster, finishedMessage, std::move(result));
}

std::optional<Result> start_worker(std::thread& worker, std::function<void()> body) {
    try {
        worker = std::thread(std::move(body));
    } catch (const std::system_error& error) {
        return failed_job(std::string("nao foi possivel iniciar a tarefa: ") + error.what());
    }
    return std::nullopt;
}

} // namespace vk::ui
