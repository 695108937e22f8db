#include "builder/install.h"

#include "foundation/text.h"

#include <windows.h>

#include <ctime>
#include <vector>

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

// The journal is UTF-8, so any name can be recorded. Journals of older builders stored
// one byte per character (names within U+00FF); their bytes are read that way too, and
// the caller keeps the reading that names a swap folder.
bool journal_bytes(const fs::path& name, std::string& bytes) {
    bytes = to_utf8(name.wstring());
    return true;
}

std::vector<fs::path> journal_names(const std::string& bytes) {
    std::vector<fs::path> names;
    if (is_valid_utf8(bytes)) {
        names.emplace_back(from_utf8(bytes));
    }
    std::wstring latin1;
    for (const char ch : bytes) {
        latin1 += static_cast<wchar_t>(static_cast<unsigned char>(ch));
    }
    names.emplace_back(latin1);
    return names;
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

} // namespace install_platform

} // namespace vk::builder
