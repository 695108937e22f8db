/*
 * Real InstallFileSystem over std::filesystem and the foundation helpers. Each changing call first
 * reports its kind to before_install_call and then acts, so an end-to-end hold can stop just
 * before it. is_link only asks and is not reported. real_install_file_system hands out one shared
 * instance.
 */
#include "builder/install_fs.h"

#include "foundation/file_util.h"

#include <cerrno>
#include <fstream>

namespace vk::builder {

namespace fs = std::filesystem;

namespace {

class RealInstallFileSystem final : public InstallFileSystem {
  public:
    std::error_code rename(const fs::path& from, const fs::path& to) override {
        before_install_call("rename");
        std::error_code ec;
        // symlink_status counts a link at `to` as existing, even a dangling one. If the query
        // itself fails, nothing is taken to be there and rename_entry decides.
        if (fs::exists(fs::symlink_status(to, ec))) {
            return std::make_error_code(std::errc::file_exists);
        }
        return rename_entry(from, to);
    }

    std::error_code create_directories(const fs::path& dir) override {
        before_install_call("create_directories");
        std::error_code ec;
        fs::create_directories(dir, ec);
        return ec;
    }

    std::error_code copy(const fs::path& from, const fs::path& to) override {
        before_install_call("copy");
        // Tested first, so a link is copied as a link and never followed into its target.
        if (is_link(from)) {
            return vk::copy_link(from, to);
        }
        // The helper's failed-path output is not used here.
        fs::path failed;
        return vk::copy_new_file(from, to, failed);
    }

    std::error_code write(const fs::path& file, const std::string& bytes) override {
        before_install_call("write");
        errno = 0;
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        if (out) {
            out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
            out.close();
            if (!out.fail()) {
                return {};
            }
        }
        // EIO when the stream failed without setting errno.
        return std::error_code(errno != 0 ? errno : EIO, std::generic_category());
    }

    std::error_code remove(const fs::path& file) override {
        before_install_call("remove");
        std::error_code ec;
        fs::remove(file, ec);
        return ec;
    }

    std::error_code remove_tree(const fs::path& dir) override {
        before_install_call("remove_tree");
        std::error_code ec;
        vk::remove_tree(dir, ec);
        return ec;
    }

    bool is_link(const fs::path& entry) override { return vk::is_link(entry); }
};

} // namespace

InstallFileSystem& real_install_file_system() {
    // A function-local static: built on first use and shared by every caller.
    static RealInstallFileSystem instance;
    return instance;
}

} // namespace vk::builder
