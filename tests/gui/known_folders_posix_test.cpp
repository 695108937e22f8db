/*
 * Checks how documents_folder and local_app_data_folder resolve on POSIX from HOME,
 * XDG_DOCUMENTS_DIR and XDG_DATA_HOME. FolderEnvironment saves and clears the three variables for
 * one case and restores their previous values in its destructor, so every case starts with none
 * set and the process environment is unchanged afterwards.
 */
#include "gui/known_folders.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace vk::ui {
namespace {

namespace fs = std::filesystem;

class FolderEnvironment {
  public:
    FolderEnvironment() {
        for (int i = 0; i < 3; ++i) {
            const char* value = std::getenv(kNames[i]);
            saved_[i] = value ? std::optional<std::string>(value) : std::nullopt;
            unsetenv(kNames[i]);
        }
    }
    ~FolderEnvironment() {
        for (int i = 0; i < 3; ++i) {
            if (saved_[i]) {
                setenv(kNames[i], saved_[i]->c_str(), 1);
            } else {
                unsetenv(kNames[i]);
            }
        }
    }
    static constexpr const char* kNames[3] = {"HOME", "XDG_DOCUMENTS_DIR", "XDG_DATA_HOME"};

  private:
    std::optional<std::string> saved_[3];
};

TEST(KnownFoldersPosixTest, XdgVariablesThenHome) {
    struct Case {
        const char* home;
        const char* documents;
        const char* data;
        fs::path expectedDocuments;
        fs::path expectedData;
    };
    const Case cases[] = {
        {"/home/ana", nullptr, nullptr, "/home/ana/Documents", "/home/ana/.local/share"},
        {"/home/ana", "/home/ana/Documentos", "/srv/dados", "/home/ana/Documentos", "/srv/dados"},
        {"/home/ana", "", "", "/home/ana/Documents", "/home/ana/.local/share"},
        // Relative values are not to be used, by the XDG rules.
        {"/home/ana", "Documentos", "dados", "/home/ana/Documents", "/home/ana/.local/share"},
        {nullptr, "/d\xC3\xA9/docs", nullptr, "/d\xC3\xA9/docs", {}},
        {nullptr, nullptr, nullptr, {}, {}},
        {"relative", nullptr, nullptr, {}, {}},
    };
    for (const Case& c : cases) {
        // Created inside the loop, so each case begins with all three unset and never sees the
        // previous case's values.
        FolderEnvironment environment;
        const char* values[3] = {c.home, c.documents, c.data};
        for (int i = 0; i < 3; ++i) {
            if (values[i]) {
                setenv(FolderEnvironment::kNames[i], values[i], 1);
            }
        }
        // An XDG value counts only when it is absolute. An empty or relative value falls back to
        // HOME plus Documents or .local/share. An absolute XDG_DOCUMENTS_DIR works even without
        // HOME. With no absolute HOME the fallback is an empty path, so "relative" gives empty
        // results.
        EXPECT_EQ(documents_folder(), c.expectedDocuments) << (c.home ? c.home : "-");
        EXPECT_EQ(local_app_data_folder(), c.expectedData) << (c.home ? c.home : "-");
    }
}

} // namespace
} // namespace vk::ui
