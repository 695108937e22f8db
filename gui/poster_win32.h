// The Poster of the windowed programs: PostMessageW to a window, wParam 0 and the
// payload pointer in lParam.
#pragma once

#include "gui/poster.h"

#include <windows.h>

namespace vk::ui {

class WindowPoster : public Poster {
  public:
    explicit WindowPoster(HWND window) : window_(window) {}
    bool post(unsigned message, void* payload) override;
    bool targetAlive() override;

  private:
    HWND window_;
};

} // namespace vk::ui
