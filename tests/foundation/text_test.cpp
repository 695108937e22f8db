#include "foundation/text.h"

#include "tests/support/platform.h"

#include <gtest/gtest.h>

namespace vk {
namespace {

using test::kWindows;

TEST(TextTest, EmptyInputsGiveEmptyResults) {
    EXPECT_EQ(to_utf8(std::wstring()), "");
    EXPECT_EQ(to_utf8(std::wstring_view()), "");
    EXPECT_EQ(to_utf8(std::filesystem::path()), "");
    EXPECT_EQ(from_utf8(""), L"");
    EXPECT_EQ(console_bytes_to_utf8(""), "");
    EXPECT_EQ(path_to_utf8(std::filesystem::path()), "");
    EXPECT_TRUE(fits_ansi_code_page(L""));
}

TEST(TextTest, RoundTripsEveryPlane) {
    // ASCII, Latin-1, BMP (CJK, the euro sign) and a supplementary-plane character.
    const std::string utf8 = "a\xC3\xA7\xE4\xB8\xAD\xE2\x82\xAC\xF0\x9F\x8E\xAE";
    const std::wstring wide = from_utf8(utf8);
    EXPECT_EQ(wide.size(), kWindows ? 6u : 5u); // a surrogate pair on Windows
    EXPECT_EQ(to_utf8(wide), utf8);
    const std::filesystem::path path = path_from_utf8(utf8);
    EXPECT_EQ(to_utf8(path), utf8);
    EXPECT_EQ(path_to_utf8(path), utf8);
    EXPECT_EQ(path.filename().native().size(), kWindows ? 6u : utf8.size());
}

TEST(TextTest, IllFormedInputIsSubstituted) {
    const std::string replacement = "\xEF\xBF\xBD";
    // An unpaired surrogate on both targets.
    EXPECT_EQ(to_utf8(std::wstring{L'x', wchar_t(0xD800), L'y'}), "x" + replacement + "y");
    // Invalid UTF-8 never makes the conversion fail.
    const std::wstring wide = from_utf8("a\xFF"
                                        "b");
    ASSERT_EQ(wide.size(), 3u);
    EXPECT_EQ(wide[0], L'a');
    EXPECT_EQ(wide[1], wchar_t(0xFFFD));
    EXPECT_EQ(wide[2], L'b');
}

TEST(TextTest, ConsoleBytesKeepUtf8AndDecodeTheRest) {
    EXPECT_EQ(console_bytes_to_utf8("plain ascii"), "plain ascii");
    EXPECT_EQ(console_bytes_to_utf8("ol\xC3\xA1"), "ol\xC3\xA1");
    // 0xC4 alone is not UTF-8: a box-drawing line in the OEM code page 437, an A
    // with diaeresis in Latin-1 on the host port.
    const std::string expected = kWindows ? "\xE2\x94\x80" : "\xC3\x84";
    EXPECT_EQ(console_bytes_to_utf8("x\xC4"), "x" + expected);
}

TEST(TextTest, CountsUtf16Units) {
    // Two units for the character outside the basic plane, on both targets.
    const std::u16string units = to_utf16_units(path_from_utf8("a\xC3\xA7\xF0\x9F\x8E\xAE"));
    EXPECT_EQ(units, std::u16string(u"a\u00E7\U0001F3AE"));
    EXPECT_EQ(units.size(), 4u);
}

TEST(TextTest, UpperCasesOnlyAsciiLetters) {
    EXPECT_EQ(to_upper_ascii("1st_read.bin"), "1ST_READ.BIN");
    EXPECT_EQ(to_upper_ascii("\xC3\xA7z"), "\xC3\xA7Z");
    EXPECT_EQ(to_upper_ascii(""), "");
}

TEST(TextTest, AnsiCodePageFit) {
    EXPECT_TRUE(fits_ansi_code_page(L"C:\\Jogos\\kit"));
    EXPECT_TRUE(fits_ansi_code_page(from_utf8("ol\xC3\xA1")));
    // A CJK character, and one whose best-fit look-alike (A) must not count.
    EXPECT_EQ(fits_ansi_code_page(from_utf8("\xE4\xB8\xAD")), !kWindows);
    EXPECT_EQ(fits_ansi_code_page(from_utf8("\xC4\x80")), !kWindows);
    EXPECT_FALSE(fits_ansi_code_page(std::wstring{L'a', wchar_t(0xDC00)}));
}

// The decision with the code page given, as Windows with its UTF-8 system option
// (65001) and with a Western code page (1252) take it.
TEST(TextTest, CodePageFitByCodePage) {
    const std::wstring ascii = L"C:\\Jogos\\kit", accented = from_utf8("ol\xC3\xA1"),
                       cjk = from_utf8("\xE4\xB8\xAD"), bestFit = from_utf8("\xC4\x80"),
                       emoji = from_utf8("\xF0\x9F\x98\x80"),
                       loneLow = std::wstring{L'a', wchar_t(0xDC00)},
                       loneHigh = std::wstring{L'a', wchar_t(0xD800)};
    struct Case {
        const std::wstring& text;
        unsigned codePage;
        bool windows;
        bool host; // only ASCII is sure to fit a code page the host does not know
    };
    const Case cases[] = {
        {ascii, 65001, true, true},      {accented, 65001, true, true},
        {cjk, 65001, true, true},        {bestFit, 65001, true, true},
        {emoji, 65001, true, true},      {loneLow, 65001, false, false},
        {loneHigh, 65001, false, false}, {ascii, 1252, true, true},
        {accented, 1252, true, false},   {cjk, 1252, false, false},
        {bestFit, 1252, false, false},   {loneLow, 1252, false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(fits_code_page(c.text, c.codePage), kWindows ? c.windows : c.host)
            << to_utf8(c.text) << " in code page " << c.codePage;
    }
    EXPECT_TRUE(fits_code_page(L"", 1252));
    EXPECT_TRUE(fits_code_page(L"", 65001));
}

TEST(TextTest, DescribesSystemErrorsWithTheirNumber) {
    const std::string text = describe_error(std::error_code(2, std::system_category()));
    ASSERT_GT(text.size(), 4u);
    EXPECT_EQ(text.substr(text.size() - 4), " (2)");
    const char last = text[text.size() - 5];
    EXPECT_NE(last, '.');
    EXPECT_NE(last, '\n');
    EXPECT_NE(last, ' ');
}

TEST(TextTest, UnknownOrForeignCodesGiveTheCategoryMessage) {
    const std::error_code unknown(0x7FFFFFF0, std::system_category());
    const std::string text = describe_error(unknown);
    EXPECT_FALSE(text.empty());
    EXPECT_EQ(text.find("(2147483632)"), std::string::npos);

    const std::error_code generic = std::make_error_code(std::errc::no_space_on_device);
    EXPECT_EQ(describe_error(generic), generic.message());
}

TEST(TextTest, TomlEscape) {
    EXPECT_EQ(toml_escape("C:\\Jogos\\Varnok"), "C:\\\\Jogos\\\\Varnok");
    EXPECT_EQ(toml_escape("a \"b\"\n\t\x01\x7F\xC3\xA7"),
              "a \\\"b\\\"\\n\\t\\u0001\\u007F\xC3\xA7");
    EXPECT_EQ(toml_escape(""), "");
}

TEST(TextTest, RecognisesWellFormedUtf8) {
    struct Case {
        const char* bytes;
        bool valid;
    };
    const Case cases[] = {
        {"", true},
        {"abc", true},
        {"\xC3\xA7", true},
        {"\xF0\x9F\x8E\xAE", true},
        {"\xC0\xAF", false},         // overlong
        {"\xED\xA0\x80", false},     // surrogate
        {"\xF4\x90\x80\x80", false}, // beyond U+10FFFF
        {"\xE2\x82", false},         // truncated
        {"\x80", false},             // lone continuation
    };
    for (const Case& c : cases) {
        EXPECT_EQ(is_valid_utf8(c.bytes), c.valid) << c.bytes;
    }
}

} // namespace
} // namespace vk
