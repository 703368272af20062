// trial_posix.cpp: trying a data file on POSIX systems: the trial's child, a fork of the
// program, capped by resource limits, ended by signals at its limits, and read by waitpid. The
// file is taken in by private_copy_posix.cpp.
#include "data_files.h"

#include "private_copy.h"

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>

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
static const int ENDING_SIGNALS[] = {SIGSEGV, SIGBUS,  SIGILL,  SIGFPE,  SIGABRT,
                                     SIGTERM, SIGINT,  SIGHUP,  SIGQUIT, SIGTRAP,
                                     SIGSYS,  SIGALRM, SIGXCPU, SIGXFSZ, SIGPIPE};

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
[[noreturn]] static void run_child(DataFileKind kind, DrawingPlace place, pid_t program)
{
    // A program that ends takes its trial with it; one that ended before this line is seen.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != program)
        _exit(1);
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
    _exit(enter_private_folder() && trial_work(kind, place) ? 0 : 1);
}

struct Trial {
    pid_t child;
};

// A fork after the library is up gives the child the very colour depth and conversion state
// of the program's own load.
Trial *start_trial(DataFileKind kind, DrawingPlace place)
{
    // Where the program was started with SIGCHLD ignored, its children would be reaped away
    // from under waitpid.
    struct sigaction child_action;
    if (sigaction(SIGCHLD, nullptr, &child_action) == 0 && child_action.sa_handler == SIG_IGN)
        std::signal(SIGCHLD, SIG_DFL);
    const pid_t program = getpid();
    // The library's input thread works under the screen's lock. Held over the fork, it keeps
    // that thread out of the allocator while the child is made: a lock of the allocator's taken
    // there would stay taken in the child for good (the sanitizers' allocator has no handlers
    // for a fork), and the child would hang until its time is up.
    if (screen)
        acquire_screen();
    const pid_t child = fork();
    if (child == 0)
        run_child(kind, place, program);
    if (screen)
        release_screen();
    if (child < 0)
        return nullptr;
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

// The child is a fork of the program, which has no other way in.
void run_trial_if_asked(int, char **) {}
