// The few operating-system services the process tests and their child program need:
// binary standard output, a background grandchild, whether a process still runs, the
// processes below one, and how many handles or descriptors this process holds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vk::test {

void set_binary_stdout();
uint32_t current_pid();
// Starts this program again with the given argument text, in the background, sharing
// our standard output; returns its process id, 0 on failure.
uint32_t start_background(const std::string& arguments);
// The same in a process group of its own, as Ninja starts its commands.
uint32_t start_detached(const std::string& arguments);
// Ignores the polite request to end (SIGTERM on the host; nothing to do on Windows,
// where the runner's job ends a tree at once).
void ignore_terminate_request();
bool process_alive(uint32_t pid);
// Every process whose parents lead to `pid`; on the host an ended one not yet reaped
// (a zombie) counts too.
std::vector<uint32_t> descendants(uint32_t pid);
std::size_t open_handle_count();
// Sets a variable of this process; an empty value removes it.
void set_env(const std::string& name, const std::string& value);

} // namespace vk::test
