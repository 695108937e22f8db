#include "gui/close_guard.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vk::ui {
namespace {

// A window with a job: the question's own message loop may end the job while the
// question is up (`jobEndsDuringQuestion`), as it handles the end-of-job message.
// Records what the window did, in order.
struct FakeWindow {
    bool running = true;
    bool answerYes = true;
    bool jobEndsDuringQuestion = false;
    std::vector<std::string> done;
    CloseGuard guard;

    void endJob() {
        running = false;
        done.push_back("job ended");
        guard.showOrKeep([this] { done.push_back("result box"); });
    }

    CloseGuard::Actions actions() {
        return {[this] { return running; },
                [this] {
                    done.push_back("asked");
                    EXPECT_TRUE(guard.asking());
                    if (jobEndsDuringQuestion) {
                        endJob();
                    }
                    return answerYes;
                },
                [this] { done.push_back("cancel, close at the end"); },
                [this] { done.push_back("destroyed"); }};
    }
};

TEST(CloseGuardTest, ClosingFollowsTheJobAndTheAnswer) {
    struct Case {
        const char* name;
        bool running;
        bool autoMode;
        bool yes;
        bool jobEndsDuringQuestion;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"idle", false, false, true, false, {"destroyed"}},
        {"idle under --auto", false, true, true, false, {"destroyed"}},
        {"running under --auto: no question",
         true,
         true,
         true,
         false,
         {"cancel, close at the end"}},
        {"running, Yes", true, false, true, false, {"asked", "cancel, close at the end"}},
        {"running, No", true, false, false, false, {"asked"}},
        // The race: the job ends while the question is up. Its box waits; Yes closes at
        // once (no job to cancel, the job's outcome stays), No shows the box it kept.
        {"job ends during the question, Yes",
         true,
         false,
         true,
         true,
         {"asked", "job ended", "destroyed"}},
        {"job ends during the question, No",
         true,
         false,
         false,
         true,
         {"asked", "job ended", "result box"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeWindow window;
        window.running = c.running;
        window.answerYes = c.yes;
        window.jobEndsDuringQuestion = c.jobEndsDuringQuestion;
        window.guard.onClose(c.autoMode, window.actions());
        EXPECT_EQ(window.done, c.expected);
        EXPECT_FALSE(window.guard.asking());
    }
}

TEST(CloseGuardTest, AJobEndingWithoutAQuestionShowsItsBoxAtOnce) {
    FakeWindow window;
    window.endJob();
    EXPECT_EQ(window.done, (std::vector<std::string>{"job ended", "result box"}));
}

// After a No the next job's end is not affected: its box shows at once.
TEST(CloseGuardTest, TheNextJobAfterANoShowsItsBox) {
    FakeWindow window;
    window.answerYes = false;
    window.jobEndsDuringQuestion = true;
    window.guard.onClose(false, window.actions());
    window.done.clear();
    window.running = true;
    window.endJob();
    EXPECT_EQ(window.done, (std::vector<std::string>{"job ended", "result box"}));
}

} // namespace
} // namespace vk::ui
