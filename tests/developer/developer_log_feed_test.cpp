#include "developer/developer_log_feed.h"

#include "developer/developer_job.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace vk::developer {
namespace {

using namespace std::chrono_literals;
using vk::builder::Callbacks;
using vk::builder::Request;
using vk::builder::Result;

TEST(LogFeed, TrimsTheViewOnlyWhenTheNewTextWouldNotFit) {
    struct Case {
        std::size_t length, incoming, trim;
    };
    const Case cases[] = {
        {0, 0, 0},
        {999999, 1, 0},
        {400000, 600000, 0},
        // Over the mark: half of what the view keeps remains, the new text included.
        {1000000, 1, 500001},
        {1200000, 10, 700010},
        {600000, 499999, 599999},
        // New text that fills half the view by itself replaces all of it.
        {400000, 600001, 400000},
        {10, 2000000, 10},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(log_trim_count(c.length, c.incoming), c.trim) << c.length << " + " << c.incoming;
    }
}

TEST(LogFeed, OneNoticeUntilTheWindowTakesTheText) {
    LogFeed feed;
    EXPECT_TRUE(feed.add("a"));
    EXPECT_FALSE(feed.add("b \xC3\xA9"));
    EXPECT_EQ(feed.take({}), L"a\r\nb \u00E9\r\n");
    EXPECT_EQ(feed.take({}), L"");
    EXPECT_TRUE(feed.add("c"));
    // A refused post: the next line posts again.
    feed.noticeRefused();
    EXPECT_TRUE(feed.add("d"));
    EXPECT_EQ(feed.take({}), L"c\r\nd\r\n");
}

TEST(LogFeed, KeepsThePace) {
    LogFeed feed;
    const LogFeed::Clock::time_point start{10s};
    EXPECT_EQ(feed.waitBeforeUpdate(start), 0ms);
    feed.take(start);
    EXPECT_EQ(feed.waitBeforeUpdate(start), 1000ms / kLogUpdatesPerSecond);
    EXPECT_EQ(feed.waitBeforeUpdate(start + 20ms), 1000ms / kLogUpdatesPerSecond - 20ms);
    EXPECT_EQ(feed.waitBeforeUpdate(start + 1000ms / kLogUpdatesPerSecond), 0ms);
    EXPECT_EQ(feed.waitBeforeUpdate(start + 5s), 0ms);
}

// Text the window has not taken keeps the newest whole lines within the bound, and the
// newest line however long.
TEST(LogFeed, HoldsNoMoreThanItKeeps) {
    LogFeed feed(20);
    for (int i = 0; i < 100; ++i) {
        feed.add("linha " + std::to_string(i));
    }
    EXPECT_EQ(feed.take({}), L"linha 98\r\nlinha 99\r\n");
    feed.add("curta");
    feed.add(std::string(50, 'x'));
    EXPECT_EQ(feed.take({}), std::wstring(50, L'x') + L"\r\n");
}

// The window as the program runs it: every notice takes the feed's text and appends it
// to the view, trimmed as the edit control is.
class WindowQueue : public vk::ui::Poster {
  public:
    bool post(unsigned message, void* payload) override {
        if (message == kLogTextMessage) {
            ++notices;
            waiting = true;
        } else if (message == kJobFinishedMessage) {
            std::unique_ptr<Result> result(static_cast<Result*>(payload));
            finished = true;
            update();
        } else {
            ADD_FAILURE() << "unexpected message " << message;
        }
        return true;
    }
    bool targetAlive() override { return true; }

    // The window thread's turn: the notices queued so far.
    void run() {
        if (waiting) {
            waiting = false;
            update();
        }
    }

    void update() {
        const std::wstring text = feed.take({});
        view.erase(0, log_trim_count(view.size(), text.size()));
        view += text;
    }

    LogFeed feed;
    std::wstring view;
    int notices = 0;
    bool waiting = false;
    bool finished = false;
};

// A flood of lines from the job reaches the view whole up to its trim, in order, with
// far fewer notices than lines; the window gets its turn every thousand lines.
TEST(LogFeed, AFloodReachesTheViewInFewPosts) {
    for (const int lines : {5000, 100000}) {
        WindowQueue window;
        std::atomic<bool> cancel{false};
        std::wstring expected;
        const auto job = [&](const Request&, const Callbacks& callbacks) {
            for (int i = 0; i < lines; ++i) {
                const std::string line = "[" + std::to_string(i) + "] aviso: linha longa";
                callbacks.log(line);
                expected += std::wstring(line.begin(), line.end()) + L"\r\n";
                if (i % 1000 == 999) {
                    window.run();
                }
            }
            return Result{};
        };
        EXPECT_TRUE(workerThreadBody({}, window, window.feed, &cancel, job));
        ASSERT_TRUE(window.finished);
        EXPECT_LE(window.notices, lines / 1000 + 1) << lines;
        if (expected.size() <= kLogKeep) {
            EXPECT_EQ(window.view, expected) << lines;
            continue;
        }
        // The view holds the newest text: at least half of what it keeps, at most all.
        EXPECT_GE(window.view.size(), kLogKeep / 2) << lines;
        EXPECT_LE(window.view.size(), kLogKeep) << lines;
        EXPECT_EQ(window.view, expected.substr(expected.size() - window.view.size())) << lines;
    }
}

} // namespace
} // namespace vk::developer
