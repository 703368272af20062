// trial_windows.cpp: trying a data file on Windows: the trial's child, the program started
// again as `--trial KIND W H X Y STEPS` in the private folder, capped by a job object and
// watched by the parent, which reads its exit code. The command's words are built and read
// here only. The file is taken in by private_copy_windows.cpp.
#include "data_files.h"

#include "private_copy.h"

#include <winalleg.h>

#include <psapi.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>

enum { POLL_MS = 5, TRIAL_END_MS = 5000 };

// whether checked          word on the command line
static const struct {
    bool checked;
    const char *word;
} STEP_WORDS[] = {
    {true, "checked"},
    {false, "unchecked"},
};

static const char TRIAL_FLAG[] = "--trial";
// The kind's word, the drawing place's four numbers, the steps' word; sides beyond this are no
// screen's.
enum { TRIAL_ARGUMENTS = 8, MAX_PLACE_NUMBER = 1 << 15 };

static bool read_place_number(const char *text, int &number)
{
    char *end = nullptr;
    const long value = std::strtol(text, &end, 10);
    if (end == text || *end || value < 0 || value > MAX_PLACE_NUMBER)
        return false;
    number = static_cast<int>(value);
    return true;
}

static bool read_trial_command(int argc, char **argv, DataFileKind &kind, DrawingPlace &place,
                               bool &checked)
{
    if (argc != TRIAL_ARGUMENTS || std::strcmp(argv[1], TRIAL_FLAG) != 0)
        return false;
    int known = 0;
    for (int k = 0; k < DATA_FILE_KINDS; k++) {
        if (std::strcmp(argv[2], DATA_FILES[k].trial_word) == 0) {
            kind = static_cast<DataFileKind>(k);
            known++;
        }
    }
    for (const auto &word : STEP_WORDS) {
        if (std::strcmp(argv[7], word.word) == 0) {
            checked = word.checked;
            known++;
        }
    }
    return known == 2 && read_place_number(argv[3], place.w) &&
           read_place_number(argv[4], place.h) && read_place_number(argv[5], place.x) &&
           read_place_number(argv[6], place.y);
}

static std::wstring trial_command(const wchar_t *exe, DataFileKind kind, DrawingPlace place,
                                  bool checked)
{
    std::string words = std::string(TRIAL_FLAG) + " " + DATA_FILES[kind].trial_word;
    for (int number : {place.w, place.h, place.x, place.y})
        words += " " + std::to_string(number);
    for (const auto &word : STEP_WORDS) {
        if (word.checked == checked)
            words += std::string(" ") + word.word;
    }
    // A Windows path holds no quote.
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
    DrawingPlace place;
    bool checked;
    if (!read_trial_command(argc, argv, kind, place, checked))
        return;
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
    SetUnhandledExceptionFilter(end_faulted_child);
    std::signal(SIGABRT, end_aborted_child);
    if (install_allegro(SYSTEM_NONE, &errno, std::atexit) != 0)
        _exit(1);
    set_color_depth(8);
    if (!checked)
        leave_checks_out_of_trials();
    _exit(trial_work(kind, place) ? 0 : 1);
}

struct Trial {
    HANDLE job, process;
};

// The child is the program itself, started in the private folder with the trial's flag, fixed
// words for the kind and the steps, and the drawing place's numbers: the file is the kind's own
// copy, so nothing of a file reaches the command line. A job object holds the memory cap and the
// processor-time limit; the parent also watches the child's memory, since Wine keeps a job's limits
// without enforcing them, and there a child that works on is ended only at the clock's bound. The
// child's times from GetProcessTimes are no way round: under Wine they ended safe files' trials
// once the program had run a while.
Trial *start_trial(DataFileKind kind, DrawingPlace place)
{
    wchar_t exe[MAX_PATH + 1];
    const DWORD length = GetModuleFileNameW(nullptr, exe, MAX_PATH + 1);
    if (length == 0 || length > MAX_PATH)
        return nullptr;
    std::wstring command = trial_command(exe, kind, place, trials_check_files());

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
    // The child starts in the program's working directory, the private folder for this while.
    const bool started = enter_private_folder() &&
                         CreateProcessW(exe, &command[0], nullptr, nullptr, FALSE, CREATE_SUSPENDED,
                                        nullptr, nullptr, &startup, &process);
    leave_private_folder();
    if (!started) {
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
    // The child is gone before the caller removes the copy and the folder that it works in.
    TerminateJobObject(trial->job, 1);
    WaitForSingleObject(trial->process, TRIAL_END_MS);
    CloseHandle(trial->process);
    CloseHandle(trial->job);
    delete trial;
    return status == 0;
}
