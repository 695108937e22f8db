/*
 * Implements CloseGuard: onClose sets asking_ around the modal question, so a showOrKeep called at
 * a job's end during that question stores its box in kept_ instead of showing it.
 */
#include "gui/close_guard.h"

#include <utility>

namespace vk::ui {

void CloseGuard::onClose(bool autoMode, const Actions& actions) {
    if (!actions.running()) {
        actions.destroy();
        return;
    }
    if (autoMode) {
        actions.cancelJob();
        return;
    }
    if (asking_) {
        return; // a second close while the question is up waits for its answer
    }
    asking_ = true;
    const bool yes = actions.ask();
    asking_ = false;
    // kept_ is emptied before either answer is handled, so after a Yes the kept box is dropped.
    std::function<void()> kept = std::exchange(kept_, nullptr);
    if (!yes) {
        if (kept) {
            kept();
        }
        return;
    }
    if (actions.running()) {
        actions.cancelJob();
    } else {
        actions.destroy();
    }
}

void CloseGuard::showOrKeep(std::function<void()> showBox) {
    if (asking_) {
        kept_ = std::move(showBox);
        return;
    }
    showBox();
}

} // namespace vk::ui
