// trial_windows.cpp: trying a data file on Windows: the trial's child, the program started
// again as `--trial KIND` in the private folder, capped by a job object and watched by the
// parent, which reads the file's form from its standard output, within the kind's bound, and its
// exit code. The command's words are built and read here only. The file is taken in by
// private_copy_windows.cpp.
#include "data_files.h"

#include "private_copy.h"

#include <winalleg.h>

#include <psapi.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <string>

enum { POLL_MS = 5, TRIAL_END_MS = 5000, CHILD_REFUSES = 1, READ_BLOCK = 1 << 16 };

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

// The child starts in the private folder, where the copy has the file's own name.
void run_trial_if_asked(int argc, char **argv)
{
    DataFileKind kind;
    if (!read_trial_command(argc, argv, kind))
        return;
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
    SetUnhandledExceptionFilter(end_faulted_child);
    std::signal(SIGABRT, end_aborted_child);
    if (install_allegro(SYSTEM_NONE, &errno, std::atexit) != 0)
        _exit(CHILD_REFUSES);
    trial_work(kind);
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
    HANDLE job, process, output;
    DataFileKind kind;
};

// The child is the program itself, started in the private folder with the trial's flag and a
// fixed word for the kind: the file is the kind's own copy, so nothing of a file reaches the
// command line. Its standard output is a pipe, its other standard handles none. A job object holds
// the memory cap and the processor-time limit; the parent also watches the child's memory, since
// Wine keeps a job's limits without enforcing them, and there a child that works on is ended only
// at the clock's bound. The child's times from GetProcessTimes are no way round: under Wine they
// ended safe files' trials once the program had run a while.
Trial *start_trial(DataFileKind kind)
{
    wchar_t exe[MAX_PATH + 1];
    const DWORD length = GetModuleFileNameW(nullptr, exe, MAX_PATH + 1);
    if (length == 0 || length > MAX_PATH)
        return nullptr;
    std::wstring command = trial_command(exe, kind);
    SECURITY_ATTRIBUTES inherited = {sizeof inherited, nullptr, TRUE};
    HANDLE output = nullptr, child_output = nullptr;
    if (!CreatePipe(&output, &child_output, &inherited, 0))
        return nullptr;
    SetHandleInformation(output, HANDLE_FLAG_INHERIT, 0);

    HANDLE job = CreateJobObjectW(nullptr, nullptr);
    if (!job) {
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
    startup.hStdOutput = child_output;
    PROCESS_INFORMATION process;
    // The child starts in the program's working directory, the private folder for this while.
    const bool started = enter_private_folder() &&
                         CreateProcessW(exe, &command[0], nullptr, nullptr, TRUE, CREATE_SUSPENDED,
                                        nullptr, nullptr, &startup, &process);
    leave_private_folder();
    CloseHandle(child_output);
    if (!started) {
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
        CloseHandle(output);
        CloseHandle(job);
        return nullptr;
    }
    return new Trial{job, process.hProcess, output, kind};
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
    // The child is gone before the caller removes the copy and the folder that it works in.
    TerminateJobObject(trial->job, 1);
    WaitForSingleObject(trial->process, TRIAL_END_MS);
    CloseHandle(trial->process);
    CloseHandle(trial->output);
    CloseHandle(trial->job);
    delete trial;
    return status == 0;
}
