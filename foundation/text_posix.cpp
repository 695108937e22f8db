// Host port: wchar_t holds UTF-32 code points, the "ANSI" code page is UTF-8 and
// console bytes that are not UTF-8 are read as Latin-1.
#include "foundation/text.h"

#include <cstdint>

namespace vk {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool is_scalar_value(char32_t cp) {
    // Surrogates are not scalar values, so a UTF-32 wchar_t holding one has no UTF-8 form.
    return cp <= 0x10FFFF && (cp < 0xD800 || cp > 0xDFFF);
}

// Decodes UTF-8, replacing each maximal ill-formed subpart with one U+FFFD.
std::wstring decode_utf8(std::string_view s) {
    std::wstring out;
    out.reserve(s.size());
    size_t i = 0;
    while (i < s.size()) {
        const auto b0 = static_cast<unsigned char>(s[i]);
        if (b0 < 0x80) {
            out += static_cast<wchar_t>(b0);
            ++i;
            continue;
        }
        // Same lead-byte ranges as utf8_sequence_length; cp starts with the payload bits of the
        // lead byte.
        size_t len = 0;
        unsigned char lo = 0x80, hi = 0xBF;
        char32_t cp = 0;
        if (b0 >= 0xC2 && b0 <= 0xDF) {
            len = 2;
            cp = b0 & 0x1F;
        } else if (b0 >= 0xE0 && b0 <= 0xEF) {
            len = 3;
            cp = b0 & 0x0F;
            lo = b0 == 0xE0 ? 0xA0 : 0x80;
            hi = b0 == 0xED ? 0x9F : 0xBF;
        } else if (b0 >= 0xF0 && b0 <= 0xF4) {
            len = 4;
            cp = b0 & 0x07;
            lo = b0 == 0xF0 ? 0x90 : 0x80;
            hi = b0 == 0xF4 ? 0x8F : 0xBF;
        } else {
            // A stray continuation byte, or C0, C1 or F5 to FF as a lead, is an ill-formed subpart
            // on its own: it gives one U+FFFD and consumes one byte.
            out += static_cast<wchar_t>(kReplacement);
            ++i;
            continue;
        }
        size_t k = 1;
        // Stops at the first out-of-range byte or at the end of the input; k then counts the lead
        // plus the continuation bytes that were accepted.
        for (; k < len && i + k < s.size(); ++k) {
            const auto b = static_cast<unsigned char>(s[i + k]);
            const unsigned char l = k == 1 ? lo : 0x80;
            const unsigned char h = k == 1 ? hi : 0xBF;
            if (b < l || b > h) {
                break;
            }
            cp = (cp << 6) | (b & 0x3F);
        }
        if (k == len) {
            out += static_cast<wchar_t>(cp);
        } else {
            // The valid prefix becomes one U+FFFD and is skipped, but the offending byte is not
            // consumed and is read again as a possible lead. Example: E2 82 41 gives U+FFFD and
            // then 'A'.
            out += static_cast<wchar_t>(kReplacement);
        }
        i += k;
    }
    return out;
}

} // namespace

std::string to_utf8(std::wstring_view text) {
    std::string out;
    out.reserve(text.size());
    for (wchar_t ch : text) {
        // Casting through uint32_t avoids sign extension of a negative wchar_t; append_utf8 then
        // replaces a surrogate or an out-of-range value with U+FFFD.
        append_utf8(out, static_cast<char32_t>(static_cast<uint32_t>(ch)));
    }
    return out;
}

std::wstring from_utf8(const std::string& text) {
    return decode_utf8(text);
}

// A file name is any byte string here; one that is not UTF-8 is shown substituted.
std::string to_utf8(const std::filesystem::path& path) {
    // A valid name is returned byte for byte; an invalid one is decoded with substitution and
    // encoded again.
    return is_valid_utf8(path.native()) ? path.native() : to_utf8(from_utf8(path.native()));
}

std::string console_bytes_to_utf8(const std::string& bytes) {
    if (is_valid_utf8(bytes)) {
        return bytes;
    }
    std::string out;
    // Each byte is read as a Latin-1 code point equal to its value, and bytes from 0x80 up take
    // two UTF-8 bytes, hence the doubled reservation. Example: a lone 0xE9 becomes C3 A9.
    out.reserve(bytes.size() * 2);
    for (char ch : bytes) {
        append_utf8(out, static_cast<unsigned char>(ch));
    }
    return out;
}

bool fits_ansi_code_page(const std::wstring& text) {
    // The host's narrow text is UTF-8, so its ANSI code page is taken to be 65001.
    return fits_code_page(text, 65001);
}

bool fits_code_page(const std::wstring& text, unsigned codePage) {
    for (wchar_t ch : text) {
        const auto cp = static_cast<char32_t>(static_cast<uint32_t>(ch));
        // Any code page other than 65001 accepts only ASCII here, and a non-scalar value fails
        // under every code page.
        if (!is_scalar_value(cp) || (codePage != 65001 && cp >= 0x80)) {
            return false;
        }
    }
    return true;
}

std::string describe_error(const std::error_code& code) {
    if (code.category() == std::system_category()) {
        std::string text = code.category().message(code.value());
        // Trailing newlines, spaces and periods are stripped so that the number can follow in
        // parentheses.
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ' ||
                                 text.back() == '.')) {
            text.pop_back();
        }
        // strerror has a text for every number; an invented one is no system text.
        if (!text.empty() && text.rfind("Unknown error", 0) != 0) {
            // The C library's text may not be UTF-8, so it passes through console_bytes_to_utf8.
            return console_bytes_to_utf8(text) + " (" + std::to_string(code.value()) + ")";
        }
    }
    // Non-system categories, and system codes with no real text, fall back to the message alone.
    return console_bytes_to_utf8(code.message());
}

} // namespace vk
