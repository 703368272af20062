// trial_posix.cpp: trying a data file on POSIX systems: the trial's child, the program's own
// executable started again as `--trial KIND`, capped by resource limits; its standard input is
// a sealed memory file of the file's bytes, which nothing can change and which has no name in
// any folder, and it writes the file's form into a pipe, which the program reads within the
// kind's bound and the trial's, ending a child that is not done by then. The command's words are
// built and read here only.
#include "data_files.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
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

// Memory that the library reads before it writes it (the last bytes of the unpacker's ring, the
// lines of a picture that its codes leave out) reads as zero in the child, so that a file
// decodes to the same form on every run, whatever the heap held before: glibc fills each
// allocation with the byte MALLOC_PERTURB_ gives, xor 0xff, but not one that its per-thread
// cache hands out again, which the tunable turns off; the sanitizers' allocator fills with
// malloc_fill_byte, up to max_malloc_fill_size bytes of each, more than the child may hold. The
// program's own values of these variables give way to them.
static const char *const ZEROED_ALLOCATIONS[] = {"MALLOC_PERTURB_=255",
                                                 "GLIBC_TUNABLES=glibc.malloc.tcache_count=0"};
#ifdef __SANITIZE_ADDRESS__
static const char SANITIZER_OPTIONS[] = "ASAN_OPTIONS";
static const char ZEROED_SANITIZER_ALLOCATIONS[] =
    "malloc_fill_byte=0:max_malloc_fill_size=1073741824";
#endif

// The trial's bound is counted in slices of the program's clock: a slice counts no more than its
// own length, so a stop of the program, which stretches one slice, does not count. The child's
// end, which follows its output at once, is waited for in short slices.
enum {
    CHILD_REFUSES = 1,
    CHILD_OVER_CAP = 3,
    READ_BLOCK = 1 << 16,
    SLICE_MS = 100,
    END_SLICE_MS = 1
};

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

// The child starts with its standard input the memory file, its standard output the pipe to the
// program and its standard error /dev/null (the C library's last words, "double free ...", are
// not the user's business).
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
    // SIGXCPU at the processor-time limit, SIGKILL a second later. The time of the clock is the
    // program's to bound.
    const rlimit processor = {TRIAL_CPU_SECONDS, TRIAL_CPU_SECONDS + 1};
    setrlimit(RLIMIT_CPU, &processor);
    if (install_allegro(SYSTEM_NONE, &errno, std::atexit) != 0)
        _exit(CHILD_REFUSES);
    trial_work(kind, STDIN_FILENO);
}

static bool write_all(int fd, const std::vector<unsigned char> &bytes)
{
    size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t n = write(fd, bytes.data() + written, bytes.size() - written);
        if (n > 0)
            written += n;
        else if (!(n < 0 && errno == EINTR))
            return false;
    }
    return true;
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

// Whether the environment's entry `v` sets the variable that `setting` sets.
static bool same_variable(const char *v, const char *setting)
{
    const size_t name = std::strchr(setting, '=') - setting + 1;
    return std::strncmp(v, setting, name) == 0;
}

// The child's environment: the program's, with zeroed allocations.
static std::vector<std::string> child_environment()
{
    std::vector<std::string> variables;
    for (char **v = environ; *v; v++) {
        bool replaced = false;
        for (const char *zeroed : ZEROED_ALLOCATIONS)
            replaced |= same_variable(*v, zeroed);
#ifdef __SANITIZE_ADDRESS__
        replaced |= same_variable(*v, "ASAN_OPTIONS=");
#endif
        if (!replaced)
            variables.push_back(*v);
    }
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
// program has made of them, in the program's working directory.
static bool spawn_child(DataFileKind kind, int input, int output, pid_t &child)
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
    posix_spawn_file_actions_adddup2(&actions, input, STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, output, STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    sigset_t all, none;
    sigfillset(&all);
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    const bool started =
        posix_spawn(&child, executable, &actions, &attributes, arguments, environment.data()) == 0;
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    return started;
}

// The bytes in a memory file, sealed so that no one can change them any more.
static int sealed_memory_file(const std::vector<unsigned char> &bytes)
{
    const int fd = memfd_create("tarvolin-trial", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (fd < 0)
        return -1;
    if (!write_all(fd, bytes) ||
        fcntl(fd, F_ADD_SEALS, F_SEAL_WRITE | F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_SEAL) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

Trial *start_trial(DataFileKind kind, const std::vector<unsigned char> &bytes)
{
    // Where the program was started with SIGCHLD ignored, its children would be reaped away
    // from under waitpid.
    struct sigaction child_action;
    if (sigaction(SIGCHLD, nullptr, &child_action) == 0 && child_action.sa_handler == SIG_IGN)
        std::signal(SIGCHLD, SIG_DFL);
    const int input = sealed_memory_file(bytes);
    if (input < 0)
        return nullptr;
    int pipe_ends[2];
    if (pipe2(pipe_ends, O_CLOEXEC) != 0) {
        close(input);
        return nullptr;
    }
    pid_t child = 0;
    const bool started = spawn_child(kind, input, pipe_ends[1], child);
    close(input);
    close(pipe_ends[1]);
    if (!started) {
        close(pipe_ends[0]);
        return nullptr;
    }
    return new Trial{child, pipe_ends[0], kind};
}

static long now_ms()
{
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1000L + t.tv_nsec / 1000000L;
}

// One slice of the trial's bound: it counts no more than its own length.
static void count_slice(long before, long slice_ms, long &counted_ms)
{
    const long took = now_ms() - before;
    counted_ms += took < slice_ms ? took : slice_ms;
}

// Reads the child's form to its end, or until it would pass the kind's bound, or until the
// trial's bound has passed in the program's own running time.
static bool read_form(int fd, size_t max_bytes, std::vector<unsigned char> &form, long &counted_ms)
{
    unsigned char block[READ_BLOCK];
    form.clear();
    while (counted_ms < TRIAL_WALL_SECONDS * 1000L) {
        pollfd waiting = {fd, POLLIN, 0};
        const long before = now_ms();
        const int ready = poll(&waiting, 1, SLICE_MS);
        count_slice(before, SLICE_MS, counted_ms);
        if (ready < 0 && errno != EINTR)
            return false;
        if (ready <= 0)
            continue;
        const ssize_t n = read(fd, block, sizeof block);
        if (n == 0)
            return true;
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 || static_cast<size_t>(n) > max_bytes - form.size())
            return false;
        form.insert(form.end(), block, block + n);
    }
    return false;
}

// The child's end, within what is left of the trial's bound: a child that closed its output
// has not ended yet, and one stopped or waiting then would hold the program for good. Its wait
// status, or false where it did not end in time.
static bool ended_within(pid_t child, int &status, long &counted_ms)
{
    while (counted_ms < TRIAL_WALL_SECONDS * 1000L) {
        const pid_t reaped = waitpid(child, &status, WNOHANG);
        if (reaped == child)
            return true;
        if (reaped < 0 && errno != EINTR)
            return false;
        const long before = now_ms();
        poll(nullptr, 0, END_SLICE_MS);
        count_slice(before, END_SLICE_MS, counted_ms);
    }
    return false;
}

// A child that wrote past the bound or did not end within it is killed, in whatever state: a
// stopped child too.
bool trial_output(Trial *trial, std::vector<unsigned char> &form)
{
    if (!trial)
        return false;
    long counted_ms = 0;
    int status = 0;
    const bool within =
        read_form(trial->output, DATA_FILES[trial->kind].max_bytes, form, counted_ms) &&
        ended_within(trial->child, status, counted_ms);
    close(trial->output);
    if (!within) {
        kill(trial->child, SIGKILL);
        while (waitpid(trial->child, &status, 0) < 0 && errno == EINTR) {
        }
    }
    delete trial;
    return within && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
