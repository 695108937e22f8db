// The player's request to end a game running at the real pace: Ctrl-C, Ctrl-Break or
// the console window closed on Windows (a console control handler), SIGINT, SIGTERM
// or SIGHUP (the terminal closed) elsewhere. The handler only raises a flag; the game
// notices it at its next VBlank, ends its run and writes out what it printed.
#pragma once

namespace vk {

// Installs the handler. A second Ctrl-C (POSIX) ends the program the default way,
// in case the game no longer reaches a VBlank.
void install_console_stop();

bool console_stop_requested();

// The game has finished and written its output. Windows ends a process as soon as
// the handler of a console close returns, so that handler waits for this.
void console_stop_done();

} // namespace vk
