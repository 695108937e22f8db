// The recompiler's own files (generated sources, analysis reports) are written through
// here: a file that cannot be written ends the run with its name and the system's error,
// so the build job can tell a full disk or an access refused from a fault of the
// recompiler.
#pragma once

#include "foundation/file_write.h"
#include "foundation/text.h"

#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>

namespace vk::recomp {

struct WriteError : std::runtime_error {
    WriteError(const std::string& message, std::error_code code)
        : std::runtime_error(message), code(code) {}
    std::error_code code;
};

// Creates or truncates `path` with `content`; throws WriteError
// "falha ao gravar <path> (<the system's error>)".
inline void write_output(const std::filesystem::path& path, std::string_view content) {
    if (const std::error_code ec = vk::write_file(path, content)) {
        throw WriteError("falha ao gravar " + to_utf8(path) + " (" + describe_error(ec) + ")", ec);
    }
}

} // namespace vk::recomp
