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

// One pipe for both outputs and the NUL device as input; the child's ends are
// inheritable, our read end is not.
bool create_child_handles(ScopedHandle& readEnd, ScopedHandle& writeEnd, ScopedHandle& nul) {
    SECURITY_ATTRIBUTES sa{};
    sa.nLength = sizeof sa;
    sa.bInheritHandle = TRUE;
    if (!CreatePipe(readEnd.out(), writeEnd.out(), &sa, 0)) {
        return false;
    }
    SetHandleInformation(readEnd.get(), HANDLE_FLAG_INHERIT, 0);
    *nul.out() = CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &sa,
                             OPEN_EXISTING, 0, nullptr);
    return nul.valid();
}

// The job that ends the child's whole tree when its last handle, ours, is closed.
bool create_kill_on_close_job(ScopedHandle& job) {
    *job.out() = CreateJobObjectW(nullptr, nullptr);
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    return job.valid() && SetInformationJobObject(job.get(), JobObjectExtendedLimitInformation,
                                                  &limits, sizeof limits);
}

// The child, created suspended, with the pipe's write end as both outputs and NUL as
// input, and those two as the only handles it inherits.
bool create_child(const std::wstring& commandLine, const std::wstring& workDir,
                  const EnvironmentMap& env, HANDLE output, HANDLE input, PROCESS_INFORMATION& pi) {
    HANDLE inherited[2] = {output, input};
    AttributeList attributes;
    if (!attributes.init(inherited, 2)) {
        return false;
    }
    STARTUPINFOEXW si{};
    si.StartupInfo.cb = sizeof si;
    si.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    si.StartupInfo.hStdInput = input;
    si.StartupInfo.hStdOutput = output;
    si.StartupInfo.hStdError = output;
    si.lpAttributeList = attributes.get();

    std::wstring writable = commandLine;
    writable.push_back(L'\0');
    std::vector<wchar_t> block;
    if (!env.empty()) {
        block = make_environment_block(env);
    }
    return CreateProcessW(nullptr, writable.data(), nullptr, nullptr, TRUE, kCreationFlags,
                          block.empty() ? nullptr : block.data(),
                          workDir.empty() ? nullptr : workDir.c_str(), &si.StartupInfo, &pi) != 0;
}

// Puts the suspended child into the job before any of its code runs, so that nothing it
// starts escapes the job, and lets it run. A child that cannot be put there is ended.
bool start_in_job(HANDLE job, HANDLE process, HANDLE suspendedThread) {
    ScopedHandle thread(suspendedThread);
    if (!AssignProcessToJobObject(job, process) ||
        ResumeThread(thread.get()) == static_cast<DWORD>(-1)) {
        TerminateProcess(process, 1);
        WaitForSingleObject(process, INFINITE);
        return false;
    }
    return true;
}

// Reads a started child's output until it has ended and its output pauses, and ends its
// tree on cancel or time-out.
class ChildWatch {
  public:
    ChildWatch(HANDLE readEnd, HANDLE process, HANDLE job, OutputLineSplitter& splitter,
               const std::atomic<bool>* cancel, uint32_t timeoutMs)
        : readEnd_(readEnd), process_(process), job_(job), splitter_(splitter), cancel_(cancel),
          timeoutMs_(timeoutMs), start_(GetTickCount64()) {}

    void run() {
        for (;;) {
            const bool gotData = readOutput();
            if (!gotData && exited_) {
                return;
            }
            if (!killed_) {
                checkCancelAndTimeout();
            }
            if (!gotData) {
                exited_ = WaitForSingleObject(process_, kPollMs) == WAIT_OBJECT_0;
            }
        }
    }

    bool killed() const { return killed_; }
    bool cancelled() const { return cancelled_; }
    bool timedOut() const { return timedOut_; }

  private:
    // One read when output is waiting; true when some was waiting.
    bool readOutput() {
        DWORD available = 0;
        if (!PeekNamedPipe(readEnd_, nullptr, 0, nullptr, &available, nullptr) || available == 0) {
            return false;
        }
        DWORD got = 0;
        if (ReadFile(readEnd_, buffer_, available < kReadSize ? available : kReadSize, &got,
                     nullptr) &&
            got > 0) {
            splitter_.append(buffer_, got);
        }
        return true;
    }

    // Checked after every read as well as in silence: a child that prints without pause
    // must still be cancellable and still run into its time-out.
    void checkCancelAndTimeout() {
        const bool cancelNow = cancel_ != nullptr && cancel_->load();
        const bool lateNow =
            !cancelNow && timeoutMs_ != 0 && GetTickCount64() - start_ > timeoutMs_;
        if (!cancelNow && !lateNow) {
            return;
        }
        // After the child itself has ended only its leftovers are ended: the child's own
        // result stands. Data may have arrived since the last wait, so ask again now.
        if (!exited_) {
            exited_ = WaitForSingleObject(process_, 0) == WAIT_OBJECT_0;
        }
        if (!exited_) {
            cancelled_ = cancelNow;
            timedOut_ = lateNow;
        }
        end_tree(job_, process_);
        killed_ = true;
    }

    HANDLE readEnd_;
    HANDLE process_;
    HANDLE job_;
    OutputLineSplitter& splitter_;
    const std::atomic<bool>* cancel_;
    uint32_t timeoutMs_;
    ULONGLONG start_;
    static_assert(kReadSize <= 8192);
    char buffer_[kReadSize];
    bool exited_ = false;
    bool killed_ = false;
    bool cancelled_ = false;
    bool timedOut_ = false;
};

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
    if (!create_child_handles(readEnd, writeEnd, nul) || !create_kill_on_close_job(job)) {
        return {};
    }
    PROCESS_INFORMATION pi{};
    const bool created = create_child(commandLine, workDir, env, writeEnd.get(), nul.get(), pi);
    writeEnd.close();
    if (!created) {
        return {};
    }
    *process.out() = pi.hProcess;
    if (!start_in_job(job.get(), process.get(), pi.hThread)) {
        return {};
    }

    OutputLineSplitter splitter;
    splitter.onLine = &onLine;
    splitter.utf16 = utf16;
    ChildWatch watch(readEnd.get(), process.get(), job.get(), splitter, cancel, timeoutMs);
    watch.run();
    if (watch.killed()) {
        end_tree(job.get(), process.get());
    }
    splitter.finish();
    DWORD code = static_cast<DWORD>(-1);
    if (!GetExitCodeProcess(process.get(), &code)) {
        code = static_cast<DWORD>(-1);
    }
    // A child that ended on its own between the last look and the kill keeps the
    // report of the run that ended it.
    if (watch.cancelled() || watch.timedOut()) {
        code = 1;
    }
    return {static_cast<int32_t>(code), true, watch.cancelled(), watch.timedOut()};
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
