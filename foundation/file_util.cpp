#include "foundation/file_util.h"

#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>
#include <vector>

namespace vk {

namespace fs = std::filesystem;

namespace {

// "\\?\X:" followed by anything.
bool is_prefixed_drive_path(const fs::path::string_type& s) {
    // Six characters are the least that can match: the four-character prefix, a drive letter and a
    // colon; shorter strings would be indexed past their end.
    if (s.size() < 6) {
        return false;
    }
    const auto c = s[4];
    return s[0] == '\\' && s[1] == '\\' && s[2] == '?' && s[3] == '\\' &&
           ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) && s[5] == ':';
}

// The standard's update_existing copy, written out: MinGW's library takes any two
// files for the same one (its stat has no inode numbers) and refuses the copy.
void copy_file_if_newer(const fs::path& from, const fs::path& to) {
    if (fs::exists(to)) {
        // Equal times count as up to date, and copy_new_file gives the copy the source's time, so
        // an unchanged source is not copied again.
        if (fs::last_write_time(to) >= fs::last_write_time(from)) {
            return;
        }
        // The old target must go first because copy_new_file refuses a target that already exists.
        fs::remove(to);
    }
    copy_new_file(from, to);
}

} // namespace

fs::path relative_to(const fs::path& p, const fs::path& base) {
    const auto& ps = p.native();
    const auto& bs = base.native();
    // The first four characters are dropped only when both sides carry the prefix, so \\?\C:\a\b
    // from \\?\C:\a gives b.
    if (is_prefixed_drive_path(ps) && is_prefixed_drive_path(bs)) {
        return fs::path(ps.substr(4)).lexically_relative(fs::path(bs.substr(4)));
    }
    return p.lexically_relative(base);
}

std::string random_hex_token() {
    std::random_device source;
    const unsigned a = source();
    const unsigned b = source();
    // Sixteen hex digits plus the terminator; snprintf cuts off anything longer.
    char text[17];
    std::snprintf(text, sizeof text, "%08x%08x", a, b);
    return text;
}

std::string read_text_trimmed(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return {};
    }
    std::ostringstream all;
    all << in.rdbuf();
    std::string text = all.str();
    // Only trailing line ends and spaces are stripped; tabs and leading whitespace stay.
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) {
        text.pop_back();
    }
    return text;
}

void copy_new_file(const fs::path& from, const fs::path& to) {
    fs::path failed;
    if (const std::error_code ec = copy_new_file(from, to, failed)) {
        // The exception's first path is the file the failure concerns and its second is the other
        // file of the pair.
        throw fs::filesystem_error("copy_file", failed, failed == to ? from : to, ec);
    }
}

namespace {

// The tree below `from` into `to`, entering no link.
void copy_tree(const fs::path& from, const fs::path& to) {
    for (const fs::directory_entry& entry : fs::directory_iterator(from)) {
        // The link test comes before is_directory, which would follow the link.
        if (is_link(entry.path())) {
            continue;
        }
        const fs::path target = to / entry.path().filename();
        if (entry.is_directory()) {
            fs::create_directories(target);
            copy_tree(entry.path(), target);
        } else if (entry.is_regular_file()) {
            copy_file_if_newer(entry.path(), target);
        }
    }
}

} // namespace

void copy_entry(const fs::path& from, const fs::path& to) {
    std::error_code ec;
    const fs::file_status status = fs::symlink_status(from, ec);
    // A failed status, a missing source among them, ends the copy without an error.
    if (ec || is_link(from)) {
        return;
    }
    if (fs::is_directory(status)) {
        fs::create_directories(to);
        copy_tree(from, to);
    } else if (fs::is_regular_file(status)) {
        if (to.has_parent_path()) {
            fs::create_directories(to.parent_path());
        }
        copy_file_if_newer(from, to);
    }
}

void remove_tree(const fs::path& path, std::error_code& ec) {
    ec.clear();
    std::error_code statusError;
    const fs::file_status status = fs::symlink_status(path, statusError);
    // A link whose status fails still falls through to removal; any other missing path is no
    // error.
    if (statusError && !is_link(path)) {
        if (statusError != std::errc::no_such_file_or_directory) {
            ec = statusError;
        }
        return;
    }
    if (!statusError && fs::is_directory(status) && !is_link(path)) {
        std::vector<fs::path> children;
        // Children are gathered first so that no removal happens while the folder is being walked.
        for (fs::directory_iterator it(path, ec), end; !ec && it != end; it.increment(ec)) {
            children.push_back(it->path());
        }
        for (const fs::path& child : children) {
            if (!ec) {
                remove_tree(child, ec);
            }
        }
        if (ec) {
            return;
        }
    }
    ec = detail::remove_one(path);
}

} // namespace vk
