// private_copy_posix.cpp: taking a data file in on POSIX systems (and in the browser, whose C
// library is emscripten's, over its file system in memory): the file read once through a
// descriptor that cannot wait, and the private folder, made and used by descriptor only, so
// that a rename of the folder or of anything around it changes nothing (private_copy.h).
#include "private_copy.h"

#include "data_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <random>
#include <string>

// Without O_NONBLOCK the open of a FIFO waits for a writer; without O_NOCTTY a terminal could
// become the program's own.
bool read_regular_file(const char *name, size_t max_bytes, std::vector<unsigned char> &bytes)
{
    const int fd = open(name, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat status;
    bool whole = fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && status.st_size >= 0 &&
                 static_cast<uint64_t>(status.st_size) <= max_bytes;
    if (whole) {
        bytes.resize(status.st_size);
        size_t got = 0;
        ssize_t n = 1;
        while (got < bytes.size() && n > 0) {
            n = read(fd, bytes.data() + got, bytes.size() - got);
            if (n > 0)
                got += n;
            else if (n < 0 && errno == EINTR)
                n = 1;
        }
        // A file that has grown since, or whose length the file system does not know (as in
        // /proc or /sys), gives more.
        unsigned char more;
        while ((n = read(fd, &more, 1)) < 0 && errno == EINTR) {
        }
        whole = got == bytes.size() && n == 0;
    }
    close(fd);
    return whole;
}

// The folder's name: "tarvolin-", the process id, "-", FOLDER_TAIL random letters or digits.
// A folder left by a process that is gone, untouched for STALE_FOLDER_SECONDS (longer than any
// load holds a copy, trial and all), is removed by the next program of the same user; a run
// whose folder went all the same makes a new one at its next load.
static const char FOLDER_PREFIX[] = "tarvolin-";
static const char TAIL_LETTERS[] = "abcdefghijklmnopqrstuvwxyz0123456789";
enum { FOLDER_TAIL = 8, FOLDER_NAME_MAX = 64, FOLDER_TRIES = 16, STALE_FOLDER_SECONDS = 120 };
// The copies that the folder can hold at once: one of each data file.
enum { COPIES_MAX = 2 };

// The folder, its place and the copies in it, by descriptor, in plain data that a signal's
// handler can read. The folder stays for the run, so that a load pays for no folder of its own.
// `owner` is the process that made it: a child of the trial, a fork, shares the descriptors and
// never removes it.
static struct {
    int place = -1, folder = -1, saved_directory = -1;
    char name[FOLDER_NAME_MAX] = {};
    const char *copies[COPIES_MAX] = {};
    pid_t owner = 0;
} private_folder;

// A place where only the user (or the system's administrator) can rename or remove what the
// user makes: the user's own folder, or one that others can write only under the sticky bit.
// The browser's file system is the page's own memory, which no other user shares.
static bool only_user_can_change(int place)
{
    struct stat status;
    if (fstat(place, &status) != 0 || !S_ISDIR(status.st_mode))
        return false;
#ifdef __EMSCRIPTEN__
    return true;
#else
    const bool owner_trusted = status.st_uid == geteuid() || status.st_uid == 0;
    const bool others_write = status.st_mode & (S_IWGRP | S_IWOTH);
    return owner_trusted && (!others_write || (status.st_mode & S_ISVTX));
#endif
}

// The user's runtime folder, the temporary directory that the environment names, /tmp.
static std::vector<std::string> places()
{
    std::vector<std::string> found;
    for (const char *variable : {"XDG_RUNTIME_DIR", "TMPDIR"}) {
        const char *value = std::getenv(variable);
        if (value && *value)
            found.push_back(value);
    }
    found.push_back("/tmp");
    return found;
}

// The process id of a folder named as ours, or 0.
static pid_t maker_of(const char *name)
{
    const size_t prefix = sizeof FOLDER_PREFIX - 1;
    if (std::strncmp(name, FOLDER_PREFIX, prefix) != 0)
        return 0;
    char *end = nullptr;
    const long pid = std::strtol(name + prefix, &end, 10);
    if (end == name + prefix || *end != '-' || pid <= 0 || std::strlen(end + 1) != FOLDER_TAIL ||
        std::strspn(end + 1, TAIL_LETTERS) != FOLDER_TAIL)
        return 0;
    return static_cast<pid_t>(pid);
}

// Empties the folder `name` of `place` and removes it, where it is a directory of this user's.
// Only files of our names are in it.
static void remove_folder(int place, const char *name)
{
    const int folder = openat(place, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folder < 0)
        return;
    struct stat status;
    DIR *entries = nullptr;
    if (fstat(folder, &status) == 0 && status.st_uid == geteuid() &&
        (entries = fdopendir(folder))) {
        while (const dirent *entry = readdir(entries)) {
            if (entry->d_name[0] != '.')
                unlinkat(folder, entry->d_name, 0);
        }
        closedir(entries);
        unlinkat(place, name, AT_REMOVEDIR);
    } else
        close(folder);
}

// The folders of this user's programs that were killed, in the place of the run's own folder;
// once a run.
void remove_stale_private_folders()
{
    static bool swept = false;
    if (swept || private_folder.folder < 0)
        return;
    swept = true;
    const int place = private_folder.place;
    const int listing = openat(place, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR *entries = listing >= 0 ? fdopendir(listing) : nullptr;
    if (!entries) {
        if (listing >= 0)
            close(listing);
        return;
    }
    const time_t now = std::time(nullptr);
    while (const dirent *entry = readdir(entries)) {
        const pid_t maker = maker_of(entry->d_name);
        struct stat status;
        if (maker == 0 || maker == getpid() ||
            fstatat(place, entry->d_name, &status, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISDIR(status.st_mode) || status.st_uid != geteuid() ||
            now - status.st_mtime < STALE_FOLDER_SECONDS || kill(maker, 0) == 0 || errno != ESRCH)
            continue;
        remove_folder(place, entry->d_name);
    }
    closedir(entries);
}

// A new folder in `place`, mode 0700 and the user's, as its descriptor shows.
static bool make_folder_in(int place)
{
    static std::random_device random;
    for (int attempt = 0; attempt < FOLDER_TRIES; attempt++) {
        std::string name = FOLDER_PREFIX + std::to_string(getpid()) + "-";
        for (int i = 0; i < FOLDER_TAIL; i++)
            name += TAIL_LETTERS[random() % (sizeof TAIL_LETTERS - 1)];
        if (mkdirat(place, name.c_str(), 0700) != 0) {
            if (errno == EEXIST)
                continue;
            return false;
        }
        const int folder =
            openat(place, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        struct stat status;
        if (folder < 0 || fstat(folder, &status) != 0 || status.st_uid != geteuid() ||
            (status.st_mode & 07777) != 0700) {
            if (folder >= 0)
                close(folder);
            unlinkat(place, name.c_str(), AT_REMOVEDIR);
            return false;
        }
        std::snprintf(private_folder.name, sizeof private_folder.name, "%s", name.c_str());
        private_folder.place = place;
        private_folder.owner = getpid();
        private_folder.folder = folder;
        return true;
    }
    return false;
}

// Async-signal-safe: unlinks and closes only.
static void remove_whole_folder()
{
    if (private_folder.folder < 0 || private_folder.owner != getpid())
        return;
    for (const char *&copy : private_folder.copies) {
        if (copy)
            unlinkat(private_folder.folder, copy, 0);
        copy = nullptr;
    }
    close(private_folder.folder);
    private_folder.folder = -1;
    unlinkat(private_folder.place, private_folder.name, AT_REMOVEDIR);
    close(private_folder.place);
    private_folder.place = -1;
}

bool write_all(int fd, const std::vector<unsigned char> &bytes)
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

// The copy's name is noted before it is made, so that a signal's handler removes whatever
// of it exists.
static bool write_copy(const char *name, const std::vector<unsigned char> &bytes)
{
    const char **free_slot = nullptr;
    for (const char *&copy : private_folder.copies) {
        if (!copy && !free_slot)
            free_slot = &copy;
    }
    if (!free_slot)
        return false;
    *free_slot = name;
    const int fd = openat(private_folder.folder, name,
                          O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    const bool written = write_all(fd, bytes);
    return close(fd) == 0 && written;
}

// The copy `name` goes: its file, and its place in the folder's list.
static void forget_copy(const char *name)
{
    for (const char *&copy : private_folder.copies) {
        if (copy && std::strcmp(copy, name) == 0) {
            unlinkat(private_folder.folder, name, 0);
            copy = nullptr;
        }
    }
}

static bool holds_copies()
{
    for (const char *copy : private_folder.copies) {
        if (copy)
            return true;
    }
    return false;
}

bool write_private_copy(const char *name, const std::vector<unsigned char> &bytes)
{
    // The run's folder takes the copy where it can. Where it cannot (its file system is full, or
    // it was removed under the run) and it holds no other copy, it goes, and the places are
    // tried anew.
    if (private_folder.folder >= 0) {
        if (write_copy(name, bytes))
            return true;
        forget_copy(name);
        if (holds_copies())
            return false;
        remove_whole_folder();
    }
    for (const std::string &path : places()) {
        const int place = open(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (place < 0)
            continue;
        if (!only_user_can_change(place)) {
            close(place);
            continue;
        }
        if (!make_folder_in(place)) {
            close(place);
            continue;
        }
        if (write_copy(name, bytes))
            return true;
        remove_whole_folder();
    }
    return false;
}

void remove_private_copy(const char *name)
{
    if (private_folder.folder >= 0)
        forget_copy(name);
}

// The signal ends the process as it would have without a handler, once the folder is gone:
// SIGTERM, SIGINT and SIGHUP leave no core.
static void end_by_signal(int signal)
{
    remove_whole_folder();
    std::signal(signal, SIG_DFL);
    raise(signal);
}

static const int PROGRAM_ENDING_SIGNALS[] = {SIGTERM, SIGINT, SIGHUP};

// The library's threads block every signal, so the start's thread is the one that takes them.
static sigset_t mask_before_hold;

void remove_private_folder_at_the_end()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    std::atexit(remove_whole_folder);
    struct sigaction action = {};
    action.sa_handler = end_by_signal;
    sigfillset(&action.sa_mask);
    for (int signal : PROGRAM_ENDING_SIGNALS)
        sigaction(signal, &action, nullptr);
}

void hold_ending_signals()
{
    sigset_t ending;
    sigemptyset(&ending);
    for (int signal : PROGRAM_ENDING_SIGNALS)
        sigaddset(&ending, signal);
    pthread_sigmask(SIG_BLOCK, &ending, &mask_before_hold);
}

void release_ending_signals() { pthread_sigmask(SIG_SETMASK, &mask_before_hold, nullptr); }

// A descriptor that needs no read permission brings the loads back, so that a working directory
// that can be entered but not listed serves as well.
bool enter_private_folder()
{
    private_folder.saved_directory = open(".", O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (private_folder.saved_directory >= 0 && private_folder.folder >= 0 &&
        fchdir(private_folder.folder) == 0)
        return true;
    leave_private_folder();
    return false;
}

void leave_private_folder()
{
    // Where the way back failed, the files would be looked for in the private folder, which
    // holds none of them once the load is over: they would be refused.
    if (private_folder.saved_directory >= 0) {
        static_cast<void>(fchdir(private_folder.saved_directory) == 0);
        close(private_folder.saved_directory);
    }
    private_folder.saved_directory = -1;
}
