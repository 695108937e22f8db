// The names Windows does not keep as plain file names. A file name that reaches a device
// (CON, NUL, COM1 ...) opens the device instead of a file, and one that ends in a space
// or a dot is stored without them, so it would land on another name. Every name that
// comes from outside (a disc's file list, a manifest line, the installation's folder
// name) passes this one rule, on both targets, so a name accepted once is accepted
// everywhere after.
#pragma once

#include <string_view>

namespace vk {

// Whether `name`, one UTF-8 path component, is reserved on Windows: its part before the
// first '.', with trailing spaces dropped and letters in any case, is CON, PRN, AUX,
// NUL, CONIN$, CONOUT$, or COM or LPT followed by one digit 0-9 or a superscript 1-3;
// or the name ends in a space or a dot.
bool is_windows_reserved_name(std::string_view name);

} // namespace vk
