#include "player/disc_detection.h"

#include "foundation/text.h"

#include <system_error>

namespace vk::player {

namespace fs = std::filesystem;

namespace {

bool isDigit(wchar_t c) {
    return c >= L'0' && c <= L'9';
}

bool isCdiExtension(const std::wstring& extension) {
    if (extension.size() != 4 || extension[0] != L'.') {
        return false;
    }
    const wchar_t* expected = L"cdi";
    for (size_t i = 0; i < 3; ++i) {
        wchar_t c = extension[i + 1];
        if (c >= L'A' && c <= L'Z') {
            c = static_cast<wchar_t>(c - L'A' + L'a');
        }
        if (c != expected[i]) {
            return false;
        }
    }
    return true;
}

} // namespace

int discNumberOfStem(std::wstring_view stem) {
    size_t end = stem.size();
    while (end > 0) {
        if (!isDigit(stem[end - 1])) {
            --end;
            continue;
        }
        size_t begin = end;
        while (begin > 0 && isDigit(stem[begin - 1])) {
            --begin;
        }
        // Its value without leading zeros, compared as text so a long run cannot overflow.
        std::wstring_view run = stem.substr(begin, end - begin);
        while (run.size() > 1 && run.front() == L'0') {
            run.remove_prefix(1);
        }
        if (run == L"1") {
            return 1;
        }
        if (run == L"2") {
            return 2;
        }
        end = begin;
    }
    return 1;
}

bool discImageExists(const std::wstring& path) {
    if (path.empty()) {
        return false;
    }
    std::error_code ec;
    return fs::is_regular_file(vk::path_from_wide(path), ec);
}

void detectDiscImages(const fs::path& folder, std::wstring* disc1, std::wstring* disc2) {
    if (disc1 == nullptr && disc2 == nullptr) {
        return;
    }
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        std::error_code typeError;
        if (!it->is_regular_file(typeError)) {
            continue;
        }
        const fs::path& file = it->path();
        const std::wstring extension = vk::wide_from_path(file.extension());
        if (!isCdiExtension(extension)) {
            continue;
        }
        const std::wstring stem = vk::wide_from_path(file.stem());
        std::wstring* field = discNumberOfStem(stem) == 2 ? disc2 : disc1;
        if (field != nullptr) {
            *field = vk::wide_from_path(file);
        }
    }
}

} // namespace vk::player
