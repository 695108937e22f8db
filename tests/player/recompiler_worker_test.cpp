/*
 * Checks buildThreadBody, the worker side of a recompile. It runs the job with progress and cancel
 * callbacks and sends each progress report and the final Result through a Poster. Each of these
 * goes as a heap payload that the receiver owns once a post succeeds. FakePoster plays the window,
 * numbering every post attempt from 0 so tests can refuse chosen ones. A refused progress report
 * is dropped, while a refused Result is posted again for as long as the target is alive.
 */
#include "player/recompiler_worker.h"

#include "player/recompiler_form.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace vk::player {
namespace {

using vk::builder::Callbacks;
using vk::builder::Request;
using vk::builder::Result;
using vk::builder::Step;

// Takes ownership of what it accepts, as the window does; refuses the posts whose
// numbers (from 0) are listed, and counts as gone after `aliveAttempts` refusals.
class FakePoster : public vk::ui::Poster {
  public:
    // A refused post leaves the payload with the caller, so buildThreadBody must free it. Only
    // accepted payloads are wrapped and freed here.
    bool post(unsigned message, void* payload) override {
        // Counts every attempt, refused or not, so the totals asserted below include retries.
        const int n = attempts++;
        for (int refused : refuse) {
            if (refused == n) {
                return false;
            }
        }
        if (refuseAll) {
            return false;
        }
        if (message == kProgressMessage) {
            // Copies the payload out and lets unique_ptr delete it, as the window does when it
            // takes ownership.
            progress.push_back(
                *std::unique_ptr<RecompileProgress>(static_cast<RecompileProgress*>(payload)));
        } else if (message == kFinishedMessage) {
            results.push_back(*std::unique_ptr<Result>(static_cast<Result*>(payload)));
        } else {
            ADD_FAILURE() << "unexpected message " << message;
        }
        return true;
    }
    // Consulted by the worker after a refused Result to decide whether to try again.
    bool targetAlive() override { return alive; }

    std::vector<int> refuse;
    bool refuseAll = false;
    bool alive = true;
    int attempts = 0;
    std::vector<RecompileProgress> progress;
    std::vector<Result> results;
};

// A job that reports three steps and ends with a recognisable result.
Result fakeJob(const Request& request, const Callbacks& callbacks) {
    // Three reports whose steps the tests check by number: Compile is 5 and Install is 9.
    callbacks.progress(Step::Validate, 0.0, "conferindo");
    callbacks.progress(Step::Compile, 0.5, "compilando");
    callbacks.progress(Step::Install, 0.95, "instalando");
    Result r;
    // ok folds three checks into one: a cancel flag was passed, it is not set, and no log callback
    // was given.
    r.ok = callbacks.cancel != nullptr && !callbacks.cancel->load() && !callbacks.log;
    r.installDir = request.out / "Varnok";
    return r;
}

TEST(RecompilerWorkerTest, PostsEveryReportAndTheResultInOrder) {
    FakePoster poster;
    std::atomic<bool> cancel{false};
    Request request;
    request.out = "saida";
    buildThreadBody(request, poster, &cancel, fakeJob);
    ASSERT_EQ(poster.progress.size(), 3u);
    EXPECT_EQ(poster.progress[1].step, 5);
    EXPECT_EQ(poster.progress[1].fraction, 0.5);
    EXPECT_EQ(poster.progress[2].step, 9);
    ASSERT_EQ(poster.results.size(), 1u);
    EXPECT_TRUE(poster.results[0].ok); // the cancel flag was handed over, no log callback
    EXPECT_EQ(poster.results[0].installDir, std::filesystem::path("saida") / "Varnok");
    // Three reports plus one Result, with no retry.
    EXPECT_EQ(poster.attempts, 4);
}

TEST(RecompilerWorkerTest, ARefusedProgressReportIsDroppedAndFreed) {
    FakePoster poster;
    // Attempts 0 and 2 are the Validate and Install reports. Neither is retried, so only Compile
    // arrives, and attempt 3 carries the Result.
    poster.refuse = {0, 2};
    std::atomic<bool> cancel{false};
    buildThreadBody(Request{}, poster, &cancel, fakeJob);
    ASSERT_EQ(poster.progress.size(), 1u);
    EXPECT_EQ(poster.progress[0].step, 5);
    ASSERT_EQ(poster.results.size(), 1u); // the leak checker sees the two refused payloads
}

TEST(RecompilerWorkerTest, TheResultIsPostedAgainUntilItIsTaken) {
    FakePoster poster;
    // Attempts 3 to 7 all refuse the Result. The sixth try, attempt 8, is accepted, giving 9
    // attempts.
    poster.refuse = {3, 4, 5, 6, 7};
    std::atomic<bool> cancel{false};
    buildThreadBody(Request{}, poster, &cancel, fakeJob);
    EXPECT_EQ(poster.progress.size(), 3u);
    ASSERT_EQ(poster.results.size(), 1u);
    EXPECT_EQ(poster.attempts, 9);
}

TEST(RecompilerWorkerTest, AGoneWindowEndsTheWorkerAndFreesTheResult) {
    FakePoster poster;
    // Every post is refused and targetAlive reports false.
    poster.refuseAll = true;
    poster.alive = false;
    std::atomic<bool> cancel{false};
    buildThreadBody(Request{}, poster, &cancel, fakeJob);
    EXPECT_TRUE(poster.results.empty());
    // Three refused reports and one Result attempt: with the target gone, the Result is not tried
    // again.
    EXPECT_EQ(poster.attempts, 4);
}

TEST(RecompilerWorkerTest, TheJobSeesTheCancelFlag) {
    FakePoster poster;
    // The flag is set before the job starts, so fakeJob returns ok false.
    std::atomic<bool> cancel{true};
    buildThreadBody(Request{}, poster, &cancel, fakeJob);
    ASSERT_EQ(poster.results.size(), 1u);
    EXPECT_FALSE(poster.results[0].ok);
}

} // namespace
} // namespace vk::player
