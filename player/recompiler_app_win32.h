// The player program from start to exit: prepare the process, read recompiler.ini and
// the command line, choose the language, find the disc images, check the kit, create
// the window, optionally start the build at once, run the message loop and return the
// exit code. The shipped program calls it with the real job; a test build of the same
// window code may hand it other seams.
#pragma once

#include "player/recompiler_window_win32.h"

namespace vk::player {

int runRecompiler(HINSTANCE instance, int showCommand, RecompilerSeams seams);

} // namespace vk::player
