// Host port of the installation's platform halves. File names are byte strings here
// and the file system tells names apart by case, so names are compared and looked up
// exactly where Windows folds case: "Save.dat" and "save.dat" are two files of the
// user, and a package list entry matches only its own spelling.
#include "builder/install.h"

#include <clocale>
#include <ctime>
#include <cwctype>
#include <locale.h>

namespace vk::builder {

namespace fs = std::filesystem;

std::wstring lower_copy(std::wstring text) {
    // Full Unicode case mapping needs a UTF-8 locale; the process's own locale is left
    // alone (the library never changes it), so one is opened for this alone.
    static const locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
    for (wchar_t& ch : text) {
        ch = utf8 ? static_cast<wchar_t>(towlower_l(static_cast<wint_t>(ch), utf8))
                  : static_cast<wchar_t>(std::towlower(static_cast<wint_t>(ch)));
    }
    return text;
}

namespace install_platform {

const char* const kGameExecutable = "Varnok";
const char* const kLibraryExtension = ".so";

bool same_name(const Name& a, const Name& b) {
    return a == b;
}

Name package_key(const fs::path& relative) {
    return relative.native();
}

Name package_key_from_line(const std::string& line) {
    return line;
}

std::string package_line(const fs::path& relative) {
    return relative.native();
}

bool journal_bytes(const fs::path& name, std::string& bytes) {
    bytes = name.native();
    return true;
}

std::vector<fs::path> journal_names(const std::string& bytes) {
    return {fs::path(bytes)};
}

std::uint64_t filetime_now() {
    // Seconds from 1601-01-01 to 1970-01-01, in 100-ns units.
    constexpr std::uint64_t kUnixEpoch = 116444736000000000ULL;
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return kUnixEpoch + static_cast<std::uint64_t>(now.tv_sec) * 10000000ULL +
           static_cast<std::uint64_t>(now.tv_nsec) / 100;
}

std::string local_stamp() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
    return text;
}

} // namespace install_platform

} // namespace vk::builder
