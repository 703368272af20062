// trial_process.cpp: what differs between the platforms in a trial: how the child process is
// made, capped and limited in time, and how its end is read.
#include "data_files.h"

#ifdef ALLEGRO_WINDOWS
#include <winalleg.h>

#include <psapi.h>

#include <string>

enum { POLL_MS = 5 };

struct Trial {
    HANDLE job, process;
};

// The child is the program itself, started with `--trial` and a fixed word for the kind: the
// file is the kind's own in the working directory, so nothing of a file reaches the command
// line. A job object holds the memory cap and the processor-time limit; the parent also watches
// the child's memory, since Wine keeps a job's limits without enforcing them, and there a child
// that works on is ended only at the clock's bound. The child's times from GetProcessTimes are
// no way round: under Wine they ended safe files' trials once the program had run a while.
Trial *start_trial(DataFileKind kind)
{
    wchar_t exe[MAX_PATH + 1];
    const DWORD length = GetModuleFileNameW(nullptr, exe, MAX_PATH + 1);
    if (length == 0 || length > MAX_PATH)
        return nullptr;
    // A Windows path holds no quote.
    std::wstring command = L"\"" + std::wstring(exe) + L"\" --trial ";
    for (const char *c = trial_argument(kind); *c; c++)
        command += static_cast<wchar_t>(*c);

    HANDLE job = CreateJobObjectW(nullptr, nullptr);
    if (!job)
        return nullptr;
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
    PROCESS_INFORMATION process;
    if (!CreateProcessW(exe, &command[0], nullptr, nullptr, FALSE, CREATE_SUSPENDED, nullptr,
                        nullptr, &startup, &process)) {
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
        CloseHandle(job);
        return nullptr;
    }
    return new Trial{job, process.hProcess};
}

bool trial_passed(Trial *trial)
{
    if (!trial)
        return false;
    const SIZE_T cap = static_cast<SIZE_T>(TRIAL_MEMORY_MIB) << 20;
    bool ended = false, within_caps = true;
    const DWORD start = GetTickCount();
    while (within_caps && !ended && GetTickCount() - start < TRIAL_WALL_SECONDS * 1000u) {
        ended = WaitForSingleObject(trial->process, POLL_MS) == WAIT_OBJECT_0;
        PROCESS_MEMORY_COUNTERS memory = {};
        memory.cb = sizeof memory;
        within_caps = ended || !GetProcessMemoryInfo(trial->process, &memory, sizeof memory) ||
                      memory.PagefileUsage <= cap;
    }
    DWORD status = 1;
    if (!ended || !GetExitCodeProcess(trial->process, &status))
        status = 1;
    TerminateJobObject(trial->job, 1);
    CloseHandle(trial->process);
    CloseHandle(trial->job);
    delete trial;
    return status == 0;
}
#else
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>

#ifdef __SANITIZE_ADDRESS__
// The sanitizer runtime's allocator calls; GNU C++ ships no header of them.
extern "C" {
size_t __sanitizer_get_current_allocated_bytes();
int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void *, size_t),
                                              void (*free_hook)(const volatile void *));
}
#endif

// The signals that end a process. The library's handlers for some of them would shut it down
// over the X connection that the child shares with the program: the child dies of them as any
// process does, and of SIGALRM at its time limit.
static const int ENDING_SIGNALS[] = {SIGSEGV, SIGBUS,  SIGILL, SIGFPE,  SIGABRT, SIGTERM, SIGINT,
                                     SIGQUIT, SIGTRAP, SIGSYS, SIGALRM, SIGXCPU, SIGXFSZ, SIGPIPE};

enum { CHILD_OVER_CAP = 3 };

static rlim_t mapped_bytes()
{
    long pages = 0;
    if (std::FILE *statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld", &pages) != 1)
            pages = 0;
        std::fclose(statm);
    }
    return static_cast<rlim_t>(pages) * sysconf(_SC_PAGESIZE);
}

#ifdef __SANITIZE_ADDRESS__
// AddressSanitizer reserves its allocator's space up front, so small blocks never grow the
// address space: under it the child also counts the bytes it holds at every allocation.
static void end_over_cap(const volatile void *, size_t)
{
    if (__sanitizer_get_current_allocated_bytes() > static_cast<size_t>(TRIAL_MEMORY_MIB) << 20)
        _exit(CHILD_OVER_CAP);
}

// The runtime takes the hooks only as a pair.
static void no_free_hook(const volatile void *) {}
#endif

// The cap is on the address space beyond what the child already has mapped (the library's,
// the window system's and the threads' mappings): malloc fails past it.
static void cap_memory()
{
    rlimit limit;
    if (getrlimit(RLIMIT_AS, &limit) == 0) {
        const rlim_t cap = mapped_bytes() + (static_cast<rlim_t>(TRIAL_MEMORY_MIB) << 20);
        if (limit.rlim_max == RLIM_INFINITY || cap < limit.rlim_max)
            limit.rlim_cur = cap;
        setrlimit(RLIMIT_AS, &limit);
    }
#ifdef __SANITIZE_ADDRESS__
    __sanitizer_install_malloc_and_free_hooks(end_over_cap, no_free_hook);
#endif
}

// The child has only this thread; it touches no X connection (memory bitmaps only) and takes
// none of the library's locks, which the program's other threads may have held at the fork.
[[noreturn]] static void run_child(DataFileKind kind)
{
    for (int s : ENDING_SIGNALS)
        std::signal(s, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    // The C library's own last words ("double free ...") are not the user's business.
    const int null = open("/dev/null", O_WRONLY);
    if (null < 0 || dup2(null, STDERR_FILENO) < 0)
        close(STDERR_FILENO);
    cap_memory();
    // A child that dies leaves no core file in the working directory.
    const rlimit no_core = {0, 0};
    setrlimit(RLIMIT_CORE, &no_core);
    // SIGXCPU at the processor-time limit, SIGKILL a second later; SIGALRM on the clock's.
    const rlimit processor = {TRIAL_CPU_SECONDS, TRIAL_CPU_SECONDS + 1};
    setrlimit(RLIMIT_CPU, &processor);
    alarm(TRIAL_WALL_SECONDS);
    _exit(load_and_draw_all(kind) ? 0 : 1);
}

struct Trial {
    pid_t child;
};

// A fork after the library is up gives the child the very colour depth and conversion state
// of the program's own load.
Trial *start_trial(DataFileKind kind)
{
    // Where the program was started with SIGCHLD ignored, its children would be reaped away
    // from under waitpid.
    struct sigaction child_action;
    if (sigaction(SIGCHLD, nullptr, &child_action) == 0 && child_action.sa_handler == SIG_IGN)
        std::signal(SIGCHLD, SIG_DFL);
    const pid_t child = fork();
    if (child < 0)
        return nullptr;
    if (child == 0)
        run_child(kind);
    return new Trial{child};
}

bool trial_passed(Trial *trial)
{
    if (!trial)
        return false;
    int status = 0;
    pid_t reaped;
    while ((reaped = waitpid(trial->child, &status, 0)) < 0 && errno == EINTR) {
    }
    delete trial;
    return reaped > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
#endif

bool file_survives_trial(DataFileKind kind) { return trial_passed(start_trial(kind)); }
