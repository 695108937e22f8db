#include "foundation/process.h"

#include "foundation/text.h"

#include <algorithm>
#include <utility>

namespace vk {

namespace {

bool is_high_surrogate(char16_t u) {
    return u >= 0xD800 && u <= 0xDBFF;
}
bool is_low_surrogate(char16_t u) {
    return u >= 0xDC00 && u <= 0xDFFF;
}

char16_t unit_at(const std::string& bytes, std::size_t i) {
    return static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                 (static_cast<unsigned char>(bytes[i + 1]) << 8));
}

// Converts the complete UTF-16LE units at the front of `raw` to UTF-8 and removes
// them. An odd last byte, and a high surrogate whose partner has not arrived yet, stay
// for the next read: a pipe may split a character anywhere. Unpaired surrogates become
// U+FFFD, as the system's own conversion does.
std::string take_utf16(std::string& raw) {
    std::string out;
    const std::size_t even = raw.size() & ~std::size_t{1};
    std::size_t i = 0;
    while (i < even) {
        const char16_t u = unit_at(raw, i);
        if (is_high_surrogate(u)) {
            if (i + 2 >= even) {
                break;
            }
            const char16_t next = unit_at(raw, i + 2);
            if (is_low_surrogate(next)) {
                append_utf8(out, 0x10000 + ((char32_t(u) - 0xD800) << 10) + (next - 0xDC00));
                i += 4;
                continue;
            }
            append_utf8(out, 0xFFFD);
        } else if (is_low_surrogate(u)) {
            append_utf8(out, 0xFFFD);
        } else {
            append_utf8(out, u);
        }
        i += 2;
    }
    raw.erase(0, i);
    return out;
}

} // namespace

void OutputLineSplitter::append(const char* bytes, std::size_t count) {
    raw.append(bytes, count);
    if (utf16) {
        pending += take_utf16(raw);
    } else {
        pending += raw;
        raw.clear();
    }
    std::size_t start = 0;
    for (;;) {
        const std::size_t lf = pending.find('\n', start);
        const std::size_t end = lf == std::string::npos ? pending.size() : lf;
        if (end - start > kMaxLineBytes) {
            // The cut keeps a UTF-8 character whole: console bytes are judged piece by
            // piece.
            std::size_t cut = start + kMaxLineBytes;
            while (cut > start + kMaxLineBytes - 3 &&
                   (static_cast<unsigned char>(pending[cut]) & 0xC0) == 0x80) {
                --cut;
            }
            emitLine(pending.substr(start, cut - start));
            start = cut;
            continue;
        }
        if (lf == std::string::npos) {
            break;
        }
        emitLine(pending.substr(start, lf - start));
        start = lf + 1;
    }
    pending.erase(0, start);
}

void OutputLineSplitter::emitLine(std::string line) {
    if (!line.empty() && line.back() == '\r') {
        line.pop_back();
    }
    if (onLine == nullptr || !*onLine) {
        return;
    }
    // Console bytes are judged line by line: a tool may mix UTF-8 with its code page.
    (*onLine)(utf16 ? line : console_bytes_to_utf8(line));
}

void OutputLineSplitter::finish() {
    if (!pending.empty()) {
        emitLine(std::move(pending));
        pending.clear();
    }
}

std::wstring quote_arg(const std::wstring& argument) {
    if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
        return argument;
    }
    std::wstring out = L"\"";
    std::size_t backslashes = 0;
    for (const wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        if (c == L'"') {
            out.append(2 * backslashes + 1, L'\\');
        } else {
            out.append(backslashes, L'\\');
        }
        out += c;
        backslashes = 0;
    }
    out.append(2 * backslashes, L'\\');
    out += L'"';
    return out;
}

std::vector<wchar_t> make_environment_block(const EnvironmentMap& env) {
    std::vector<std::pair<std::wstring, std::wstring>> entries(env.begin(), env.end());
    std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
        return compare_ordinal_ignore_case(a.first, b.first) < 0;
    });
    std::vector<wchar_t> block;
    for (const auto& [name, value] : entries) {
        block.insert(block.end(), name.begin(), name.end());
        block.push_back(L'=');
        block.insert(block.end(), value.begin(), value.end());
        block.push_back(L'\0');
    }
    block.push_back(L'\0');
    if (block.size() == 1) {
        block.push_back(L'\0');
    }
    return block;
}

} // namespace vk
