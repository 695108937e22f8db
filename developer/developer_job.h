// The developer program's worker thread, apart from the window: it runs one build job
// and hands the log, every progress report and the job's result to the window thread.
// Log lines go through the window's `LogFeed`, which a posted notice announces; progress
// reports and the result are heap payloads of posted window messages.
//
// Windows refuses a post when the window thread's queue is full. A refused progress
// report is freed and dropped (the next report moves the bar); a refused notice is
// posted again with the next line, and the window takes what is left when the result
// arrives. The result is posted until the window takes it or is gone, because the
// window stays busy until it arrives; a job that throws still ends with a failed result.
#pragma once

#include "builder/records.h"
#include "developer/developer_log_feed.h"
#include "gui/job_worker.h"
#include "gui/poster.h"

#include <atomic>
#include <cstdint>
#include <string>

namespace vk::developer {

// WM_APP + 1, + 2, + 3; wParam 0, the payload in lParam.
inline constexpr unsigned kLogTextMessage = 0x8001;     // none: text waits in the feed
inline constexpr unsigned kProgressMessage = 0x8002;    // ProgressMessage
inline constexpr unsigned kJobFinishedMessage = 0x8003; // vk::builder::Result

struct ProgressMessage {
    std::int32_t step = 0;
    double fraction = 0.0;
    std::wstring text;
};

using vk::ui::BuildFunction;

// The worker's whole work: runs `build` with callbacks that feed `log` and post to
// `poster`, then posts the result (vk::ui::run_job). Returns whether the result was
// delivered.
bool workerThreadBody(const vk::builder::Request& request, vk::ui::Poster& poster, LogFeed& log,
                      const std::atomic<bool>* cancel, const BuildFunction& build);

} // namespace vk::developer
