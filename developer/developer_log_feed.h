// How the job's log reaches the developer window's log view: in batches, not a posted
// message per line. A compile can print tens of thousands of lines in seconds; one post
// and one append each would fill the window thread's queue (Windows then refuses posts,
// and the lines were lost from the view) and keep the window too busy for Cancel.
//
// The worker adds each line to the feed and posts one notice when none is outstanding.
// The window, at most `kLogUpdatesPerSecond` times a second, takes every line that came
// since its last update and appends them to the view in one go. What the window has not
// taken yet is bounded by what the view keeps (`kLogKeep`): older lines go first.
#pragma once

#include <chrono>
#include <cstddef>
#include <deque>
#include <mutex>
#include <optional>
#include <string>

namespace vk::developer {

// The view keeps about a million characters (`log_trim_count`); the edit control's own
// limit sits well above what it ever holds.
inline constexpr std::size_t kLogKeep = 1000000;
inline constexpr unsigned kLogLimit = 4000000;
inline constexpr int kLogUpdatesPerSecond = 20;

// How many leading characters of a view holding `length` go before `incoming` more are
// appended: none while both fit in `kLogKeep`; else so many that half of `kLogKeep`
// remains with the new text (all of them when the new text alone fills that half).
std::size_t log_trim_count(std::size_t length, std::size_t incoming);

class LogFeed {
  public:
    using Clock = std::chrono::steady_clock;

    explicit LogFeed(std::size_t keepChars = kLogKeep) : keep_(keepChars) {}

    // The worker's side. `add` returns true when the caller must post the notice (none
    // is outstanding); when that post is refused, `noticeRefused` lets the next line
    // try again.
    bool add(const std::string& line);
    void noticeRefused();

    // The window's side. How long to wait before the next update keeps the pace; then
    // `take` returns every line since the last take, each ending in CR LF, and clears
    // the notice.
    Clock::duration waitBeforeUpdate(Clock::time_point now) const;
    std::wstring take(Clock::time_point now);

  private:
    const std::size_t keep_;
    mutable std::mutex mutex_;
    std::deque<std::wstring> lines_;
    std::size_t chars_ = 0;
    bool noticed_ = false;
    std::optional<Clock::time_point> lastTake_;
};

} // namespace vk::developer
