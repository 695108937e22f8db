/*
 * Runs the body on a Windows thread whose stack reserve is the requested size and waits for it, so
 * Start in the caller's frame stays valid throughout.
 */
#include "game/large_stack.h"

#include <windows.h>

namespace vk {
namespace {

struct Start {
    StackBody body;
    void* arg;
    size_t bytes;
};

DWORD WINAPI trampoline(LPVOID p) {
    const Start* s = static_cast<const Start*>(p);
    char here = 0;
    s->body(s->arg, reinterpret_cast<uintptr_t>(&here) - s->bytes);
    return 0;
}

} // namespace

bool run_with_large_stack(size_t bytes, StackBody body, void* arg) {
    Start start{body, arg, bytes};
    HANDLE thread = CreateThread(nullptr, bytes, trampoline, &start,
                                 STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
    if (!thread)
        return false;
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
    return true;
}

} // namespace vk
