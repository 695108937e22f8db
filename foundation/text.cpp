/*
 * The platform-neutral half of the text conversions: path conversions, a UTF-16 code-unit view of
 * a path, ASCII upper-casing, UTF-8 encoding and validation, and TOML escaping. The path
 * conversions go through UTF-8 by way of the to_utf8 and from_utf8 that each platform file
 * defines. is_valid_utf8 walks the text with utf8_sequence_length, which accepts the same byte
 * ranges that append_utf8 produces, so anything append_utf8 writes passes validation.
 */
#include "foundation/text.h"

#include <cctype>
#include <locale>

namespace vk {

std::string to_utf8(const std::wstring& text) {
    // Forwards to the string_view overload, which each platform file defines.
    return to_utf8(std::wstring_view(text));
}

std::string path_to_utf8(const std::filesystem::path& path) {
    // u8string yields char8_t units; copying them byte for byte into std::string keeps the
    // encoding unchanged.
    const std::u8string u8 = path.u8string();
    return std::string(u8.begin(), u8.end());
}

std::filesystem::path path_from_utf8(const std::string& text) {
    // The char8_t string tells the path constructor that the bytes are UTF-8, where a plain
    // std::string would be read in the narrow native encoding.
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

std::filesystem::path path_from_wide(const std::wstring& text) {
    return path_from_utf8(to_utf8(text));
}

std::wstring wide_from_path(const std::filesystem::path& path) {
    // to_utf8 of a path substitutes rather than throws, so a name that cannot be converted still
    // gives text.
    return from_utf8(to_utf8(path));
}

std::u16string to_utf16_units(const std::filesystem::path& path) {
    const std::wstring wide = wide_from_path(path);
    std::u16string units;
    units.reserve(wide.size());
    // On Windows wchar_t is a 16-bit unit, so cp never exceeds 0xFFFF there and the units,
    // surrogates included, are copied as they are; only on the host port is a code point split
    // into a pair.
    for (const wchar_t ch : wide) {
        const auto cp = static_cast<char32_t>(ch);
        if (cp > 0xFFFF) {
            // Example: U+1F600 minus 0x10000 is 0xF600; its top ten bits, 0x3D, give 0xD83D and
            // its low ten bits, 0x200, give 0xDE00.
            units += static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
            units += static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
        } else {
            units += static_cast<char16_t>(cp);
        }
    }
    return units;
}

std::string to_upper_ascii(std::string text) {
    // With the classic locale, std::toupper maps only a to z, whatever the global locale is.
    const std::locale& classic = std::locale::classic();
    for (char& ch : text) {
        ch = std::toupper(ch, classic);
    }
    return text;
}

namespace {

// Length of the well-formed UTF-8 sequence at the start of `s`, or 0.
size_t utf8_sequence_length(std::string_view s) {
    // Callers pass a non-empty view, since s[0] is read unchecked.
    const auto b0 = static_cast<unsigned char>(s[0]);
    if (b0 < 0x80) {
        return 1;
    }
    size_t len = 0;
    // lo and hi bound the second byte only, and they exclude three things: overlong forms (E0
    // followed by less than A0, F0 by less than 90), surrogates (ED followed by A0 or more) and
    // values beyond U+10FFFF (F4 followed by 90 or more).
    unsigned char lo = 0x80, hi = 0xBF;
    // C0 and C1 could only start overlong two-byte forms, and F5 to FF start nothing, so these
    // leads fall to the rejecting else.
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        len = 2;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        len = 3;
        if (b0 == 0xE0) {
            lo = 0xA0;
        } else if (b0 == 0xED) {
            hi = 0x9F;
        }
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        len = 4;
        if (b0 == 0xF0) {
            lo = 0x90;
        } else if (b0 == 0xF4) {
            hi = 0x8F;
        }
    } else {
        return 0;
    }
    // A sequence cut short by the end of the text is ill-formed.
    if (s.size() < len) {
        return 0;
    }
    const auto b1 = static_cast<unsigned char>(s[1]);
    if (b1 < lo || b1 > hi) {
        return 0;
    }
    // Third and fourth bytes are plain continuation bytes, 80 to BF.
    for (size_t i = 2; i < len; ++i) {
        const auto b = static_cast<unsigned char>(s[i]);
        if (b < 0x80 || b > 0xBF) {
            return 0;
        }
    }
    return len;
}

} // namespace

void append_utf8(std::string& out, char32_t cp) {
    // Example: both 0xD800 and 0x110000 come out as EF BF BD, the encoding of U+FFFD.
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        cp = 0xFFFD;
    }
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        // Example: U+00E9 gives C3 A9, because 0xE9 >> 6 is 3 and 0xE9 & 0x3F is 0x29.
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        // cp is at most 0x10FFFF here, so cp >> 18 is at most 4 and the lead byte is at most F4.
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

std::string toml_escape(const std::string& text) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (const char ch : text) {
        const auto byte = static_cast<unsigned char>(ch);
        switch (ch) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\f':
            out += "\\f";
            break;
        case '\r':
            out += "\\r";
            break;
        default:
            if (byte < 0x20 || byte == 0x7F) {
                out += "\\u00";
                out += kHex[byte >> 4];
                out += kHex[byte & 15];
            } else {
                out += ch;
            }
        }
    }
    return out;
}

bool is_valid_utf8(std::string_view bytes) {
    // Empty input is valid. Each step removes one whole sequence, and the first ill-formed one
    // ends the walk with false.
    while (!bytes.empty()) {
        const size_t n = utf8_sequence_length(bytes);
        if (n == 0) {
            return false;
        }
        bytes.remove_prefix(n);
    }
    return true;
}

} // namespace vk
