// How the windowed programs' worker threads hand payloads to the window thread.
//
// A worker posts a heap payload with the window message; the window procedure takes
// ownership of it. Windows refuses a post when the thread's queue already holds
// 10,000 messages: a payload whose post was refused must be freed by the sender, and
// the end-of-job result must not be lost, or the window would wait for it forever.
// post_owned covers the first case, post_final the second.
#pragma once

#include <chrono>
#include <memory>
#include <thread>

namespace vk::ui {

class Poster {
  public:
    virtual ~Poster();
    // True when the message was queued; the receiver then owns the payload.
    virtual bool post(unsigned message, void* payload) = 0;
    // False once the receiving window is gone: no post can be taken any more.
    virtual bool targetAlive() = 0;
};

// One attempt; on refusal the payload is freed here. Returns whether it was queued.
template <class T>
bool post_owned(Poster& poster, unsigned message, std::unique_ptr<T> payload) {
    if (!poster.post(message, payload.get())) {
        return false;
    }
    payload.release();
    return true;
}

// Retries until the post is taken, sleeping briefly between attempts so the window
// thread can drain its queue; gives up, freeing the payload, once the target is gone.
template <class T>
bool post_final(Poster& poster, unsigned message, std::unique_ptr<T> payload) {
    for (;;) {
        if (poster.post(message, payload.get())) {
            payload.release();
            return true;
        }
        if (!poster.targetAlive()) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

} // namespace vk::ui
