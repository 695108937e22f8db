#include "developer/developer_job.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace vk::developer {
namespace {

using vk::builder::Callbacks;
using vk::builder::Request;
using vk::builder::Result;
using vk::builder::Step;

// A window thread's queue that refuses posts as Windows does when it is full: the first
// `refuseFirst` posts are refused, and while `refuseAll` is set every post is. Taken
// payloads are owned (and freed) here, like the window procedure does.
class QueuePoster : public vk::ui::Poster {
  public:
    bool post(unsigned message, void* payload) override {
        ++attempts;
        if (refuseAll || refused < refuseFirst) {
            ++refused;
            if (refused == giveUpAfter) {
                alive = false;
            }
            return false;
        }
        switch (message) {
        case kLogTextMessage:
            EXPECT_EQ(payload, nullptr);
            break;
        case kProgressMessage:
            progress.push_back(std::move(
                *std::unique_ptr<ProgressMessage>(static_cast<ProgressMessage*>(payload))));
            break;
        case kJobFinishedMessage:
            results.push_back(*std::unique_ptr<Result>(static_cast<Result*>(payload)));
            break;
        default:
            ADD_FAILURE() << "unexpected message " << message;
        }
        order.push_back(message);
        return true;
    }
    bool targetAlive() override { return alive; }

    int refuseFirst = 0;
    bool refuseAll = false;
    int giveUpAfter = -1; // the window goes away after this many refusals
    bool alive = true;
    int attempts = 0;
    int refused = 0;
    std::vector<ProgressMessage> progress;
    std::vector<Result> results;
    std::vector<unsigned> order;
};

// A job that logs two lines around one progress report and succeeds.
Result chatty_job(const Request& request, const Callbacks& callbacks) {
    callbacks.log("linha 1 \xC3\xA9");
    callbacks.progress(Step::Compile, 0.5, "f1.cpp");
    callbacks.log("linha 2");
    Result result;
    result.ok = callbacks.cancel && !callbacks.cancel->load();
    result.installDir = request.out;
    return result;
}

TEST(DeveloperJob, EverythingArrivesInOrderWithTheResultLast) {
    QueuePoster poster;
    LogFeed log;
    std::atomic<bool> cancel{false};
    Request request;
    request.out = "inst";
    EXPECT_TRUE(workerThreadBody(request, poster, log, &cancel, chatty_job));
    // One notice: the window has not taken the first line when the second comes.
    EXPECT_EQ(poster.order,
              (std::vector<unsigned>{kLogTextMessage, kProgressMessage, kJobFinishedMessage}));
    EXPECT_EQ(log.take({}), L"linha 1 \u00E9\r\nlinha 2\r\n");
    ASSERT_EQ(poster.progress.size(), 1u);
    EXPECT_EQ(poster.progress[0].step, 5);
    EXPECT_EQ(poster.progress[0].fraction, 0.5);
    EXPECT_EQ(poster.progress[0].text, L"f1.cpp");
    ASSERT_EQ(poster.results.size(), 1u);
    EXPECT_TRUE(poster.results[0].ok);
    EXPECT_EQ(poster.results[0].installDir, "inst");
}

TEST(DeveloperJob, TheJobSeesTheCancelFlag) {
    QueuePoster poster;
    LogFeed log;
    std::atomic<bool> cancel{true};
    EXPECT_TRUE(workerThreadBody({}, poster, log, &cancel, chatty_job));
    ASSERT_EQ(poster.results.size(), 1u);
    EXPECT_FALSE(poster.results[0].ok);
}

// A full queue refuses the notice and the progress post: the progress payload is freed
// (the sanitizer build reports a leak otherwise), the lines wait in the feed for the
// window, and the result is retried until taken.
TEST(DeveloperJob, RefusedPostsAreFreedAndTheResultStillArrives) {
    QueuePoster poster;
    LogFeed log;
    poster.refuseFirst = 6;
    std::atomic<bool> cancel{false};
    EXPECT_TRUE(workerThreadBody({}, poster, log, &cancel, chatty_job));
    EXPECT_TRUE(poster.progress.empty());
    ASSERT_EQ(poster.results.size(), 1u);
    EXPECT_TRUE(poster.results[0].ok);
    EXPECT_EQ(poster.attempts, 7);
    EXPECT_EQ(poster.order, std::vector<unsigned>{kJobFinishedMessage});
    EXPECT_EQ(log.take({}), L"linha 1 \u00E9\r\nlinha 2\r\n");
}

// A refused notice is posted again with the next line.
TEST(DeveloperJob, ARefusedNoticeComesAgainWithTheNextLine) {
    QueuePoster poster;
    LogFeed log;
    poster.refuseFirst = 1;
    std::atomic<bool> cancel{false};
    EXPECT_TRUE(workerThreadBody({}, poster, log, &cancel, chatty_job));
    EXPECT_EQ(poster.order,
              (std::vector<unsigned>{kProgressMessage, kLogTextMessage, kJobFinishedMessage}));
    EXPECT_EQ(log.take({}), L"linha 1 \u00E9\r\nlinha 2\r\n");
}

TEST(DeveloperJob, ResultForAWindowThatIsGoneIsFreed) {
    QueuePoster poster;
    LogFeed log;
    poster.refuseAll = true;
    poster.giveUpAfter = 5;
    std::atomic<bool> cancel{false};
    EXPECT_FALSE(workerThreadBody({}, poster, log, &cancel, chatty_job));
    EXPECT_TRUE(poster.results.empty());
    EXPECT_EQ(poster.attempts, 5);
}

TEST(DeveloperJob, AJobThatThrowsStillEndsWithAFailedResult) {
    QueuePoster poster;
    LogFeed log;
    std::atomic<bool> cancel{false};
    EXPECT_TRUE(
        workerThreadBody({}, poster, log, &cancel, [](const Request&, const Callbacks&) -> Result {
            throw std::bad_alloc();
        }));
    ASSERT_EQ(poster.results.size(), 1u);
    EXPECT_FALSE(poster.results[0].ok);
    EXPECT_FALSE(poster.results[0].cancelled);
    EXPECT_EQ(poster.results[0].errorKind, vk::builder::ErrorKind::Other);
}

} // namespace
} // namespace vk::developer
