// Windows runner: one anonymous pipe for both outputs, the NUL device as input, an
// explicit handle list so that a child inherits only its own two handles (several runs
// may proceed at once), and a kill-on-close job so that the child's whole tree ends
// with the run.
#include "foundation/process.h"

#include <windows.h>

#include <shellapi.h>

#include <memory>

namespace vk {

namespace {

// Owns a handle for the length of a scope.
class ScopedHandle {
  public:
    ScopedHandle() = default;
    explicit ScopedHandle(HANDLE h) : h_(h) {}
    ~ScopedHandle() { close_handle(h_); }
    ScopedHandle(const ScopedHandle&) = delete;
    ScopedHandle& operator=(const ScopedHandle&) = delete;

    HANDLE get() const { return h_; }
    HANDLE* out() { return &h_; }
    void close() { close_handle(h_); }
    bool valid() const { return h_ != nullptr && h_ != INVALID_HANDLE_VALUE; }

  private:
    HANDLE h_ = nullptr;
};

// The attribute list with its storage, deleted on every path.
class AttributeList {
  public:
    bool init(HANDLE* handles, SIZE_T count) {
        SIZE_T size = 0;
        InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
        storage_ = std::make_unique<char[]>(size);
        list_ = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage_.get());
        if (!InitializeProcThreadAttributeList(list_, 1, 0, &size)) {
            list_ = nullptr;
            return false;
        }
        return UpdateProcThreadAttribute(list_, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, handles,
                                         count * sizeof(HANDLE), nullptr, nullptr) != 0;
    }
    void release() {
        if (list_ != nullptr) {
            DeleteProcThreadAttributeList(list_);
            list_ = nullptr;
        }
    }
    ~AttributeList() { release(); }
    LPPROC_THREAD_ATTRIBUTE_LIST get() const { return list_; }

  private:
    std::unique_ptr<char[]> storage_;
    LPPROC_THREAD_ATTRIBUTE_LIST list_ = nullptr;
};

constexpr DWORD kCreationFlags =
    CREATE_SUSPENDED | CREATE_UNICODE_ENVIRONMENT | EXTENDED_STARTUPINFO_PRESENT | CREATE_NO_WINDOW;
constexpr DWORD kPollMs = 15;
constexpr DWORD kReadSize = 8192;

void end_tree(HANDLE job, HANDLE process) {
    if (!TerminateJobObject(job, 1)) {
        TerminateProcess(process, 1);
    }
}

} // namespace

void close_handle(NativeHandle& handle) {
    if (handle != nullptr && handle != INVALID_HANDLE_VALUE) {
        CloseHandle(handle);
    }
    handle = nullptr;
}

ProcessResult run_process(const std::wstring& commandLine, const std::wstring& workDir,
                          const EnvironmentMap& env, const LineFunction& onLine,
                          const std::atomic<bool>* cancel, bool utf16, uint32_t timeoutMs) {
    // Declared in reverse order of closing: process, job, NUL, write end, read end.
    ScopedHandle readEnd;
    ScopedHandle writeEnd;
    ScopedHandle nul;
    ScopedHandle job;
    ScopedHandle process;

    SECURITY_ATTRIBUTES sa{};
    sa.nLength = sizeof sa;
    sa.bInheritHandle = TRUE;
    if (!CreatePipe(readEnd.out(), writeEnd.out(), &sa, 0)) {
        return {};
    }
    SetHandleInformation(readEnd.get(), HANDLE_FLAG_INHERIT, 0);
    *nul.out() = CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &sa,
                             OPEN_EXISTING, 0, nullptr);

    HANDLE inherited[2] = {writeEnd.get(), nul.get()};
    AttributeList attributes;
    if (!nul.valid() || !attributes.init(inherited, 2)) {
        return {};
    }

    STARTUPINFOEXW si{};
    si.StartupInfo.cb = sizeof si;
    si.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    si.StartupInfo.hStdInput = nul.get();
    si.StartupInfo.hStdOutput = writeEnd.get();
    si.StartupInfo.hStdError = writeEnd.get();
    si.lpAttributeList = attributes.get();

    *job.out() = CreateJobObjectW(nullptr, nullptr);
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    if (!job.valid() || !SetInformationJobObject(job.get(), JobObjectExtendedLimitInformation,
                                                 &limits, sizeof limits)) {
        return {};
    }

    std::wstring writable = commandLine;
    writable.push_back(L'\0');
    std::vector<wchar_t> block;
    if (!env.empty()) {
        block = make_environment_block(env);
    }
    PROCESS_INFORMATION pi{};
    const BOOL created =
        CreateProcessW(nullptr, writable.data(), nullptr, nullptr, TRUE, kCreationFlags,
                       block.empty() ? nullptr : block.data(),
                       workDir.empty() ? nullptr : workDir.c_str(), &si.StartupInfo, &pi);
    attributes.release();
    writeEnd.close();
    if (!created) {
        return {};
    }
    *process.out() = pi.hProcess;
    ScopedHandle thread(pi.hThread);
    if (!AssignProcessToJobObject(job.get(), process.get()) ||
        ResumeThread(thread.get()) == static_cast<DWORD>(-1)) {
        TerminateProcess(process.get(), 1);
        WaitForSingleObject(process.get(), INFINITE);
        return {};
    }
    thread.close();

    OutputLineSplitter splitter;
    splitter.onLine = &onLine;
    splitter.utf16 = utf16;
    const ULONGLONG start = GetTickCount64();

    static_assert(kReadSize <= 8192);
    char buffer[kReadSize];
    bool exited = false;
    bool killed = false;
    bool cancelled = false;
    bool timedOut = false;
    for (;;) {
        DWORD available = 0;
        bool gotData = false;
        if (PeekNamedPipe(readEnd.get(), nullptr, 0, nullptr, &available, nullptr) &&
            available > 0) {
            DWORD got = 0;
            if (ReadFile(readEnd.get(), buffer, available < kReadSize ? available : kReadSize, &got,
                         nullptr) &&
                got > 0) {
                splitter.append(buffer, got);
            }
            gotData = true;
        }
        if (!gotData && exited) {
            break;
        }
        // Checked after every read as well as in silence: a child that prints without
        // pause must still be cancellable and still run into its time-out.
        if (!killed) {
            const bool cancelNow = cancel != nullptr && cancel->load();
            const bool lateNow =
                !cancelNow && timeoutMs != 0 && GetTickCount64() - start > timeoutMs;
            if (cancelNow || lateNow) {
                // After the child itself has ended only its leftovers are ended: the
                // child's own result stands. Data may have arrived since the last wait,
                // so ask again now.
                if (!exited) {
                    exited = WaitForSingleObject(process.get(), 0) == WAIT_OBJECT_0;
                }
                if (!exited) {
                    cancelled = cancelNow;
                    timedOut = lateNow;
                }
                end_tree(job.get(), process.get());
                killed = true;
            }
        }
        if (!gotData) {
            exited = WaitForSingleObject(process.get(), kPollMs) == WAIT_OBJECT_0;
        }
    }
    if (killed) {
        end_tree(job.get(), process.get());
    }
    if (!splitter.pending.empty()) {
        splitter.emitLine(std::move(splitter.pending));
        splitter.pending.clear();
    }
    DWORD code = static_cast<DWORD>(-1);
    if (!GetExitCodeProcess(process.get(), &code)) {
        code = static_cast<DWORD>(-1);
    }
    // A child that ended on its own between the last look and the kill keeps the
    // report of the run that ended it.
    if (cancelled || timedOut) {
        code = 1;
    }
    return {static_cast<int32_t>(code), true, cancelled, timedOut};
}

std::vector<std::wstring> split_command_line(const std::wstring& commandLine) {
    std::vector<std::wstring> args;
    int count = 0;
    LPWSTR* argv = CommandLineToArgvW(commandLine.c_str(), &count);
    if (argv == nullptr) {
        return args;
    }
    for (int i = 0; i < count; ++i) {
        args.emplace_back(argv[i]);
    }
    LocalFree(argv);
    return args;
}

EnvironmentMap read_environment() {
    EnvironmentMap env;
    LPWCH strings = GetEnvironmentStringsW();
    if (strings == nullptr) {
        return env;
    }
    for (const wchar_t* entry = strings; *entry != L'\0'; entry += wcslen(entry) + 1) {
        const std::wstring text(entry);
        // From index 1: the hidden per-drive entries ("=C:=C:\work") keep their name.
        const std::size_t eq = text.size() >= 2 ? text.find(L'=', 1) : std::wstring::npos;
        if (eq == std::wstring::npos) {
            continue;
        }
        env[text.substr(0, eq)] = text.substr(eq + 1);
    }
    FreeEnvironmentStringsW(strings);
    return env;
}

std::wstring get_env(const wchar_t* name) {
    wchar_t buffer[MAX_PATH];
    const DWORD n = GetEnvironmentVariableW(name, buffer, MAX_PATH);
    if (n == 0 || n >= MAX_PATH) {
        return {};
    }
    return std::wstring(buffer, n);
}

int compare_ordinal_ignore_case(const std::wstring& a, const std::wstring& b) {
    return CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(),
                                static_cast<int>(b.size()), TRUE) -
           CSTR_EQUAL;
}

} // namespace vk
