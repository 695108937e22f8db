// Every test program's bound on each of its cases. GoogleTest has no time-out of its
// own, and a program runs many cases in one CTest test: a case that hangs would
// otherwise show only as the whole program running into CTest's limit. A case still
// running after VKTEST_CASE_SECONDS (120 unless set) is reported as failed, by name,
// and the program ends at once (its other cases cannot go on beside a hung one).
// The variable's name has no "VK_" prefix: Wine does not hand Unix variables of that
// prefix to the Windows programs it starts, and the cross build's tests run there.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

namespace vk::test {
namespace {

int case_seconds() {
    const char* text = std::getenv("VKTEST_CASE_SECONDS");
    const int seconds = text ? std::atoi(text) : 0;
    return seconds > 0 ? seconds : 120;
}

class CaseWatchdog : public ::testing::EmptyTestEventListener {
  public:
    void OnTestProgramStart(const ::testing::UnitTest&) override {
        thread_ = std::thread([this] { watch(); });
    }
    void OnTestProgramEnd(const ::testing::UnitTest&) override {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            over_ = true;
        }
        wake_.notify_all();
        if (thread_.joinable()) {
            thread_.join();
        }
    }
    void OnTestStart(const ::testing::TestInfo& info) override {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            name_ = std::string(info.test_suite_name()) + "." + info.name();
            deadline_ = std::chrono::steady_clock::now() + std::chrono::seconds(seconds_);
            ++started_;
        }
        wake_.notify_all();
    }
    void OnTestEnd(const ::testing::TestInfo&) override {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            name_.clear();
        }
        wake_.notify_all();
    }

  private:
    void watch() {
        std::unique_lock<std::mutex> lock(mutex_);
        while (!over_) {
            if (name_.empty()) {
                wake_.wait(lock);
                continue;
            }
            const unsigned long long started = started_;
            if (wake_.wait_until(lock, deadline_,
                                 [&] { return over_ || started_ != started || name_.empty(); })) {
                continue;
            }
            if (!name_.empty()) {
                // The line GoogleTest prints for a failed case, so every reader of the
                // output (people, CTest, the Wine wrapper) takes it as one.
                std::printf("\n[  FAILED  ] %s (did not end within %d s; the test program "
                            "stops here)\n",
                            name_.c_str(), seconds_);
                std::fflush(stdout);
                std::fflush(stderr);
                std::_Exit(1);
            }
        }
    }

    const int seconds_ = case_seconds();
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::string name_;
    std::chrono::steady_clock::time_point deadline_;
    unsigned long long started_ = 0;
    bool over_ = false;
};

// GoogleTest deletes the listeners it is given.
const bool registered = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new CaseWatchdog);
    return true;
}();

} // namespace
} // namespace vk::test
