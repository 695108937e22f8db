// The small MMIO window through which programs built for this runtime talk to it
// (the SH-4 test programs' sh4test back end and the demo game use it). It sits at
// physical 0x1F000000, seen by programs at 0xBF000000 (P2, uncached); every P0-P3
// mirror of that physical address reaches it too.
//
//   offset  access          meaning
//   0x00    8-bit write     append the byte to the program's output (standard output)
//   0x04    32-bit write    end the program; the value is its exit code
//   0x08    32-bit read     number of VBlanks since the program started
//   0x0C    32-bit write    wait for the next VBlank (the value is ignored)
//   0x10    32-bit read     real-time clock: seconds since 1970-01-01 (--rtc, then
//                           advancing with the VBlanks)
//
// Any other access to the window is a fault. The runtime also answers the console's
// own real-time clock registers at physical 0x00710000 (high 16 bits) and
// 0x00710004 (low 16 bits), which count seconds since 1950-01-01.
#pragma once

#include <cstdint>

namespace vk::mmio {

inline constexpr uint32_t kBase = 0x1F000000u;
inline constexpr uint32_t kSize = 0x20u;
inline constexpr uint32_t kOut = 0x00u;
inline constexpr uint32_t kExit = 0x04u;
inline constexpr uint32_t kVblankCount = 0x08u;
inline constexpr uint32_t kVblankWait = 0x0Cu;
inline constexpr uint32_t kRtc = 0x10u;

inline constexpr uint32_t kRtcHigh = 0x00710000u;
inline constexpr uint32_t kRtcLow = 0x00710004u;
// Seconds from 1950-01-01 to 1970-01-01.
inline constexpr uint32_t kRtcEpochOffset = 631152000u;

} // namespace vk::mmio
