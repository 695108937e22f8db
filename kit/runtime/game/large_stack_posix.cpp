/*
 * Starts a POSIX thread with the requested stack size, runs the body there and joins it before
 * returning, so the Start record in the caller's frame outlives the thread's use of it.
 */
#include "game/large_stack.h"

#include <pthread.h>

namespace vk {
namespace {

struct Start {
    StackBody body;
    void* arg;
    size_t bytes;
};

void* trampoline(void* p) {
    const Start* s = static_cast<const Start*>(p);
    char here = 0;
    // A local's address minus the stack size estimates the low end, as this frame sits near the
    // stack's top.
    s->body(s->arg, reinterpret_cast<uintptr_t>(&here) - s->bytes);
    return nullptr;
}

} // namespace

bool run_with_large_stack(size_t bytes, StackBody body, void* arg) {
    pthread_attr_t attr;
    if (pthread_attr_init(&attr) != 0)
        return false;
    Start start{body, arg, bytes};
    pthread_t thread;
    const bool ok = pthread_attr_setstacksize(&attr, bytes) == 0 &&
                    pthread_create(&thread, &attr, trampoline, &start) == 0;
    pthread_attr_destroy(&attr);
    if (!ok)
        return false;
    pthread_join(thread, nullptr);
    return true;
}

} // namespace vk
