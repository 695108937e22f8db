// A file descriptor owned for the length of a scope, for the host port's runner and its
// /proc reader.
#pragma once

#include "foundation/process.h"

namespace vk {

class ScopedFd {
  public:
    ScopedFd() = default;
    explicit ScopedFd(int fd) : fd_(fd) {}
    ~ScopedFd() { close_handle(fd_); }
    ScopedFd(const ScopedFd&) = delete;
    ScopedFd& operator=(const ScopedFd&) = delete;
    int get() const { return fd_; }
    int* out() { return &fd_; }
    void close() { close_handle(fd_); }

  private:
    int fd_ = -1;
};

} // namespace vk
