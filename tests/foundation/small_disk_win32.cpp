// Under Wine the small file system is a tmpfs mounted on the Linux host, through Wine's
// own way of starting a host program (start /unix); the test sees it through the Z:
// drive, and Wine turns the host's "no space left" into ERROR_DISK_FULL as Windows
// reports it. Mounting needs root on the host (CI runs as root); on Windows itself, or
// when the mount is refused, the tests skip.
#include "tests/foundation/small_disk.h"

#include "foundation/file_util.h"
#include "foundation/process.h"
#include "foundation/text.h"

#include <windows.h>

#include <algorithm>
#include <fstream>
#include <vector>

namespace vk::test {

namespace {

bool under_wine() {
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

// Runs a shell command line on the Linux host and waits for it.
void host_shell(const std::string& script) {
    vk::run_process(L"start.exe /wait /unix /bin/sh -c " + vk::quote_arg(vk::from_utf8(script)), {},
                    {}, {}, nullptr, false, 60000);
}

} // namespace

SmallDisk::SmallDisk(std::uint64_t bytes) {
    if (!under_wine()) {
        why_ = "a small file system is mounted on the Linux host, under Wine only";
        return;
    }
    const std::string folder = "/tmp/vk-disk-" + vk::random_hex_token();
    host_shell("mkdir -p '" + folder + "' && mount -t tmpfs -o size=" + std::to_string(bytes) +
               " tmpfs '" + folder + "'");
    std::wstring path = L"Z:" + vk::from_utf8(folder) + L"/";
    std::replace(path.begin(), path.end(), L'/', L'\\');
    // start /wait does not wait for a host program: the disk is there when its size
    // shows.
    bool mounted = false;
    for (int attempt = 0; attempt < 200 && !mounted; ++attempt) {
        ULARGE_INTEGER total{};
        mounted = GetDiskFreeSpaceExW(path.c_str(), nullptr, &total, nullptr) &&
                  total.QuadPart <= bytes + 1024 * 1024;
        if (!mounted) {
            Sleep(50);
        }
    }
    if (!mounted) {
        why_ = "no tmpfs mounted on the host (mounting needs root)";
        host_shell("umount -l '" + folder + "'; rmdir '" + folder + "'");
        return;
    }
    path.pop_back();
    path_ = path;
}

SmallDisk::SmallDisk(std::uint64_t bytes, const std::filesystem::path&) : SmallDisk(bytes) {}

SmallDisk::~SmallDisk() {
    if (!path_.empty()) {
        std::string folder = vk::to_utf8(path_).substr(2);
        std::replace(folder.begin(), folder.end(), '\\', '/');
        host_shell("umount -l '" + folder + "'; rmdir '" + folder + "'");
        for (int attempt = 0;
             attempt < 200 && GetFileAttributesW(path_.c_str()) != INVALID_FILE_ATTRIBUTES;
             ++attempt) {
            Sleep(50);
        }
    }
}

// ERROR_DISK_FULL, or ERROR_HANDLE_DISK_FULL.
bool is_disk_full(const std::error_code& ec) {
    return ec.category() == std::system_category() && (ec.value() == 112 || ec.value() == 39);
}

std::uint64_t fill_disk(const std::filesystem::path& file) {
    std::ofstream out(file, std::ios::binary | std::ios::app);
    const std::vector<char> zeros(4096);
    std::uint64_t total = 0;
    while (out.write(zeros.data(), static_cast<std::streamsize>(zeros.size())) && out.flush()) {
        total += zeros.size();
    }
    return total;
}

} // namespace vk::test
