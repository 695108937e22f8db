/*
 * Tests the two helpers that hand a heap payload to a Poster. post_owned tries once and frees the
 * payload if the post is refused. post_final retries after each refusal and asks targetAlive only
 * after a refusal, giving up and freeing the payload once the target is gone. RefusingPoster
 * refuses a set number of posts and reports its target gone after a set number of alive checks.
 * Payload counts its destructions, so each test checks that ownership ends in exactly one delete,
 * by the helper or by the poster's destructor.
 */
#include "gui/poster.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <vector>

namespace vk::ui {
namespace {

// Counts how many payloads were destroyed, so a leak or a double free shows.
struct Payload {
    explicit Payload(int* destroyed) : destroyed(destroyed) {}
    ~Payload() { ++*destroyed; }
    int* destroyed;
};

// Refuses the first `refusals` posts, as a full message queue does; keeps what it took.
class RefusingPoster : public Poster {
  public:
    RefusingPoster(int refusals, int aliveChecks)
        : refusals_(refusals), aliveChecks_(aliveChecks) {}
    // Posts it took belong to it, so it deletes them here; refused payloads stay with the caller.
    ~RefusingPoster() override {
        for (void* p : taken) {
            delete static_cast<Payload*>(p);
        }
    }
    bool post(unsigned message, void* payload) override {
        // Counted before the refusal check, so taken and refused posts both show in the retry
        // count.
        ++attempts;
        if (refusals_ > 0) {
            --refusals_;
            return false;
        }
        messages.push_back(message);
        taken.push_back(payload);
        return true;
    }
    // Alive for the first `aliveChecks` questions, gone afterwards (-1: always alive).
    bool targetAlive() override {
        ++aliveQuestions;
        // The question is counted first, so with aliveChecks 3 the first three answers are alive
        // and the fourth is gone.
        return aliveChecks_ < 0 || aliveQuestions <= aliveChecks_;
    }

    int attempts = 0;
    int aliveQuestions = 0;
    std::vector<unsigned> messages;
    std::vector<void*> taken;

  private:
    int refusals_;
    int aliveChecks_;
};

TEST(PosterTest, PostOwnedHandsOverOrFreesThePayload) {
    struct Case {
        int refusals;
        bool delivered;
    };
    for (const Case c : {Case{0, true}, Case{1, false}}) {
        int destroyed = 0;
        {
            RefusingPoster poster(c.refusals, -1);
            const bool ok = post_owned(poster, 0x8001, std::make_unique<Payload>(&destroyed));
            EXPECT_EQ(ok, c.delivered);
            EXPECT_EQ(poster.attempts, 1) << "one attempt only";
            EXPECT_EQ(poster.taken.size(), c.delivered ? 1u : 0u);
            EXPECT_EQ(destroyed, c.delivered ? 0 : 1) << "a refused payload is freed at once";
        }
        // Once the poster's destructor has run, the delivered payload is freed too, so both rows
        // end at one.
        EXPECT_EQ(destroyed, 1) << "freed exactly once";
    }
}

TEST(PosterTest, PostFinalRetriesUntilTheResultIsTaken) {
    int destroyed = 0;
    {
        RefusingPoster poster(5, -1);
        auto payload = std::make_unique<Payload>(&destroyed);
        Payload* const sent = payload.get();
        EXPECT_TRUE(post_final(poster, 0x8003, std::move(payload)));
        // Five refusals and then one success make six attempts.
        EXPECT_EQ(poster.attempts, 6);
        ASSERT_EQ(poster.taken.size(), 1u);
        // The same pointer arrives, so the payload object itself was handed over rather than a new
        // one.
        EXPECT_EQ(poster.taken[0], sent);
        EXPECT_EQ(poster.messages, std::vector<unsigned>{0x8003});
        EXPECT_EQ(destroyed, 0);
    }
    EXPECT_EQ(destroyed, 1);
}

TEST(PosterTest, PostFinalGivesUpAndFreesWhenTheWindowIsGone) {
    struct Case {
        int aliveChecks; // the window disappears after this many questions
        int attempts;
    };
    // With 0 checks, the first refusal meets a gone answer: one attempt. With 3, three refusals
    // each get an alive answer and the fourth refusal a gone one: four attempts.
    for (const Case c : {Case{0, 1}, Case{3, 4}}) {
        int destroyed = 0;
        RefusingPoster poster(1000, c.aliveChecks);
        EXPECT_FALSE(post_final(poster, 0x8003, std::make_unique<Payload>(&destroyed)));
        EXPECT_EQ(poster.attempts, c.attempts);
        EXPECT_TRUE(poster.taken.empty());
        EXPECT_EQ(destroyed, 1);
    }
}

TEST(PosterTest, PostFinalDoesNotAskForTheWindowWhenThePostIsTaken) {
    int destroyed = 0;
    // With aliveChecks 0, any question would report the window gone, so a success here also shows
    // that no question was asked.
    RefusingPoster poster(0, 0);
    EXPECT_TRUE(post_final(poster, 0x8003, std::make_unique<Payload>(&destroyed)));
    EXPECT_EQ(poster.aliveQuestions, 0);
    EXPECT_EQ(poster.taken.size(), 1u);
}

} // namespace
} // namespace vk::ui
