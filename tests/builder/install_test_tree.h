// Folder trees for the installation tests: written from and read into a map of
// '/'-separated relative path to content.
#pragma once

#include "builder/install.h"
#include "foundation/text.h"
#include "tests/support/platform.h"
#include "tests/support/temp_dir.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace vk::builder::test {

using Tree = std::map<std::string, std::string>;

// The UTF-8 form with '/' as separator (a backslash is a legal character on the host).
inline std::string generic_utf8(const std::filesystem::path& p) {
    std::string text = to_utf8(p);
    if (vk::test::kWindows) {
        std::replace(text.begin(), text.end(), '\\', '/');
    }
    return text;
}

inline const std::string kExe = vk::test::kWindows ? "Varnok.exe" : "Varnok";
inline const std::string kLib = vk::test::kWindows ? "SDL3.dll" : "libSDL3.so";

inline void make_tree(const std::filesystem::path& dir, const Tree& tree) {
    std::filesystem::create_directories(dir);
    for (const auto& [relative, content] : tree) {
        vk::test::write_file(dir / path_from_utf8(relative), content);
    }
}

// Regular files only; links are not followed.
inline Tree read_tree(const std::filesystem::path& dir) {
    Tree tree;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir)) {
        if (entry.is_regular_file() && !entry.is_symlink()) {
            tree[generic_utf8(entry.path().lexically_relative(dir))] =
                vk::test::read_file(entry.path());
        }
    }
    return tree;
}

inline Tree without_markers(Tree tree) {
    tree.erase(".vk-package");
    tree.erase(".vk-install");
    return tree;
}

inline Tree merged(Tree a, const Tree& b) {
    a.insert(b.begin(), b.end());
    return a;
}

// A package of the given version, as the package step lays it out.
inline Tree package(const std::string& version) {
    return {
        {kExe, "game " + version},
        {"LEIA-ME.txt", "leia " + version},
        {"VERSAO.txt", version},
        {kLib, "lib " + version},
        {"data/boot.bin", "boot " + version},
        {"data/video/intro.mp4", "intro " + version},
        {"licencas/VarnokRecompiled-MIT.txt", "mit " + version},
    };
}

// "<stem>.anterior-YYYYmmdd-HHMMSS-<6 hex>".
inline bool is_archive_name(const std::string& name, const std::string& stem) {
    const std::string prefix = stem + ".anterior-";
    if (!name.starts_with(prefix) || name.size() != prefix.size() + 22) {
        return false;
    }
    const std::string rest = name.substr(prefix.size());
    for (std::size_t i = 0; i < rest.size(); ++i) {
        const char ch = rest[i];
        const bool ok = i == 8 || i == 15 ? ch == '-'
                        : i > 15          ? (ch >= '0' && ch <= '9') || (ch >= 'a' && ch <= 'f')
                                          : ch >= '0' && ch <= '9';
        if (!ok) {
            return false;
        }
    }
    return true;
}

// Entries of a folder whose names begin with the prefix, sorted.
inline std::vector<std::filesystem::path> entries_starting(const std::filesystem::path& dir,
                                                           const std::string& prefix) {
    std::vector<std::filesystem::path> found;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        if (to_utf8(entry.path().filename()).starts_with(prefix)) {
            found.push_back(entry.path());
        }
    }
    std::sort(found.begin(), found.end());
    return found;
}

// Names of the entries of a folder, sorted.
inline std::vector<std::string> entry_names(const std::filesystem::path& dir) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        names.push_back(to_utf8(entry.path().filename()));
    }
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace vk::builder::test
