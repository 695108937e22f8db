/*
 * Checks that preferred_ui_languages builds its list from LANGUAGE, LC_ALL, LC_MESSAGES and LANG,
 * and that choose_language picks a table from that list. LocaleEnvironment saves and clears the
 * four variables while a case runs and restores them in its destructor, so the environment is the
 * same after the tests as before.
 */
#include "gui/localisation.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace vk::ui {
namespace {

// Sets the locale variables for one test and puts the old values back afterwards.
class LocaleEnvironment {
  public:
    LocaleEnvironment() {
        for (int i = 0; i < 4; ++i) {
            const char* value = std::getenv(kNames[i]);
            saved_[i] = value ? std::optional<std::string>(value) : std::nullopt;
            unsetenv(kNames[i]);
        }
    }
    ~LocaleEnvironment() {
        for (int i = 0; i < 4; ++i) {
            if (saved_[i]) {
                setenv(kNames[i], saved_[i]->c_str(), 1);
            } else {
                unsetenv(kNames[i]);
            }
        }
    }
    static constexpr const char* kNames[4] = {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"};

  private:
    std::optional<std::string> saved_[4];
};

TEST(LocalisationPosixTest, PreferredLanguageComesFromTheLocaleVariables) {
    struct Case {
        const char* language;
        const char* lcAll;
        const char* lcMessages;
        const char* lang;
        std::vector<std::wstring> expected;
    };
    // LANGUAGE wins, then LC_ALL, LC_MESSAGES and LANG. The codeset after '.' and the modifier
    // after '@' are dropped, and '_' becomes '-'. C, POSIX and C.UTF-8 give an empty list. For a
    // colon list the expected result holds just its first entry.
    const Case cases[] = {
        {nullptr, nullptr, nullptr, nullptr, {}},
        {nullptr, nullptr, nullptr, "pt_BR.UTF-8", {L"pt-BR"}},
        {nullptr, nullptr, nullptr, "en_US", {L"en-US"}},
        {nullptr, nullptr, nullptr, "de_DE@euro", {L"de-DE"}},
        {nullptr, nullptr, nullptr, "C", {}},
        {nullptr, nullptr, nullptr, "POSIX", {}},
        {nullptr, nullptr, nullptr, "C.UTF-8", {}},
        {nullptr, nullptr, "pt_BR.UTF-8", "en_US.UTF-8", {L"pt-BR"}},
        {nullptr, "en_US.UTF-8", "pt_BR.UTF-8", "pt_BR.UTF-8", {L"en-US"}},
        {"pt_BR:en_US", "en_US.UTF-8", nullptr, "en_US.UTF-8", {L"pt-BR"}},
        {"", nullptr, nullptr, "pt_BR.UTF-8", {L"pt-BR"}}, // empty means unset
        {"pt", nullptr, nullptr, nullptr, {L"pt"}},
    };
    for (const Case& c : cases) {
        // Constructed per case, so each one starts with all four variables unset.
        LocaleEnvironment environment;
        const char* values[4] = {c.language, c.lcAll, c.lcMessages, c.lang};
        for (int i = 0; i < 4; ++i) {
            if (values[i]) {
                setenv(LocaleEnvironment::kNames[i], values[i], 1);
            }
        }
        EXPECT_EQ(preferred_ui_languages(), c.expected)
            << (c.language ? c.language : "-") << " " << (c.lcAll ? c.lcAll : "-") << " "
            << (c.lcMessages ? c.lcMessages : "-") << " " << (c.lang ? c.lang : "-");
    }
}

TEST(LocalisationPosixTest, BrazilianLocaleChoosesPortuguese) {
    LocaleEnvironment environment;
    setenv("LANG", "pt_BR.UTF-8", 1);
    EXPECT_EQ(choose_language("", preferred_ui_languages()), "pt-BR");
    setenv("LANG", "pt_PT.UTF-8", 1);
    // pt_PT becomes pt-PT, which neither table has, so the choice falls back to en-US.
    EXPECT_EQ(choose_language("", preferred_ui_languages()), "en-US");
}

} // namespace
} // namespace vk::ui
