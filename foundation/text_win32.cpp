/*
 * The Windows half of the text conversions, built on MultiByteToWideChar and WideCharToMultiByte.
 * Each conversion calls the function twice: first with no buffer to learn the length, then to fill
 * a buffer of exactly that length. Without the invalid-character flags, ill-formed input is
 * substituted rather than rejected, and a failed sizing call gives empty text, so to_utf8 and
 * from_utf8 never throw. The flags are set only where validity itself is the question:
 * console_bytes_to_utf8 and fits_code_page.
 */
#include "foundation/text.h"

#include <windows.h>

namespace vk {

namespace {

std::wstring multibyte_to_wide(UINT codePage, const std::string& bytes) {
    // Empty input returns early, because these functions treat a zero length as an error.
    if (bytes.empty()) {
        return {};
    }
    const int n =
        MultiByteToWideChar(codePage, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
    // A failed sizing call gives empty text rather than an exception.
    if (n <= 0) {
        return {};
    }
    std::wstring out(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(codePage, 0, bytes.data(), static_cast<int>(bytes.size()), out.data(), n);
    return out;
}

} // namespace

std::string to_utf8(std::wstring_view text) {
    if (text.empty()) {
        return {};
    }
    const int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                      nullptr, 0, nullptr, nullptr);
    if (n <= 0) {
        return {};
    }
    std::string out(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n,
                        nullptr, nullptr);
    return out;
}

std::wstring from_utf8(const std::string& text) {
    return multibyte_to_wide(CP_UTF8, text);
}

std::string to_utf8(const std::filesystem::path& path) {
    // On Windows, path.native() is already the UTF-16 wide string.
    return to_utf8(path.native());
}

std::string console_bytes_to_utf8(const std::string& bytes) {
    if (bytes.empty()) {
        return {};
    }
    // MB_ERR_INVALID_CHARS makes the sizing call fail on any invalid UTF-8, so a positive count
    // means the bytes are valid and are returned untouched.
    if (MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, bytes.data(),
                            static_cast<int>(bytes.size()), nullptr, 0) > 0) {
        return bytes;
    }
    // Otherwise the bytes are read in the OEM code page, the console's legacy one.
    return to_utf8(multibyte_to_wide(CP_OEMCP, bytes));
}

bool fits_ansi_code_page(const std::wstring& text) {
    return fits_code_page(text, GetACP());
}

bool fits_code_page(const std::wstring& text, unsigned codePage) {
    if (text.empty()) {
        return true;
    }
    const int size = static_cast<int>(text.size());
    if (codePage == CP_UTF8) {
        // The conversion refuses WC_NO_BEST_FIT_CHARS and the default-character flag for
        // UTF-8; what it can fail on is ill-formed UTF-16 (an unpaired surrogate).
        return WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text.data(), size, nullptr, 0,
                                   nullptr, nullptr) > 0;
    }
    // usedDefault reports whether some character had no mapping and was replaced by the default
    // character; WC_NO_BEST_FIT_CHARS stops a look-alike substitute from counting as a fit.
    BOOL usedDefault = FALSE;
    const int n = WideCharToMultiByte(codePage, WC_NO_BEST_FIT_CHARS, text.data(), size, nullptr, 0,
                                      nullptr, &usedDefault);
    return n > 0 && !usedDefault;
}

std::string describe_error(const std::error_code& code) {
    if (code.category() == std::system_category()) {
        // With FORMAT_MESSAGE_ALLOCATE_BUFFER the system allocates the text and stores its pointer
        // through the cast argument; LocalFree releases it.
        wchar_t* buffer = nullptr;
        const DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                           FORMAT_MESSAGE_IGNORE_INSERTS,
                                       nullptr, static_cast<DWORD>(code.value()), 0,
                                       reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
        std::wstring text;
        if (buffer != nullptr) {
            text.assign(buffer, n);
            LocalFree(buffer);
        }
        while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' ||
                                 text.back() == L' ' || text.back() == L'.')) {
            text.pop_back();
        }
        // An unknown code gives no text and falls through to the category's message.
        if (!text.empty()) {
            return to_utf8(text) + " (" + std::to_string(code.value()) + ")";
        }
    }
    const std::string message = code.message();
    // code.message() may come back in the ANSI code page rather than UTF-8; when it is not valid
    // UTF-8 it is converted from CP_ACP.
    if (is_valid_utf8(message)) {
        return message;
    }
    return to_utf8(multibyte_to_wide(CP_ACP, message));
}

} // namespace vk
