// Closing a main window while a job may run, the same in both programs.
//
// Closing during a job asks first ("cancel and exit?"). The question is a message box
// with a message loop of its own, which goes on handling the window's messages: the
// job may end while the question is up. Its end must then neither pop its result box
// over the question nor leave the window waiting for an end that already came. So,
// while the question is up, the end of a job keeps its box back; a Yes then closes
// the window at once when no job runs any more (the job's outcome stays the exit
// code), or cancels the job and lets its end close the window; a No shows the box
// kept back, if any.
//
// Window thread only.
#pragma once

#include <functional>

namespace vk::ui {

class CloseGuard {
  public:
    struct Actions {
        std::function<bool()> running;   // a job runs now
        std::function<bool()> ask;       // the question; true for Yes
        std::function<void()> cancelJob; // cancel and close when the job has ended
        std::function<void()> destroy;   // destroy the main window now
    };

    // WM_CLOSE. Under --auto nothing is asked: a running job is cancelled at once.
    void onClose(bool autoMode, const Actions& actions);

    // The end of a job: `showBox` runs now, or once the question is answered No.
    void showOrKeep(std::function<void()> showBox);

    bool asking() const { return asking_; }

  private:
    bool asking_ = false;
    std::function<void()> kept_;
};

} // namespace vk::ui
