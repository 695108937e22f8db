// The console around vk-builder: its words, UTF-8 output, and the handler that turns
// Ctrl-C (and closing the console) into a cancelled build.
#pragma once

#include <atomic>
#include <string>
#include <vector>

namespace vk::cli {

// Switches the console's output to UTF-8 where the console has a code page.
void console_init();

// The words of the command line after the program's own name.
std::vector<std::wstring> console_words(int argc, char** argv);

// From now on every console control event sets `cancel` instead of ending the program.
// `finished` tells the handler that the build has returned: on Windows, closing the
// console, log-off and shutdown end the process as soon as the handler returns, so for
// those it waits (a few seconds at most) for the build to end cancelled.
void install_cancel_handler(std::atomic<bool>* cancel, std::atomic<bool>* finished);

} // namespace vk::cli
