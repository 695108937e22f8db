/*
 * Buffers the job's log lines under one mutex shared by a worker thread and the window thread. add
 * appends a line, drops the oldest lines past the limit, and reports whether a notice must be
 * posted. take drains everything and resets the notice and the pacing clock, which
 * waitBeforeUpdate measures from.
 */
#include "developer/developer_log_feed.h"

#include "foundation/text.h"

namespace vk::developer {

namespace {

// 1000 / 20 = 50 ms between updates.
constexpr std::chrono::milliseconds kUpdateEvery{1000 / kLogUpdatesPerSecond};

} // namespace

// Example: length 900,000 with 200,000 incoming exceeds 1,000,000, so keep is 500,000 - 200,000 =
// 300,000 and 600,000 characters are trimmed.
std::size_t log_trim_count(std::size_t length, std::size_t incoming) {
    if (length + incoming <= kLogKeep) {
        return 0;
    }
    const std::size_t keep = incoming >= kLogKeep / 2 ? 0 : kLogKeep / 2 - incoming;
    return length > keep ? length - keep : 0;
}

bool LogFeed::add(const std::string& line) {
    std::wstring text = from_utf8(line) + L"\r\n";
    std::lock_guard lock(mutex_);
    chars_ += text.size();
    lines_.push_back(std::move(text));
    // The newest line always stays, however long it is.
    while (chars_ > keep_ && lines_.size() > 1) {
        chars_ -= lines_.front().size();
        lines_.pop_front();
    }
    // `noticed_` stays set until take or noticeRefused, so only the first line after a take asks
    // for a post.
    if (noticed_) {
        return false;
    }
    noticed_ = true;
    return true;
}

void LogFeed::noticeRefused() {
    std::lock_guard lock(mutex_);
    noticed_ = false;
}

LogFeed::Clock::duration LogFeed::waitBeforeUpdate(Clock::time_point now) const {
    std::lock_guard lock(mutex_);
    // Zero before the first take or once 50 ms have passed; 20 ms after a take, it returns 30 ms.
    if (!lastTake_ || now - *lastTake_ >= kUpdateEvery) {
        return Clock::duration::zero();
    }
    return kUpdateEvery - (now - *lastTake_);
}

std::wstring LogFeed::take(Clock::time_point now) {
    std::lock_guard lock(mutex_);
    std::wstring text;
    text.reserve(chars_);
    for (const auto& line : lines_) {
        text += line;
    }
    lines_.clear();
    chars_ = 0;
    noticed_ = false;
    lastTake_ = now;
    return text;
}

} // namespace vk::developer
