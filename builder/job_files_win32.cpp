/*
 * Windows versions of the job's platform-specific file effects. The lock and the probe both rely
 * on FILE_FLAG_DELETE_ON_CLOSE, so closing the handle removes the file. Paths are folded to lower
 * case. Ownership compares the folder's owner SID with the token's user and then with its default
 * owner. The cache bases come from LOCALAPPDATA and ProgramData, cmake_path turns backslashes into
 * slashes, and cl is named as the compiler.
 */
#include "builder/job_files.h"

#include "foundation/process.h"
#include "foundation/text.h"

#include <windows.h>

#include <aclapi.h>

#include <string>
#include <vector>

namespace vk::builder {

bool JobLock::acquire(const std::filesystem::path& file) {
    release();
    // A share mode of 0 makes a second open fail while this handle lives. OPEN_ALWAYS creates the
    // file or opens a leftover one, and delete-on-close removes it when the handle closes,
    // including at process exit.
    HANDLE h = CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                           FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        return false;
    }
    file_ = file;
    // -1 is the integer value of INVALID_HANDLE_VALUE, which a successful open never returns, so
    // it marks "not held".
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
    // CREATE_NEW fails when the name exists, and closing the handle deletes the new file again.
    HANDLE h = CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                           FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        return std::error_code(static_cast<int>(GetLastError()), std::system_category());
    }
    CloseHandle(h);
    return {};
}

std::filesystem::path fold_path_case(const std::filesystem::path& path) {
    std::wstring key = path.native();
    if (!key.empty()) {
        // Lowers the characters in place over the given length, so no terminator is needed.
        CharLowerBuffW(key.data(), static_cast<DWORD>(key.size()));
    }
    return key;
}

namespace {

// One piece of the process token's information (TokenUser, TokenOwner).
std::vector<unsigned char> token_information(TOKEN_INFORMATION_CLASS what) {
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) {
        return {};
    }
    DWORD size = 0;
    // This first call, with no buffer, only learns the size; its failure is expected.
    GetTokenInformation(token, what, nullptr, 0, &size);
    std::vector<unsigned char> bytes(size);
    // A size of 0 means the query failed; an empty vector tells the caller so.
    if (size == 0 || !GetTokenInformation(token, what, bytes.data(), size, &size)) {
        bytes.clear();
    }
    CloseHandle(token);
    return bytes;
}

} // namespace

bool owned_by_current_user(const std::filesystem::path& folder) {
    PSID owner = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (GetNamedSecurityInfoW(folder.c_str(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner,
                              nullptr, nullptr, nullptr, &descriptor) != ERROR_SUCCESS) {
        return false;
    }
    bool owned = false;
    const std::vector<unsigned char> user = token_information(TokenUser);
    const std::vector<unsigned char> defaultOwner = token_information(TokenOwner);
    // The token's user is compared first; the default owner is tried only when that does not
    // match.
    if (owner != nullptr && !user.empty()) {
        owned = EqualSid(owner, reinterpret_cast<const TOKEN_USER*>(user.data())->User.Sid);
    }
    if (owner != nullptr && !owned && !defaultOwner.empty()) {
        owned = EqualSid(owner, reinterpret_cast<const TOKEN_OWNER*>(defaultOwner.data())->Owner);
    }
    // `owner` points into the descriptor, so it is freed only after both comparisons.
    LocalFree(descriptor);
    return owned;
}

} // namespace vk::builder

namespace vk::builder {

std::vector<std::filesystem::path> system_cache_bases() {
    std::vector<std::filesystem::path> bases;
    // LOCALAPPDATA comes before ProgramData; a variable that is not set is skipped.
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
        // Example: C:\a\b becomes C:/a/b.
        if (ch == L'\\') {
            ch = L'/';
        }
    }
    return text;
}

std::wstring compiler_arguments(const Toolchain&) {
    // The toolchain is not consulted; cl is fixed for both languages.
    return L" -DCMAKE_C_COMPILER=cl -DCMAKE_CXX_COMPILER=cl";
}

std::string compiler_description(const Toolchain& toolchain) {
    // Only the last component of crtDir is written as the runtime's name.
    return "Compilador: MSVC " + toolchain.msvcVersion + ", SDK do Windows " +
           toolchain.sdkVersion + "\nRuntime do MSVC: " + vk::to_utf8(toolchain.crtDir.filename()) +
           "\n";
}

} // namespace vk::builder
