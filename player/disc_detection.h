// Finding the player's disc images beside the program. Every regular file of the
// program's folder whose extension is .cdi (any case) is a candidate; its stem says
// which disc it is: the last run of decimal digits whose value is 1 or 2 (leading
// zeros allowed, so "02" is disc 2 and "2000" is no disc number) names the disc, and a
// stem without such a run is a disc 1 candidate. "Varnok (2000) Disco 1" is disc 1,
// "varnok_cd2" disc 2, "Varnok v1.2 disco 1" disc 1.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace vk::player {

// 1 or 2.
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
