#include "player/disc_detection.h"

#include "foundation/text.h"

#include <system_error>

namespace vk::player {

namespace fs = std::filesystem;

namespace {

bool isDigit(wchar_t c) {
    return c >= L'0' && c <= L'9';
}

wchar_t lowerAscii(wchar_t c) {
    return c >= L'A' && c <= L'Z' ? static_cast<wchar_t>(c - L'A' + L'a') : c;
}

// Letters of any script count: "Ascd1" holds no disc word.
bool isLetter(wchar_t c) {
    const wchar_t lower = lowerAscii(c);
    return (lower >= L'a' && lower <= L'z') || c >= 0x80;
}

bool isSeparator(wchar_t c) {
    return c == L' ' || c == L'_' || c == L'-' || c == L'.' || c == L'#';
}

size_t skipSeparators(std::wstring_view stem, size_t at) {
    while (at < stem.size() && isSeparator(stem[at])) {
        ++at;
    }
    return at;
}

size_t digitRunEnd(std::wstring_view stem, size_t at) {
    while (at < stem.size() && isDigit(stem[at])) {
        ++at;
    }
    return at;
}

// 1 or 2 for a run of that value (leading zeros allowed), else 0. Compared as text so
// a long run cannot overflow.
int discOfRun(std::wstring_view run) {
    while (run.size() > 1 && run.front() == L'0') {
        run.remove_prefix(1);
    }
    if (run == L"1") {
        return 1;
    }
    return run == L"2" ? 2 : 0;
}

// Whether `word` (lower case) is written at `at`, in any case, and no letter follows.
bool wordAt(std::wstring_view stem, size_t at, std::wstring_view word) {
    if (stem.size() - at < word.size()) {
        return false;
    }
    for (size_t i = 0; i < word.size(); ++i) {
        if (lowerAscii(stem[at + i]) != word[i]) {
            return false;
        }
    }
    const size_t end = at + word.size();
    return end == stem.size() || !isLetter(stem[end]);
}

constexpr std::wstring_view kDiscWords[] = {L"disc", L"disco", L"disk", L"cd", L"gd"};

// The disc named by a number after a disc word: 1 or 2, 0 when disc words are followed
// only by other numbers, -1 when no disc word is followed by a number.
int discAfterDiscWord(std::wstring_view stem) {
    bool otherNumber = false;
    for (size_t at = 0; at < stem.size(); ++at) {
        if (at > 0 && isLetter(stem[at - 1])) {
            continue;
        }
        for (std::wstring_view word : kDiscWords) {
            if (!wordAt(stem, at, word)) {
                continue;
            }
            const size_t number = skipSeparators(stem, at + word.size());
            if (number == stem.size() || !isDigit(stem[number])) {
                continue;
            }
            const int disc = discOfRun(stem.substr(number, digitRunEnd(stem, number) - number));
            if (disc != 0) {
                return disc;
            }
            otherNumber = true;
        }
    }
    return otherNumber ? 0 : -1;
}

// The N of the first "N of M" / "N de M": 1 or 2, 0 for another N, -1 when there is none.
int discOfCount(std::wstring_view stem) {
    size_t at = 0;
    while (at < stem.size()) {
        if (!isDigit(stem[at])) {
            ++at;
            continue;
        }
        const size_t end = digitRunEnd(stem, at);
        const size_t word = skipSeparators(stem, end);
        if (wordAt(stem, word, L"of") || wordAt(stem, word, L"de")) {
            const size_t count = skipSeparators(stem, word + 2);
            if (count < stem.size() && isDigit(stem[count])) {
                return discOfRun(stem.substr(at, end - at));
            }
        }
        at = end;
    }
    return -1;
}

// The last digit run whose value is 1 or 2; 1 when there is none.
int discOfLastRun(std::wstring_view stem) {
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
        const int disc = discOfRun(stem.substr(begin, end - begin));
        if (disc != 0) {
            return disc;
        }
        end = begin;
    }
    return 1;
}

bool isCdiExtension(const std::wstring& extension) {
    return extension.size() == 4 && extension[0] == L'.' && wordAt(extension, 1, L"cdi");
}

} // namespace

int discNumberOfStem(std::wstring_view stem) {
    const int named = discAfterDiscWord(stem);
    if (named >= 0) {
        return named;
    }
    const int counted = discOfCount(stem);
    return counted >= 0 ? counted : discOfLastRun(stem);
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
        const int disc = discNumberOfStem(stem);
        std::wstring* field = disc == 2 ? disc2 : disc == 1 ? disc1 : nullptr;
        if (field != nullptr) {
            *field = vk::wide_from_path(file);
        }
    }
}

} // namespace vk::player
