// Test helpers: a temporary folder removed with its contents at the end of a test,
// and whole-file reads and writes.
#pragma once

#include <filesystem>
#include <string>

namespace vk::test {

class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::filesystem::path& child) const {
        return path_ / child;
    }

  private:
    std::filesystem::path path_;
};

// Writes the bytes, creating the parent folders.
void write_file(const std::filesystem::path& path, const std::string& bytes);
// The whole file, or an empty string when it cannot be read.
std::string read_file(const std::filesystem::path& path);

} // namespace vk::test
