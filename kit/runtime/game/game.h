// The game executable's command line and run:
//   Varnok [--data DIR] --version
//   Varnok [--data DIR] --verify-data
//   Varnok [--data DIR] [--headless] [--vblanks N] [--rtc T]
// DIR defaults to `data` in the working folder; the boot executable is
// DIR/disc/1ST_READ.BIN, the file manifest DIR/arquivos.manifest. --headless runs the
// program as fast as the host can; without it the game keeps the console's pace of
// 60 VBlanks a second and ends on Ctrl-C or when its console is closed. --vblanks N
// ends either run after N VBlanks. Exit codes: 0 done (the program's exit, the VBlank
// limit or the player's stop), 1 the program or its data failed, 2 a bad command line.
// A headless run can be held before its program starts (test_hold.h).
#pragma once

namespace vk {

int game_main(int argc, char** argv);

} // namespace vk
