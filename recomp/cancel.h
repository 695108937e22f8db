// Cancelling a recompilation. The caller's flag (the Cancel button, Ctrl-C) is read
// between the discovery passes and between functions, in the analysis and in the
// generation alike, so even a large executable stops at once. A cancelled run ends by
// throwing the empty marker below, outside the std::exception family, so that no
// handler of real failures mistakes it for one.
#pragma once

#include <atomic>

namespace vk::recomp {

struct RecompCancelled {};

inline void throw_if_cancelled(const std::atomic<bool>* cancel) {
    if (cancel != nullptr && cancel->load()) {
        throw RecompCancelled{};
    }
}

} // namespace vk::recomp
