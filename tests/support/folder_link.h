// A link to a folder for tests of walks that must not follow links: a symbolic link on
// the host, a junction (made by cmd's mklink, which needs no privilege) on Windows.
// Wine cannot make junctions everywhere: a test that gets false skips with that reason.
#pragma once

#include "foundation/file_util.h"
#include "foundation/process.h"
#include "foundation/text.h"
#include "tests/support/platform.h"

#include <filesystem>
#include <system_error>

namespace vk::test {

inline bool make_folder_link(const std::filesystem::path& link,
                             const std::filesystem::path& target) {
    if constexpr (kWindows) {
        const std::wstring command = L"cmd.exe /d /c mklink /J " + quote_arg(wide_from_path(link)) +
                                     L" " + quote_arg(wide_from_path(target));
        run_process(command, {}, {}, nullptr, nullptr, false, 60000);
    } else {
        std::error_code ec;
        std::filesystem::create_directory_symlink(target, link, ec);
    }
    return vk::is_link(link);
}

inline const char* const kNoFolderLink =
    "this system cannot make a folder link here (Wine before reparse-point support)";

} // namespace vk::test
