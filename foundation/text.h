// Text at the border between the library's UTF-8 strings and the platform's wide
// strings, a child program's console bytes, upper-casing of disc paths, and the short
// error texts that the library's messages append.
//
// Windows wide strings are UTF-16; on other platforms wchar_t holds UTF-32 code
// points.
//
// Which conversion substitutes and which throws:
// - to_utf8, from_utf8, path_from_wide, wide_from_path and console_bytes_to_utf8 never
//   throw: ill-formed input (an unpaired surrogate, invalid UTF-8, a host file name
//   that is not UTF-8) comes out with U+FFFD in its place. Use them for what is shown,
//   logged or handed to a child program.
// - path_to_utf8 throws std::system_error where the path has no UTF-8 form (a Windows
//   name with an unpaired surrogate); on the host port it returns the name's bytes as
//   they are. Use it where a substituted name would point at another file.
// - path_from_utf8 expects well-formed UTF-8: on Windows the standard library throws
//   std::system_error for bytes that are not; on the host port they are the name.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

namespace vk {

std::string to_utf8(const std::wstring& text);
std::string to_utf8(std::wstring_view text);
std::string to_utf8(const std::filesystem::path& path);
std::wstring from_utf8(const std::string& text);

// Bytes a console program printed: kept as they are when they are valid UTF-8,
// otherwise decoded from the console's legacy code page.
std::string console_bytes_to_utf8(const std::string& bytes);

// The path's UTF-8 form; throws std::system_error for a path that has none (above).
std::string path_to_utf8(const std::filesystem::path& path);

// A path from UTF-8 text. Never build a path from a wide string on the host port:
// the standard library converts it through the C locale there.
std::filesystem::path path_from_utf8(const std::string& text);

// A path and the platform's wide text of it (what a window shows and edits), through
// UTF-8 for the reason above.
std::filesystem::path path_from_wide(const std::wstring& text);
std::wstring wide_from_path(const std::filesystem::path& path);

// The text as UTF-16 code units, on every platform: lengths and hashes that Windows
// measures in UTF-16 units are measured the same way on the host port.
std::u16string to_utf16_units(const std::filesystem::path& path);

// Only the letters a to z change.
std::string to_upper_ascii(std::string text);

// Whether the text survives the ANSI code page without a substitute character.
bool fits_ansi_code_page(const std::wstring& text);
// The same for the code page `codePage` (a Windows code page number), which
// fits_ansi_code_page takes from the system. With UTF-8 (65001), which Windows can use
// as its ANSI code page, any well-formed text fits. The host port, whose narrow text is
// UTF-8, knows no other code page: there only ASCII is sure to fit any of them.
bool fits_code_page(const std::wstring& text, unsigned codePage);

// "<system text> (<code>)" for a system error, else the category's own message.
std::string describe_error(const std::error_code& code);

// The body of a TOML basic string: quote and backslash escaped, and the control
// characters TOML forbids as they stand, so no value can break the file it goes into.
std::string toml_escape(const std::string& text);

// Appends the code point as UTF-8; a surrogate or a value beyond U+10FFFF becomes U+FFFD.
void append_utf8(std::string& out, char32_t cp);

// True when the bytes are well-formed UTF-8 (no overlongs, surrogates or values
// beyond U+10FFFF).
bool is_valid_utf8(std::string_view bytes);

} // namespace vk
