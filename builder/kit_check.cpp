/*
 * Checks that a source kit and its third-party sources are complete before a build.
 * check_source_kit returns the first problem as a message, or an empty string when all is present.
 * The toml++ folder is looked for inside the kit first, then beside the SDL3 sources.
 * default_kit_dir accepts "kit" beside the executable only when it holds a CMakeLists.txt.
 */
#include "builder/kit_check.h"

#include "foundation/file_util.h"
#include "foundation/text.h"

#include <system_error>

namespace vk {

namespace {

bool is_regular(const std::filesystem::path& p) {
    std::error_code ec;
    // With the error-code overload, a missing or unreadable entry gives false without throwing;
    // folders also give false.
    return std::filesystem::is_regular_file(p, ec);
}

// Tested in this order; the first one missing is the one reported.
constexpr const char* kRequiredKitFiles[] = {
    "CMakeLists.txt",
    "LICENSE",
    "VERSION",
    "config/varnok.toml",
    "app/CMakeLists.txt",
    "runtime/CMakeLists.txt",
    "native/CMakeLists.txt",
    "legacy/CMakeLists.txt",
    "transitional/CMakeLists.txt",
    "translator/CMakeLists.txt",
    "tools/CMakeLists.txt",
    "tools/vk-extract/CMakeLists.txt",
    "tools/dist/LEIA-ME.txt",
    "cmake/VKIcone.cmake",
    "app/res/varnok.ico",
    "app/res/varnok.rc.in",
    "third_party/vulkan/vulkan/vulkan.h",
};

} // namespace

std::filesystem::path default_kit_dir() {
    const std::filesystem::path kit = exe_dir() / "kit";
    // An empty path means no usable kit was found.
    return is_regular(kit / "CMakeLists.txt") ? kit : std::filesystem::path();
}

namespace builder {

std::string check_source_kit(const std::filesystem::path& kit, const std::filesystem::path& sdl3) {
    for (const char* item : kRequiredKitFiles) {
        const std::filesystem::path p = kit / path_from_utf8(item);
        if (!is_regular(p)) {
            // Only the first missing file is reported, in list order.
            return "kit de fontes incompleto: falta " + to_utf8(p);
        }
    }
    if (!is_regular(sdl3 / "CMakeLists.txt")) {
        return "fontes do SDL3 nao encontradas em " + to_utf8(sdl3);
    }
    // Checked after SDL3 because the fallback location is derived from the SDL3 path.
    const std::filesystem::path toml = find_toml_sources(kit, sdl3);
    if (!is_regular(toml / "CMakeLists.txt")) {
        return "fontes do toml++ nao encontradas em " + to_utf8(toml);
    }
    return {};
}

std::filesystem::path find_toml_sources(const std::filesystem::path& kit,
                                        const std::filesystem::path& sdl3) {
    const std::filesystem::path inKit = kit / "third_party" / "tomlplusplus";
    if (is_regular(inKit / "CMakeLists.txt")) {
        return inKit;
    }
    // A trailing separator ("D:/src/SDL3/") still names the folder SDL3, whose parent is wanted.
    const std::filesystem::path folder = sdl3.has_filename() ? sdl3 : sdl3.parent_path();
    // Example: "D:/src/SDL3/" and "D:/src/SDL3" both give "D:/src/tomlplusplus-src".
    return folder.parent_path() / "tomlplusplus-src";
}

} // namespace builder
} // namespace vk
