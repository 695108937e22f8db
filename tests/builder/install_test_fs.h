// A file system for the installation tests: passes every call to the disk, except the
// n-th call of one kind (optionally only calls whose paths match), which either fails
// with a chosen error or halts the installation there. Chosen folders can be shown as
// links.
//
// Halting throws `Halted`. The installation handles failures by error code and
// std::exception only and makes no change to the disk while unwinding, so the disk is
// left exactly as a process killed at that call would leave it. `exitProcess` ends the
// process for real instead (for death tests).
#pragma once

#include "builder/install_fs.h"

#include <cstdlib>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <vector>

namespace vk::builder::test {

enum class Op { Rename, CreateDirectories, Copy, Write, Remove, RemoveTree };

struct Halted {};

inline constexpr int kHaltExitCode = 86;

class FaultyFileSystem final : public InstallFileSystem {
  public:
    using Match =
        std::function<bool(const std::filesystem::path& a, const std::filesystem::path& b)>;

    void failAt(Op op, int nth, std::error_code error, Match match = {}) {
        arm(op, nth, error, false, false, std::move(match));
    }
    // Fails the n-th matching call and every later one.
    void failFrom(Op op, int nth, std::error_code error, Match match = {}) {
        arm(op, nth, error, false, true, std::move(match));
    }
    void haltAt(Op op, int nth, Match match = {}) {
        arm(op, nth, {}, true, false, std::move(match));
    }
    void clear() { armed_ = false; }

    bool exitProcess = false;

    bool triggered() const { return triggered_; }
    int calls(Op op) const {
        const auto it = calls_.find(op);
        return it == calls_.end() ? 0 : it->second;
    }

    std::error_code rename(const std::filesystem::path& from,
                           const std::filesystem::path& to) override {
        if (auto error = check(Op::Rename, from, to)) {
            return *error;
        }
        return real_install_file_system().rename(from, to);
    }
    std::error_code create_directories(const std::filesystem::path& dir) override {
        if (auto error = check(Op::CreateDirectories, dir, {})) {
            return *error;
        }
        return real_install_file_system().create_directories(dir);
    }
    std::error_code copy(const std::filesystem::path& from,
                         const std::filesystem::path& to) override {
        if (auto error = check(Op::Copy, from, to)) {
            return *error;
        }
        if (pretendLinks.count(from) != 0) {
            // The link made anew: a file that says where the old one pointed.
            copiedLinks.push_back(from);
            return real_install_file_system().write(to, "link " + from.string());
        }
        return real_install_file_system().copy(from, to);
    }
    std::error_code write(const std::filesystem::path& file, const std::string& bytes) override {
        if (auto error = check(Op::Write, file, {})) {
            return *error;
        }
        return real_install_file_system().write(file, bytes);
    }
    std::error_code remove(const std::filesystem::path& file) override {
        if (auto error = check(Op::Remove, file, {})) {
            return *error;
        }
        return real_install_file_system().remove(file);
    }
    std::error_code remove_tree(const std::filesystem::path& dir) override {
        if (auto error = check(Op::RemoveTree, dir, {})) {
            return *error;
        }
        return real_install_file_system().remove_tree(dir);
    }
    bool is_link(const std::filesystem::path& entry) override {
        return pretendLinks.count(entry) != 0 || real_install_file_system().is_link(entry);
    }

    // Entries shown to the installation as links (a junction where the system cannot
    // make one), and the ones it copied as links.
    std::set<std::filesystem::path> pretendLinks;
    std::vector<std::filesystem::path> copiedLinks;

  private:
    void arm(Op op, int nth, std::error_code error, bool halt, bool repeat, Match match) {
        armed_ = true;
        op_ = op;
        nth_ = nth;
        error_ = error;
        halt_ = halt;
        repeat_ = repeat;
        match_ = std::move(match);
        matched_ = 0;
    }

    std::optional<std::error_code> check(Op op, const std::filesystem::path& a,
                                         const std::filesystem::path& b) {
        ++calls_[op];
        if (!armed_ || op_ != op || (match_ && !match_(a, b))) {
            return std::nullopt;
        }
        ++matched_;
        if (matched_ != nth_ && !(repeat_ && matched_ > nth_)) {
            return std::nullopt;
        }
        triggered_ = true;
        if (halt_) {
            if (exitProcess) {
                std::_Exit(kHaltExitCode);
            }
            throw Halted{};
        }
        return error_;
    }

    bool armed_ = false;
    Op op_ = Op::Rename;
    int nth_ = 0;
    std::error_code error_;
    bool halt_ = false;
    bool repeat_ = false;
    Match match_;
    std::map<Op, int> calls_;
    int matched_ = 0;
    bool triggered_ = false;
};

} // namespace vk::builder::test
