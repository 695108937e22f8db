/*
 * Tests that run_job gives a job the request and callbacks it was handed and posts one Result to
 * the Poster, whether the job returns or throws. It also tests that start_worker runs its body and
 * that failed_job builds a failed result. TakingPoster stands in for the window: it accepts every
 * post, takes ownership of the heap Result carried as the payload and keeps a copy, so each test
 * reads poster.results after run_job returns.
 */
#include "gui/job_worker.h"

#include <gtest/gtest.h>

#include <memory>
#include <new>
#include <stdexcept>
#include <vector>

namespace vk::ui {
namespace {

using vk::builder::Callbacks;
using vk::builder::Request;
using vk::builder::Result;

// Any message value would do; post checks that run_job forwards the one it was given.
constexpr unsigned kFinished = 0x8003;

// Takes every post, as a window does, and keeps the results it took.
class TakingPoster : public Poster {
  public:
    bool post(unsigned message, void* payload) override {
        EXPECT_EQ(message, kFinished);
        // The payload is a heap Result that changes owner with an accepted post; the unique_ptr
        // frees it once the copy is stored.
        results.push_back(*std::unique_ptr<Result>(static_cast<Result*>(payload)));
        return true;
    }
    bool targetAlive() override { return true; }
    std::vector<Result> results;
};

TEST(JobWorkerTest, TheJobsOwnResultIsPostedWithTheCallbacksItWasGiven) {
    TakingPoster poster;
    std::atomic<bool> cancel{false};
    Callbacks callbacks;
    callbacks.cancel = &cancel;
    Request request;
    request.out = "saida";
    const bool delivered = run_job(
        request, callbacks,
        [&](const Request& r, const Callbacks& c) {
            Result result;
            // ok records whether the job sees a pointer to the caller's own cancel flag, so a
            // passing check shows the callbacks reached the job intact.
            result.ok = c.cancel == &cancel;
            result.installDir = r.out / "Varnok";
            return result;
        },
        poster, kFinished);
    EXPECT_TRUE(delivered);
    ASSERT_EQ(poster.results.size(), 1u);
    EXPECT_TRUE(poster.results[0].ok);
    EXPECT_EQ(poster.results[0].installDir, std::filesystem::path("saida") / "Varnok");
}

// Whatever a job throws, the window still gets one failed result of kind "other"
// instead of waiting for ever or the process ending through std::terminate.
TEST(JobWorkerTest, AJobThatThrowsEndsWithAFailedResult) {
    struct Case {
        const char* name;
        BuildFunction build;
        std::string message;
    };
    const Case cases[] = {
        {"allocation", [](const Request&, const Callbacks&) -> Result { throw std::bad_alloc(); },
         std::bad_alloc().what()},
        {"file system",
         [](const Request&, const Callbacks&) -> Result {
             throw std::filesystem::filesystem_error("copy_file", "a", "b",
                                                     std::make_error_code(std::errc::io_error));
         },
         std::filesystem::filesystem_error("copy_file", "a", "b",
                                           std::make_error_code(std::errc::io_error))
             .what()},
        {"not an exception class", [](const Request&, const Callbacks&) -> Result { throw 7; },
         "erro inesperado na tarefa"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TakingPoster poster;
        // True because the poster accepted the post, even though the job itself failed.
        EXPECT_TRUE(run_job(Request{}, Callbacks{}, c.build, poster, kFinished));
        ASSERT_EQ(poster.results.size(), 1u);
        const Result& r = poster.results[0];
        EXPECT_FALSE(r.ok);
        EXPECT_FALSE(r.cancelled);
        EXPECT_EQ(r.errorKind, vk::builder::ErrorKind::Other);
        EXPECT_EQ(r.message, c.message);
    }
}

TEST(JobWorkerTest, AStartedWorkerRunsItsBody) {
    std::thread worker;
    std::atomic<bool> ran{false};
    // No value means the thread started; it must still be joined, since destroying a joinable
    // std::thread calls std::terminate.
    EXPECT_FALSE(start_worker(worker, [&ran] { ran = true; }).has_value());
    ASSERT_TRUE(worker.joinable());
    worker.join();
    EXPECT_TRUE(ran);
}

TEST(JobWorkerTest, AFailedJobNamesItsReasonAsKindOther) {
    const Result r = failed_job("nao foi possivel iniciar a tarefa: x");
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.errorKind, vk::builder::ErrorKind::Other);
    EXPECT_EQ(r.message, "nao foi possivel iniciar a tarefa: x");
}

} // namespace
} // namespace vk::ui
