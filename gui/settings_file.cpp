#include "gui/settings_file.h"

#include <cstring>
#include <fstream>

namespace vk::ui {

std::filesystem::path settings_file_path(const std::filesystem::path& localAppData,
                                         const char* fileName) {
    if (localAppData.empty()) {
        return {};
    }
    return localAppData / "VarnokRecomp" / fileName;
}

std::optional<std::string> value_after_key(const std::string& line, const char* key) {
    const std::size_t length = std::strlen(key);
    if (line.compare(0, length, key) != 0) {
        return std::nullopt;
    }
    return line.substr(length);
}

std::optional<std::vector<std::string>> read_setting_lines(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        lines.push_back(std::move(line));
    }
    return lines;
}

void write_settings_file(const std::filesystem::path& path, const std::string& header,
                         const std::vector<std::pair<std::string, std::string>>& keyValues) {
    if (path.empty()) {
        return;
    }
    std::error_code ignored;
    std::filesystem::create_directories(path.parent_path(), ignored);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << "# " << header << '\n';
    for (const auto& [key, value] : keyValues) {
        out << key << '=' << value << '\n';
    }
}

} // namespace vk::ui
