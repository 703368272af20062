// trial_windows.cpp: trying a data file on Windows: the trial's child, the program started
// again as `--trial KIND`, capped by a job object and watched by the parent; its standard input
// is a copy of the file's bytes that no one else can change or delete and that goes with its
// last handle, and the parent reads the file's form from its standard output, within the kind's
// bound, and its exit code. The command's words are built and read here only.
#include "data_files.h"

#include <winalleg.h>

#include <fcntl.h>
#include <io.h>
#include <psapi.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <string>

enum {
    POLL_MS = 5,
    TRIAL_END_MS = 5000,
    CHILD_REFUSES = 1,
    READ_BLOCK = 1 << 16,
    COPY_TRIES = 100
};

// A Windows path holds no quote.
static std::wstring trial_command(const wchar_t *exe, DataFileKind kind)
{
    const std::string words = std::string(TRIAL_FLAG) + " " + DATA_FILES[kind].trial_word;
    return L"\"" + std::wstring(exe) + L"\" " + std::wstring(words.begin(), words.end());
}

// A trial child ends at its first fault, silently: no error dialog, no debugger, no runtime
// message.
static LONG WINAPI end_faulted_child(EXCEPTION_POINTERS *)
{
    TerminateProcess(GetCurrentProcess(), 3);
    return EXCEPTION_EXECUTE_HANDLER;
}

static void end_aborted_child(int) { TerminateProcess(GetCurrentProcess(), 3); }

// The child's standard input is the copy, read as bytes.
void run_trial_if_asked(int argc, char **argv)
{
    DataFileKind kind;
    if (!read_trial_command(argc, argv, kind))
        return;
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
    SetUnhandledExceptionFilter(end_faulted_child);
    std::signal(SIGABRT, end_aborted_child);
    const int input = _open_osfhandle(reinterpret_cast<intptr_t>(GetStdHandle(STD_INPUT_HANDLE)),
                                      _O_RDONLY | _O_BINARY);
    if (input < 0 || install_allegro(SYSTEM_NONE, &errno, std::atexit) != 0)
        _exit(CHILD_REFUSES);
    trial_work(kind, input);
}

// The child's standard output is the pipe to the program.
void end_trial(bool decoded, const std::vector<unsigned char> &form)
{
    HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
    size_t written = 0;
    DWORD n = 0;
    while (decoded && written < form.size() &&
           WriteFile(output, form.data() + written, static_cast<DWORD>(form.size() - written), &n,
                     nullptr) &&
           n > 0)
        written += n;
    _exit(decoded && written == form.size() ? 0 : CHILD_REFUSES);
}

struct Trial {
    HANDLE job, process, output, copy;
    DataFileKind kind;
};

// The copy of the bytes under the user's own temporary folder, a new file whose handle the child
// inherits: others may read it but neither write nor delete it, and it goes when its last handle
// closes, however the program and the child end.
static HANDLE trial_copy(const std::vector<unsigned char> &bytes)
{
    wchar_t temporary[MAX_PATH + 1];
    const DWORD length = GetTempPathW(MAX_PATH + 1, temporary);
    if (length == 0 || length > MAX_PATH)
        return INVALID_HANDLE_VALUE;
    SECURITY_ATTRIBUTES inherited = {sizeof inherited, nullptr, TRUE};
    for (unsigned n = 0; n < COPY_TRIES; n++) {
        const std::wstring name = std::wstring(temporary) + L"tarvolin-" +
                                  std::to_wstring(GetCurrentProcessId()) + L"-" +
                                  std::to_wstring(n) + L".tmp";
        HANDLE copy = CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE,
                                  FILE_SHARE_READ, &inherited, CREATE_NEW,
                                  FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
        if (copy == INVALID_HANDLE_VALUE) {
            if (GetLastError() == ERROR_FILE_EXISTS)
                continue;
            return INVALID_HANDLE_VALUE;
        }
        size_t written = 0;
        DWORD n_written = 1;
        while (written < bytes.size() && n_written > 0 &&
               WriteFile(copy, bytes.data() + written, static_cast<DWORD>(bytes.size() - written),
                         &n_written, nullptr))
            written += n_written;
        if (written != bytes.size() || SetFilePointer(copy, 0, nullptr, FILE_BEGIN) != 0) {
            CloseHandle(copy);
            return INVALID_HANDLE_VALUE;
        }
        return copy;
    }
    return INVALID_HANDLE_VALUE;
}

// The child is the program itself, started with the trial's flag and a fixed word for the kind,
// so nothing of a file reaches the command line. Its standard input is the copy, its standard
// output a pipe, its standard error none. A job object holds
// the memory cap and the processor-time limit; the parent also watches the child's memory, since
// Wine keeps a job's limits without enforcing them, and there a child that works on is ended only
// at the clock's bound. The child's times from GetProcessTimes are no way round: under Wine they
// ended safe files' trials once the program had run a while.
Trial *start_trial(DataFileKind kind, const std::vector<unsigned char> &bytes)
{
    wchar_t exe[MAX_PATH + 1];
    const DWORD length = GetModuleFileNameW(nullptr, exe, MAX_PATH + 1);
    if (length == 0 || length > MAX_PATH)
        return nullptr;
    std::wstring command = trial_command(exe, kind);
    HANDLE copy = trial_copy(bytes);
    if (copy == INVALID_HANDLE_VALUE)
        return nullptr;
    SECURITY_ATTRIBUTES inherited = {sizeof inherited, nullptr, TRUE};
    HANDLE output = nullptr, child_output = nullptr;
    if (!CreatePipe(&output, &child_output, &inherited, 0)) {
        CloseHandle(copy);
        return nullptr;
    }
    SetHandleInformation(output, HANDLE_FLAG_INHERIT, 0);

    HANDLE job = CreateJobObjectW(nullptr, nullptr);
    if (!job) {
        CloseHandle(copy);
        CloseHandle(output);
        CloseHandle(child_output);
        return nullptr;
    }
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits = {};
    limits.BasicLimitInformation.LimitFlags =
        JOB_OBJECT_LIMIT_PROCESS_MEMORY | JOB_OBJECT_LIMIT_PROCESS_TIME |
        JOB_OBJECT_LIMIT_DIE_ON_UNHANDLED_EXCEPTION | JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    limits.ProcessMemoryLimit = static_cast<SIZE_T>(TRIAL_MEMORY_MIB) << 20;
    // In 100 ns.
    limits.BasicLimitInformation.PerProcessUserTimeLimit.QuadPart =
        static_cast<LONGLONG>(TRIAL_CPU_SECONDS) * 10000000;
    SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits);

    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = copy;
    startup.hStdOutput = child_output;
    PROCESS_INFORMATION process;
    const bool started = CreateProcessW(exe, &command[0], nullptr, nullptr, TRUE, CREATE_SUSPENDED,
                                        nullptr, nullptr, &startup, &process);
    CloseHandle(child_output);
    if (!started) {
        CloseHandle(copy);
        CloseHandle(output);
        CloseHandle(job);
        return nullptr;
    }
    const bool capped = AssignProcessToJobObject(job, process.hProcess);
    if (capped)
        ResumeThread(process.hThread);
    else
        TerminateProcess(process.hProcess, 1);
    CloseHandle(process.hThread);
    if (!capped) {
        CloseHandle(process.hProcess);
        CloseHandle(copy);
        CloseHandle(output);
        CloseHandle(job);
        return nullptr;
    }
    return new Trial{job, process.hProcess, output, copy, kind};
}

// Takes what the pipe holds now, or to its end once the child has ended; false once the form
// would pass the kind's bound.
static bool read_form(Trial *trial, bool ended, std::vector<unsigned char> &form)
{
    const size_t max_bytes = DATA_FILES[trial->kind].max_bytes;
    unsigned char block[READ_BLOCK];
    DWORD waiting = 0, n = 0;
    while (PeekNamedPipe(trial->output, nullptr, 0, nullptr, &waiting, nullptr) &&
           (waiting > 0 || ended) && ReadFile(trial->output, block, sizeof block, &n, nullptr) &&
           n > 0) {
        if (n > max_bytes - form.size())
            return false;
        form.insert(form.end(), block, block + n);
    }
    return true;
}

bool trial_output(Trial *trial, std::vector<unsigned char> &form)
{
    if (!trial)
        return false;
    const SIZE_T cap = static_cast<SIZE_T>(TRIAL_MEMORY_MIB) << 20;
    bool ended = false, within_caps = true;
    form.clear();
    const DWORD start = GetTickCount();
    while (within_caps && !ended && GetTickCount() - start < TRIAL_WALL_SECONDS * 1000u) {
        ended = WaitForSingleObject(trial->process, POLL_MS) == WAIT_OBJECT_0;
        within_caps = read_form(trial, ended, form);
        PROCESS_MEMORY_COUNTERS memory = {};
        memory.cb = sizeof memory;
        within_caps = within_caps &&
                      (ended || !GetProcessMemoryInfo(trial->process, &memory, sizeof memory) ||
                       memory.PagefileUsage <= cap);
    }
    DWORD status = 1;
    if (!within_caps || !ended || !GetExitCodeProcess(trial->process, &status))
        status = 1;
    // The child is gone before the copy's last handle closes.
    TerminateJobObject(trial->job, 1);
    WaitForSingleObject(trial->process, TRIAL_END_MS);
    CloseHandle(trial->process);
    CloseHandle(trial->output);
    CloseHandle(trial->copy);
    CloseHandle(trial->job);
    delete trial;
    return status == 0;
}
