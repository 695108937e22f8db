#include "builder/install.h"

#include "foundation/text.h"

#include <windows.h>

#include <ctime>

namespace vk::builder {

namespace fs = std::filesystem;

std::wstring lower_copy(std::wstring text) {
    if (!text.empty()) {
        CharLowerBuffW(text.data(), static_cast<DWORD>(text.size()));
    }
    return text;
}

namespace install_platform {

const char* const kGameExecutable = "Varnok.exe";
const char* const kLibraryExtension = ".dll";
const bool kCarriesLinks = false;

bool same_name(const Name& a, const Name& b) {
    return CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(),
                                static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
}

Name package_key(const fs::path& relative) {
    return lower_copy(relative.generic_wstring());
}

Name package_key_from_line(const std::string& line) {
    return lower_copy(from_utf8(line));
}

std::string package_line(const fs::path& relative) {
    return to_utf8(relative.generic_wstring());
}

// A wide stream in the classic locale stores each character as one byte, so only
// names within U+00FF can be recorded.
bool journal_bytes(const fs::path& name, std::string& bytes) {
    bytes.clear();
    for (const wchar_t ch : name.native()) {
        if (static_cast<unsigned>(ch) > 0xFF) {
            return false;
        }
        bytes += static_cast<char>(ch);
    }
    return true;
}

fs::path journal_name(const std::string& bytes) {
    std::wstring name;
    for (const char ch : bytes) {
        name += static_cast<wchar_t>(static_cast<unsigned char>(ch));
    }
    return fs::path(name);
}

std::uint64_t filetime_now() {
    FILETIME now{};
    GetSystemTimePreciseAsFileTime(&now);
    return (static_cast<std::uint64_t>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
}

std::string local_stamp() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_s(&local, &now);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
    return text;
}

bool is_link(const fs::path& entry) {
    const DWORD attributes = GetFileAttributesW(entry.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

} // namespace install_platform

} // namespace vk::builder
