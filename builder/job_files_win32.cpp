#include "builder/job_files.h"

#include "foundation/process.h"
#include "foundation/text.h"

#include <windows.h>

#include <string>

namespace vk::builder {

bool JobLock::acquire(const std::filesystem::path& file) {
    release();
    HANDLE h = CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                           FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        return false;
    }
    file_ = file;
    handle_ = reinterpret_cast<long long>(h);
    return true;
}

void JobLock::release() {
    if (handle_ != -1) {
        CloseHandle(reinterpret_cast<HANDLE>(handle_));
        handle_ = -1;
    }
}

std::error_code probe_new_file(const std::filesystem::path& file) {
    HANDLE h = CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                           FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        return std::error_code(static_cast<int>(GetLastError()), std::system_category());
    }
    CloseHandle(h);
    return {};
}

std::filesystem::path cache_key_path(const std::filesystem::path& out) {
    std::wstring key = out.native();
    if (!key.empty()) {
        CharLowerBuffW(key.data(), static_cast<DWORD>(key.size()));
    }
    return key;
}

} // namespace vk::builder

namespace vk::builder {

std::vector<std::filesystem::path> system_cache_bases() {
    std::vector<std::filesystem::path> bases;
    for (const wchar_t* name : {L"LOCALAPPDATA", L"ProgramData"}) {
        const std::wstring value = vk::get_env(name);
        if (!value.empty()) {
            bases.push_back(std::filesystem::path(value) / L"VarnokRecomp");
        }
    }
    return bases;
}

std::wstring cmake_path(const std::filesystem::path& path) {
    std::wstring text = path.native();
    for (wchar_t& ch : text) {
        if (ch == L'\\') {
            ch = L'/';
        }
    }
    return text;
}

std::wstring compiler_arguments(const Toolchain&) {
    return L" -DCMAKE_C_COMPILER=cl -DCMAKE_CXX_COMPILER=cl";
}

std::string compiler_description(const Toolchain& toolchain) {
    return "Compilador: MSVC " + toolchain.msvcVersion + ", SDK do Windows " +
           toolchain.sdkVersion + "\nRuntime do MSVC: " + vk::to_utf8(toolchain.crtDir.filename()) +
           "\n";
}

} // namespace vk::builder
