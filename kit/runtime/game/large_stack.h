// Runs a function on a thread with a stack of the given size and waits for it: guest
// calls nest on the host stack, so the game gets far more than a default thread.
// `stackLow` receives an address near the low end of the new stack (for the
// runtime's guard).
#pragma once

#include <cstddef>
#include <cstdint>

namespace vk {

using StackBody = void (*)(void* arg, uintptr_t stackLow);

// False when the thread could not be created.
bool run_with_large_stack(size_t bytes, StackBody body, void* arg);

} // namespace vk
