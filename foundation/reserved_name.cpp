/*
 * Decides whether one path component would, on Windows, open a device or lose trailing characters
 * when stored. The name is cut at its first dot, stripped of trailing spaces, upper-cased in ASCII
 * and compared with the device names and the COM/LPT forms. For example, "com1.txt" becomes
 * "COM1", whose prefix is COM and tail "1", so it is reserved; plain "COM" is not, because the
 * size check needs more than three characters.
 */
#include "foundation/reserved_name.h"

#include <array>
#include <string>

namespace vk {

namespace {

// Only the bytes 'a' to 'z' change, so the bytes of UTF-8 multibyte characters pass through as
// they are.
std::string upper_ascii(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return out;
}

// COM and LPT take a digit, or one of the superscripts Windows counts as digits there.
bool is_port_number(std::string_view tail) {
    static constexpr std::array<std::string_view, 3> kSuperscripts = {"\xC2\xB9", "\xC2\xB2",
                                                                      "\xC2\xB3"};
    // "COM10" has the two-byte tail "10", which is neither one digit nor a superscript, so it is
    // not reserved.
    if (tail.size() == 1) {
        return tail[0] >= '0' && tail[0] <= '9';
    }
    for (std::string_view s : kSuperscripts) {
        if (tail == s) {
            return true;
        }
    }
    return false;
}

} // namespace

bool is_windows_reserved_name(std::string_view name) {
    if (!name.empty() && (name.back() == ' ' || name.back() == '.')) {
        return true;
    }
    // With no dot, find returns npos and the whole name is the base.
    std::string_view base = name.substr(0, name.find('.'));
    while (!base.empty() && base.back() == ' ') {
        base.remove_suffix(1);
    }
    const std::string upper = upper_ascii(base);
    static constexpr std::array<std::string_view, 6> kDevices = {"CON", "PRN",    "AUX",
                                                                 "NUL", "CONIN$", "CONOUT$"};
    for (std::string_view device : kDevices) {
        if (upper == device) {
            return true;
        }
    }
    const std::string_view prefix = std::string_view(upper).substr(0, 3);
    // On an empty name every test fails, so it is not reserved.
    return upper.size() > 3 && (prefix == "COM" || prefix == "LPT") &&
           is_port_number(std::string_view(upper).substr(3));
}

} // namespace vk
