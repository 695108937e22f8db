// The UI driver's session: one program under test, started and driven from outside as
// a user would, each scenario step one call of `run`. A failed step throws StepFailed
// with what was seen and what was expected; the session ends the program if it is still
// running when the session goes away, so a failed scenario leaves nothing behind.
#pragma once

#include "tests/ui/scenario.h"

#include <memory>
#include <stdexcept>
#include <string>

namespace vk::uitest {

class StepFailed : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

struct SessionOptions {
    std::string shotsDir; // where relative screenshot names go (UTF-8)
};

class Session {
  public:
    explicit Session(SessionOptions options);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    void run(const Step& step);
    // After a failure: pictures of the main window and of a message box that is up;
    // their paths, or empty when there was nothing to photograph.
    std::string failureScreenshot(const std::string& name);
    // Whether the program is still running; the driver calls a scenario that leaves it
    // running a failure, since the next test would meet its window.
    bool programRunning() const;

  private:
    struct State;
    std::unique_ptr<State> s_;
};

// Turns a path of the system Wine runs on into the Windows path Wine maps it to
// ("/work/x" -> "Z:\work\x"); on Windows itself the path is returned as it is.
std::string host_path_to_windows(const std::string& path);

} // namespace vk::uitest
