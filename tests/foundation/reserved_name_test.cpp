/*
 * Checks vk::is_windows_reserved_name against device names in any letter case, with or without an
 * extension or trailing spaces, and against names ending in a dot or space. A second list of near
 * misses, including the empty name, must not count.
 */
#include "foundation/reserved_name.h"

#include <gtest/gtest.h>

namespace {

TEST(ReservedName, DevicesInAnyCaseWithOrWithoutAnExtension) {
    for (const char* name :
         {"CON",         "con",         "prn",     "Prn",     "COM1",     "lpt9.dat", "AUX",
          "nul",         "CONIN$",      "conout$", "COM0",    "com9",     "LPT0",     "lpt9",
          "COM\xC2\xB9", "lpt\xC2\xB3", "aux.txt", "NUL.X.Y", "CON .txt", "COM1  ",   "CONIN$.log",
          "x.",          "name ",       "A..",     "..."}) {
        EXPECT_TRUE(vk::is_windows_reserved_name(name)) << name;
    }
}

TEST(ReservedName, PlainNamesPass) {
    // The two literals join into one name; written as a single literal, the 1 would be read as
    // part of the preceding hex escape.
    for (const char* name : {"COM10", "CONSOLE", "AUXIL.BIN", "LPT", "COMX", "A.CON", "CONIN",
                             "CONOUT$X", "..x", "A..B.BIN", "v1.0", "COM\xC2\xB4",
                             "COM\xC2\xB9"
                             "1",
                             "1ST_READ.BIN", ""}) {
        EXPECT_FALSE(vk::is_windows_reserved_name(name)) << name;
    }
}

} // namespace
