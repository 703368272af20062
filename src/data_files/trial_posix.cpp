// trial_posix.cpp: trying a data file on POSIX systems: the trial's child, the program's own
// executable started again as `--trial KIND` in the private folder, capped by resource limits,
// ended by signals at its limits; it writes the file's form into a pipe, which the program reads
// within the kind's bound, and its end is read by waitpid. The command's words are built and
// read here only. The file is taken in by private_copy_posix.cpp.
#include "data_files.h"

#include "private_copy.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

extern char **environ;

#ifdef __SANITIZE_ADDRESS__
// The sanitizer runtime's allocator calls; GNU C++ ships no header of them.
extern "C" {
size_t __sanitizer_get_current_allocated_bytes();
int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void *, size_t),
                                              void (*free_hook)(const volatile void *));
}
#endif

// The executable's path, as the kernel (or an emulator running the program) gives it, taken
// when the program starts: a start of the link itself would start the emulator under
// emulation, and qemu-user resolves the link against the working directory of the moment.
static const char SELF[] = "/proc/self/exe";
static char executable[PATH_MAX + 1];

// Memory that the library reads before it writes it (the last bytes of the unpacker's ring)
// reads as zero in the child, so that a file decodes to the same form on every run: glibc fills
// each allocation with the byte MALLOC_PERTURB_ gives, xor 0xff; the sanitizers' allocator with
// malloc_fill_byte, up to max_malloc_fill_size bytes of each.
static const char *const ZEROED_ALLOCATIONS[] = {"MALLOC_PERTURB_=255"};
#ifdef __SANITIZE_ADDRESS__
static const char SANITIZER_OPTIONS[] = "ASAN_OPTIONS";
static const char ZEROED_SANITIZER_ALLOCATIONS[] =
    "malloc_fill_byte=0:max_malloc_fill_size=1048576";
#endif

enum { CHILD_REFUSES = 1, CHILD_OVER_CAP = 3, READ_BLOCK = 1 << 16 };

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

// The cap is on the address space beyond what the child already has mapped (its libraries):
// malloc fails past it.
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

// The child starts in the private folder, where the copy has the file's own name, with its
// standard output the pipe to the program and its standard error /dev/null (the C library's
// last words, "double free ...", are not the user's business).
void run_trial_if_asked(int argc, char **argv)
{
    const ssize_t length = readlink(SELF, executable, PATH_MAX);
    executable[length > 0 ? length : 0] = '\0';
    DataFileKind kind;
    if (!read_trial_command(argc, argv, kind))
        return;
    // A program that ends takes its trial with it; one that has ended already has closed the
    // pipe, which ends the child at its first write.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    cap_memory();
    // A child that dies leaves no core file.
    const rlimit no_core = {0, 0};
    setrlimit(RLIMIT_CORE, &no_core);
    // SIGXCPU at the processor-time limit, SIGKILL a second later; SIGALRM on the clock's.
    const rlimit processor = {TRIAL_CPU_SECONDS, TRIAL_CPU_SECONDS + 1};
    setrlimit(RLIMIT_CPU, &processor);
    alarm(TRIAL_WALL_SECONDS);
    if (install_allegro(SYSTEM_NONE, &errno, std::atexit) != 0)
        _exit(CHILD_REFUSES);
    trial_work(kind);
}

void end_trial(bool decoded, const std::vector<unsigned char> &form)
{
    _exit(decoded && write_all(STDOUT_FILENO, form) ? 0 : CHILD_REFUSES);
}

struct Trial {
    pid_t child;
    int output;
    DataFileKind kind;
};

// The child's environment: the program's, with zeroed allocations.
static std::vector<std::string> child_environment()
{
    std::vector<std::string> variables;
    for (char **v = environ; *v; v++)
        variables.push_back(*v);
    for (const char *zeroed : ZEROED_ALLOCATIONS)
        variables.push_back(zeroed);
#ifdef __SANITIZE_ADDRESS__
    const char *given = std::getenv(SANITIZER_OPTIONS);
    variables.push_back(std::string(SANITIZER_OPTIONS) + "=" + (given ? given : "") + ":" +
                        ZEROED_SANITIZER_ALLOCATIONS);
#endif
    return variables;
}

// The child starts with every signal at its default action and none blocked, whatever the
// program has made of them.
static bool spawn_child(DataFileKind kind, int output, pid_t &child)
{
    std::vector<std::string> variables = child_environment();
    std::vector<char *> environment;
    for (std::string &v : variables)
        environment.push_back(&v[0]);
    environment.push_back(nullptr);
    if (!executable[0])
        return false;
    std::string flag = TRIAL_FLAG, word = DATA_FILES[kind].trial_word;
    char *arguments[] = {executable, &flag[0], &word[0], nullptr};

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
    posix_spawn_file_actions_adddup2(&actions, output, STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    sigset_t all, none;
    sigfillset(&all);
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    const bool started =
        enter_private_folder() &&
        posix_spawn(&child, executable, &actions, &attributes, arguments, environment.data()) == 0;
    leave_private_folder();
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    return started;
}

Trial *start_trial(DataFileKind kind)
{
    // Where the program was started with SIGCHLD ignored, its children would be reaped away
    // from under waitpid.
    struct sigaction child_action;
    if (sigaction(SIGCHLD, nullptr, &child_action) == 0 && child_action.sa_handler == SIG_IGN)
        std::signal(SIGCHLD, SIG_DFL);
    int pipe_ends[2];
    if (pipe2(pipe_ends, O_CLOEXEC) != 0)
        return nullptr;
    pid_t child = 0;
    const bool started = spawn_child(kind, pipe_ends[1], child);
    close(pipe_ends[1]);
    if (!started) {
        close(pipe_ends[0]);
        return nullptr;
    }
    return new Trial{child, pipe_ends[0], kind};
}

// Reads the child's form to its end, or until it would pass the kind's bound.
static bool read_form(int fd, size_t max_bytes, std::vector<unsigned char> &form)
{
    unsigned char block[READ_BLOCK];
    form.clear();
    for (;;) {
        const ssize_t n = read(fd, block, sizeof block);
        if (n == 0)
            return true;
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 || static_cast<size_t>(n) > max_bytes - form.size())
            return false;
        form.insert(form.end(), block, block + n);
    }
}

bool trial_output(Trial *trial, std::vector<unsigned char> &form)
{
    if (!trial)
        return false;
    const bool within = read_form(trial->output, DATA_FILES[trial->kind].max_bytes, form);
    close(trial->output);
    if (!within)
        kill(trial->child, SIGKILL);
    int status = 0;
    pid_t reaped;
    while ((reaped = waitpid(trial->child, &status, 0)) < 0 && errno == EINTR) {
    }
    delete trial;
    return within && reaped > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
