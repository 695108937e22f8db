// Finding the player's disc images beside the program. Every regular file of the
// program's folder whose extension is .cdi (any case) is a candidate; its stem says
// which disc it is, read the way people name their copies:
//   1. A number right after a disc word (disc, disco, disk, cd, gd; in any case, with or
//      without blanks, '_', '-', '.' or '#' between) names the disc: "Varnok (Disc 1 of
//      2)", "Varnok CD2", "varnok_disco_2". A disc word followed only by numbers other
//      than 1 and 2 ("Disc 3") names a disc that is not one of ours: no candidate.
//   2. Else "N of M" / "N de M" names disc N: "Varnok (2 of 2)", "Varnok 1 de 2".
//   3. Else the last run of decimal digits whose value is 1 or 2 (leading zeros allowed,
//      so "02" is disc 2 and "2000" is no disc number) names the disc, and a stem
//      without such a run is a disc 1 candidate: "Varnok 2" is disc 2, "Varnok" disc 1.
// So a year, a version or a disc count never outvotes the disc's own number.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace vk::player {

// 1 or 2; 0 when the stem names a disc that is not one of the game's two.
int discNumberOfStem(std::wstring_view stem);

// Whether the path names an existing regular file; a path whose status cannot be read,
// and an empty one, count as not existing.
bool discImageExists(const std::wstring& path);

// Lists `folder` (not recursively) and puts each candidate into the disc's field when
// that field is given (a null field is not detected). Entries are taken in the order
// the listing gives them, so a later candidate replaces an earlier one. A folder that
// cannot be listed gives no candidates and leaves the fields as they are.
void detectDiscImages(const std::filesystem::path& folder, std::wstring* disc1,
                      std::wstring* disc2);

} // namespace vk::player
