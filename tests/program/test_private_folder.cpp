// test_private_folder.cpp: the built program's private folder, where it goes and where it does
// not, its end by the signals that end a program, and the folders that killed runs leave.
#include "file_bytes.h"
#include "x_harness.h"

#include <X11/keysym.h>
#include <allegro.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <grp.h>
#include <fcntl.h>
#include <functional>
#include <poll.h>
#include <string>
#include <sys/inotify.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

const std::string PROGRAM = TARVOLIN_EXE;
const std::string DATA_DIR = TARVOLIN_DATA_DIR;
const std::string STAND_IN = TARVOLIN_STAND_IN;
const uid_t NOBODY = 65534;

std::string made_dir(const std::string &pattern = "/tmp/tarvolin-folder-test-XXXXXX")
{
    std::string name = pattern;
    EXPECT_NE(mkdtemp(&name[0]), nullptr) << std::strerror(errno);
    return name;
}

void remove_dir(const std::string &dir)
{
    const std::string command = "rm -rf '" + dir + "'";
    EXPECT_EQ(std::system(command.c_str()), 0);
}

std::vector<std::string> entries_of(const std::string &dir)
{
    std::vector<std::string> names;
    if (DIR *d = opendir(dir.c_str())) {
        while (const dirent *e = readdir(d)) {
            if (e->d_name[0] != '.')
                names.push_back(e->d_name);
        }
        closedir(d);
    }
    return names;
}

// Whether `name` is the private folder of the process `pid`.
bool folder_of(const std::string &name, pid_t pid)
{
    const std::string prefix = "tarvolin-" + std::to_string(pid) + "-";
    return name.compare(0, prefix.size(), prefix) == 0;
}

// Notes every folder made in the watched places by name.
struct CreateWatch {
    int fd = -1;
    std::vector<std::string> places;                       // by watch descriptor - 1
    std::vector<std::pair<std::string, std::string>> made; // place, name, in order
};

CreateWatch watch_creates(const std::vector<std::string> &places)
{
    CreateWatch watch;
    watch.fd = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    for (const std::string &place : places) {
        const int wd = inotify_add_watch(watch.fd, place.c_str(), IN_CREATE);
        watch.places.resize(std::max<size_t>(watch.places.size(), wd > 0 ? wd : 0));
        if (wd > 0)
            watch.places[wd - 1] = place;
    }
    return watch;
}

void read_creates(CreateWatch &watch)
{
    alignas(inotify_event) char events[4096];
    ssize_t n;
    while ((n = read(watch.fd, events, sizeof events)) > 0) {
        for (ssize_t at = 0; at < n;) {
            const auto *event = reinterpret_cast<const inotify_event *>(events + at);
            at += sizeof(inotify_event) + event->len;
            if (event->len > 0 && event->wd > 0 &&
                static_cast<size_t>(event->wd) <= watch.places.size())
                watch.made.push_back({watch.places[event->wd - 1], event->name});
        }
    }
}

// The raw wait status, or -1 when the program has not ended within `timeout_ms`.
int wait_status(Program &program, int timeout_ms)
{
    const long end = now_ms() + timeout_ms;
    while (now_ms() <= end) {
        int status;
        if (waitpid(program.pid, &status, WNOHANG) == program.pid) {
            program.pid = -1;
            return status;
        }
        sleep_ms(2);
    }
    return -1;
}

class PrivateFolder : public ::testing::Test {
  protected:
    void SetUp() override
    {
        display = open_display();
        ASSERT_NE(display, nullptr);
    }
    void TearDown() override { close_display(display); }

    // A working directory with the built data files, readable by everyone.
    std::string data_dir(const Bytes &fonts = read_bytes(DATA_DIR + "/fonts.dat"))
    {
        const std::string dir = made_dir();
        write_bytes(dir + "/fonts.dat", fonts);
        write_bytes(dir + "/hilf.bmp", read_bytes(DATA_DIR + "/hilf.bmp"));
        chmod(dir.c_str(), 0755);
        chmod((dir + "/fonts.dat").c_str(), 0644);
        chmod((dir + "/hilf.bmp").c_str(), 0644);
        return dir;
    }

    std::vector<std::string> env_for(const std::string &dir, std::vector<std::string> more)
    {
        more.push_back("PATH=" + STAND_IN + ":" + std::getenv("PATH"));
        more.push_back("XMESSAGE_LOG=" + dir + "/messages");
        return more;
    }

    bool wait_for_menu(const ProgramWindow &screen)
    {
        return wait_for_shot(screen, STEP_MS,
                             [](const Shot &s) { return highlighted_item(s) == 0; });
    }

    // The menu shown in both fonts, then Beenden.
    void walk_menu(Program &program)
    {
        const ProgramWindow screen = find_program_window(display, STEP_MS);
        ASSERT_NE(screen.window, 0u) << "stderr: " << read_file(program.err_file);
        ASSERT_TRUE(wait_for_menu(screen)) << "the menu in both fonts";
        ASSERT_TRUE(menu_stroke_until(screen, XK_Up, STEP_MS,
                                      [](const Shot &s) { return highlighted_item(s) == 3; }));
        hold_until(screen, XK_Return, STEP_MS, [](const Shot &s) { return s.pixels.empty(); });
        EXPECT_EQ(wait_for_exit(program, STEP_MS), 0) << "Beenden";
    }

    _XDisplay *display = nullptr;
};

bool can_run_as_nobody() { return geteuid() == 0 && access("/usr/bin/setpriv", X_OK) == 0; }

const std::vector<std::string> AS_NOBODY = {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534",
                                            "--clear-groups"};

// The places tried are the user's runtime folder, TMPDIR, /tmp, in turn; a place that another
// user could change is passed over, and one where the copy cannot be written is left for the
// next. The menu shows in every case, and the folder is gone after.
TEST_F(PrivateFolder, MadeOnlyWhereNoOneElseCanChangeIt)
{
    const bool root = geteuid() == 0;
    enum Where { RUNTIME, TMPDIR, SYSTEM_TMP };
    struct Case {
        const char *what;
        // Makes TMPDIR's folder as the case has it, in `base`; answers TMPDIR.
        std::function<std::string(const std::string &base)> tmpdir;
        std::vector<Where> made; // where folders were made, in turn
        bool with_runtime = false;
        bool needs_root = false;
        bool as_nobody = false;
        mode_t working_mode = 0755;
    };
    const Case cases[] = {
        {"the runtime folder first", [](const std::string &b) { return b; }, {RUNTIME}, true},
        {"TMPDIR of the user's own", [](const std::string &b) { return b; }, {TMPDIR}},
        {"TMPDIR naming no folder", [](const std::string &b) { return b + "/none"; }, {SYSTEM_TMP}},
        {"TMPDIR writable by all without the sticky bit",
         [](const std::string &b) {
             chmod(b.c_str(), 0777);
             return b;
         },
         {SYSTEM_TMP}},
        {"TMPDIR of another user, sticky",
         [](const std::string &b) {
             EXPECT_EQ(chown(b.c_str(), NOBODY, NOBODY), 0);
             chmod(b.c_str(), 01777);
             return b;
         },
         {SYSTEM_TMP},
         false,
         true},
        {"TMPDIR a full file system",
         [](const std::string &b) {
             // Where even root may mount nothing (a container), the case is left out.
             return mount("tmpfs", b.c_str(), "tmpfs", 0, "size=4k,mode=0700") == 0 ? b : "";
         },
         {TMPDIR, SYSTEM_TMP},
         false,
         true},
        // The folder's own path fits PATH_MAX, a copy's would not.
        {"TMPDIR of 4075 characters",
         [](const std::string &b) {
             std::string path = b;
             while (path.size() < 4075) {
                 path += "/" + std::string(std::min<size_t>(200, 4074 - path.size()), 'd');
                 mkdir(path.c_str(), 0700);
             }
             return path;
         },
         {TMPDIR}},
        // The way back from the folder needs no read permission.
        {"a working directory that can be entered but not listed",
         [](const std::string &b) { return b + "/none"; },
         {SYSTEM_TMP},
         false,
         true,
         true,
         0711},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        if (c.needs_root && !root)
            continue;
        if (c.as_nobody && !can_run_as_nobody())
            continue;
        const std::string dir = data_dir();
        chmod(dir.c_str(), c.working_mode);
        const std::string base = made_dir(), runtime = made_dir();
        const std::string tmpdir = c.tmpdir(base);
        if (tmpdir.empty()) {
            std::printf("%s: left out here\n", c.what);
            remove_dir(base);
            remove_dir(runtime);
            remove_dir(dir);
            continue;
        }
        CreateWatch watch = watch_creates({runtime, tmpdir, "/tmp"});
        std::vector<std::string> env = {"TMPDIR=" + tmpdir};
        env.push_back(c.with_runtime ? "XDG_RUNTIME_DIR=" + runtime : "XDG_RUNTIME_DIR=");
        std::vector<std::string> command;
        if (c.as_nobody)
            command = AS_NOBODY;
        command.push_back(PROGRAM);
        Program program = start_program(command, dir, env_for(dir, env));
        const pid_t pid = program.pid;
        walk_menu(program);
        end_program(program);
        read_creates(watch);
        close(watch.fd);
        std::vector<std::string> expected;
        for (Where w : c.made)
            expected.push_back(w == RUNTIME ? runtime : w == TMPDIR ? tmpdir : "/tmp");
        std::vector<std::string> places_made;
        for (const auto &made : watch.made) {
            if (folder_of(made.second, pid))
                places_made.push_back(made.first);
        }
        EXPECT_EQ(places_made, expected) << "where the folder was made";
        for (const std::string &place : {runtime, tmpdir, std::string("/tmp")}) {
            for (const std::string &name : entries_of(place))
                EXPECT_FALSE(folder_of(name, pid)) << place << "/" << name << " stays";
        }
        umount2(base.c_str(), MNT_DETACH);
        remove_dir(base);
        remove_dir(runtime);
        remove_dir(dir);
    }
}

// The built font file with a plain object of `size` bytes after its fonts: sound, but not in the
// program's form, so that it goes through a trial.
Bytes font_file_with_object_after(uint32_t size)
{
    Bytes bytes = read_bytes(DATA_DIR + "/fonts.dat");
    bytes[11]++;
    for (uint32_t v : {uint32_t{DAT_DATA}, size, size})
        for (int i = 3; i >= 0; i--)
            bytes.push_back(v >> (8 * i) & 255);
    bytes.resize(bytes.size() + size, 0);
    return bytes;
}

// One folder serves the whole run, through the loads of every screen; where it was removed under
// the run (as another program's sweep could), the next load makes a new one.
TEST_F(PrivateFolder, OneFolderServesTheRunAndANewOneWhereItWasRemoved)
{
    const std::string dir = data_dir(), tmpdir = made_dir();
    Program program =
        start_program({PROGRAM}, dir, env_for(dir, {"TMPDIR=" + tmpdir, "XDG_RUNTIME_DIR="}));
    const ProgramWindow screen = find_program_window(display, STEP_MS);
    ASSERT_NE(screen.window, 0u) << "stderr: " << read_file(program.err_file);
    ASSERT_TRUE(wait_for_menu(screen));
    const std::vector<std::string> first = entries_of(tmpdir);
    ASSERT_EQ(first.size(), 1u) << "the folder of the menu's load";
    EXPECT_EQ(entries_of(tmpdir + "/" + first[0]), std::vector<std::string>{}) << "a copy stays";
    const auto calculator_and_back = [&] {
        EXPECT_TRUE(menu_stroke_until(screen, XK_Return, STEP_MS, [](const Shot &s) {
            return !s.pixels.empty() && highlighted_item(s) < 0;
        })) << "a calculator";
        EXPECT_TRUE(menu_stroke_until(screen, XK_Escape, STEP_MS,
                                      [](const Shot &s) { return highlighted_item(s) == 0; }));
    };
    calculator_and_back();
    EXPECT_EQ(entries_of(tmpdir), first) << "the calculator's load in the same folder";
    remove_dir(tmpdir + "/" + first[0]);
    calculator_and_back();
    const std::vector<std::string> second = entries_of(tmpdir);
    EXPECT_EQ(second.size(), 1u) << "a new folder for the calculator's load";
    EXPECT_NE(second, first);
    walk_menu(program);
    end_program(program);
    EXPECT_EQ(entries_of(tmpdir), std::vector<std::string>{}) << "left in TMPDIR";
    remove_dir(tmpdir);
    remove_dir(dir);
}

// A font file whose trial takes a while, so that the private folder holds a copy for a good part
// of the start.
Bytes slow_font_file() { return font_file_with_object_after(24 << 20); }

// SIGTERM, SIGINT and SIGHUP end the program at once, as each signal ends a process, with no
// core, no hang, no folder and no image of the window left: in the menu, and at moments spread over
// the start, while the folder holds the font file's copy and its trial runs.
TEST_F(PrivateFolder, SignalsEndTheProgramAtOnceAndTakeTheFolder)
{
    enum { RUNS = 12, END_MS = 3000, START_SPREAD_MS = 600 };
    const int SIGNALS[] = {SIGTERM, SIGINT, SIGHUP};
    const std::string dir = data_dir(slow_font_file());
    int runs = 0, with_folder = 0;
    for (bool in_menu : {true, false}) {
        for (int signal : SIGNALS) {
            for (int run = 0; run < RUNS; run++) {
                SCOPED_TRACE(std::string(strsignal(signal)) +
                             (in_menu ? " in the menu" : " at start") + ", run " +
                             std::to_string(run));
                const std::string tmpdir = made_dir();
                Program program = start_program(
                    {PROGRAM}, dir, env_for(dir, {"TMPDIR=" + tmpdir, "XDG_RUNTIME_DIR="}));
                if (in_menu) {
                    const ProgramWindow screen = find_program_window(display, STEP_MS);
                    ASSERT_NE(screen.window, 0u);
                    ASSERT_TRUE(wait_for_menu(screen));
                } else {
                    // From the window's appearance on, when the library's handlers are in place.
                    find_program_window(display, STEP_MS);
                    sleep_ms(run * START_SPREAD_MS / RUNS);
                }
                with_folder += !entries_of(tmpdir).empty();
                const pid_t program_pid = program.pid;
                kill(program.pid, signal);
                const int status = wait_status(program, END_MS);
                EXPECT_NE(status, -1) << "the program still runs";
                EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal)
                    << "wait status " << status;
                EXPECT_FALSE(WIFSIGNALED(status) && WCOREDUMP(status)) << "a core";
                end_program(program);
                // The trial's child goes with the program.
                sleep_ms(50);
                EXPECT_EQ(entries_of(tmpdir), std::vector<std::string>{}) << "left in TMPDIR";
                EXPECT_TRUE(wait_for_no_shared_segments(program_pid, END_MS))
                    << "the window's image left";
                remove_dir(tmpdir);
                runs++;
            }
        }
    }
    std::printf("%d runs ended by a signal, %d of them while the folder held a copy\n", runs,
                with_folder);
    EXPECT_GT(with_folder, 0) << "no signal came while the folder held a copy";
    remove_dir(dir);
}

// The folder of a killed run goes with the next start of the same user: only one named as ours,
// of a process that is gone, the user's own, a directory, untouched for longer than a load.
TEST_F(PrivateFolder, OneLeftByAKilledRunGoesWithTheNextStart)
{
    const pid_t gone = fork();
    if (gone == 0)
        _exit(0);
    waitpid(gone, nullptr, 0);
    const std::string dead = std::to_string(gone), alive = std::to_string(getpid());
    const bool root = geteuid() == 0;
    struct Left {
        std::string name;
        bool directory, old, others;
        bool removed;
    };
    const Left lefts[] = {
        {"tarvolin-" + dead + "-abcdefgh", true, true, false, true},
        {"tarvolin-" + dead + "-abcdefg1", true, false, false, false},
        {"tarvolin-" + alive + "-abcdefgh", true, true, false, false},
        {"tarvolin-" + dead + "-abcdefg2", true, true, true, false},
        {"tarvolin-" + dead + "-abc", true, true, false, false},
        {"tarvolin-" + dead + "-abcdefg3", false, true, false, false},
    };
    const std::string tmpdir = made_dir(), dir = data_dir();
    for (const Left &l : lefts) {
        if (l.others && !root)
            continue;
        const std::string path = tmpdir + "/" + l.name;
        if (l.directory) {
            ASSERT_EQ(mkdir(path.c_str(), 0700), 0);
            write_bytes(path + "/fonts.dat", Bytes(100, 1));
            if (l.others) {
                ASSERT_EQ(chown(path.c_str(), NOBODY, NOBODY), 0);
            }
        } else
            write_bytes(path, Bytes(100, 1));
        if (l.old) {
            const time_t then = std::time(nullptr) - 600;
            const timespec times[2] = {{then, 0}, {then, 0}};
            ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
        }
    }
    Program program =
        start_program({PROGRAM}, dir, env_for(dir, {"TMPDIR=" + tmpdir, "XDG_RUNTIME_DIR="}));
    walk_menu(program);
    end_program(program);
    const std::vector<std::string> after = entries_of(tmpdir);
    for (const Left &l : lefts) {
        if (l.others && !root)
            continue;
        const bool stays = std::find(after.begin(), after.end(), l.name) != after.end();
        EXPECT_EQ(stays, !l.removed) << l.name;
    }
    remove_dir(tmpdir);
    remove_dir(dir);
}

// The same for the folder that a real run leaves when it is killed during the start's trial:
// once it is older than any load, the next start removes it.
TEST_F(PrivateFolder, TheFolderOfARunKilledDuringALoadGoesWithTheNextStart)
{
    const std::string tmpdir = made_dir(), slow = data_dir(slow_font_file()), dir = data_dir();
    const std::vector<std::string> env = env_for(dir, {"TMPDIR=" + tmpdir, "XDG_RUNTIME_DIR="});
    Program killed = start_program({PROGRAM}, slow, env);
    const long end = now_ms() + STEP_MS;
    while (entries_of(tmpdir).empty() && now_ms() < end)
        sleep_ms(1);
    kill_program(killed);
    end_program(killed);
    const std::vector<std::string> left = entries_of(tmpdir);
    ASSERT_EQ(left.size(), 1u) << "the killed run's folder";
    const time_t then = std::time(nullptr) - 600;
    const timespec times[2] = {{then, 0}, {then, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, (tmpdir + "/" + left[0]).c_str(), times, 0), 0);

    Program next = start_program({PROGRAM}, dir, env);
    walk_menu(next);
    end_program(next);
    EXPECT_EQ(entries_of(tmpdir), std::vector<std::string>{}) << "left in TMPDIR";
    remove_dir(tmpdir);
    remove_dir(slow);
    remove_dir(dir);
}

// Another user who renames, the moment the private folder appears: for each new entry in the
// watched folder she makes a folder of hers of the same name beside it (with a .keep, so that it
// cannot be removed as empty, and a cut font file), then exchanges the two with renameat2's
// RENAME_EXCHANGE: either the new entry itself, where the place is hers, or the watched folder as
// a whole, where it lies in a folder of hers. Her count of exchanges comes back on `counted`
// once `stop` closes.
struct Intruder {
    pid_t pid = -1;
    int stop = -1, counted = -1;
};

enum Exchanged { THE_ENTRY, THE_PLACE };

Intruder start_intruder(const std::string &watched, Exchanged exchanged, const Bytes &planted)
{
    int stop[2], counted[2];
    EXPECT_EQ(pipe2(stop, O_CLOEXEC), 0);
    EXPECT_EQ(pipe2(counted, O_CLOEXEC), 0);
    const std::string decoys = exchanged == THE_PLACE ? watched + ".hers" : watched;
    const pid_t pid = fork();
    if (pid == 0) {
        close(stop[1]);
        close(counted[0]);
        if (setgroups(0, nullptr) != 0 || setresgid(NOBODY, NOBODY, NOBODY) != 0 ||
            setresuid(NOBODY, NOBODY, NOBODY) != 0)
            _exit(2);
        if (exchanged == THE_PLACE && mkdir(decoys.c_str(), 0755) != 0)
            _exit(2);
        const int watch = inotify_init1(IN_CLOEXEC);
        if (watch < 0 || inotify_add_watch(watch, watched.c_str(), IN_CREATE | IN_ONLYDIR) < 0)
            _exit(2);
        int exchanges = 0;
        pollfd waits[2] = {{watch, POLLIN, 0}, {stop[0], POLLIN, 0}};
        while (poll(waits, 2, -1) > 0 && !(waits[1].revents & (POLLIN | POLLHUP))) {
            alignas(inotify_event) char events[4096];
            const ssize_t n = read(watch, events, sizeof events);
            for (ssize_t at = 0; at < n;) {
                const auto *event = reinterpret_cast<const inotify_event *>(events + at);
                at += sizeof(inotify_event) + event->len;
                const std::string name = event->len ? event->name : "";
                if (name.compare(0, 9, "tarvolin-") != 0 || name.find(".hers") != name.npos)
                    continue;
                const std::string hers =
                    decoys + "/" + name + (exchanged == THE_ENTRY ? ".hers" : "");
                if (mkdir(hers.c_str(), 0777) != 0)
                    continue;
                write_bytes(hers + "/.keep", {});
                write_bytes(hers + "/fonts.dat", planted);
                const std::string from = exchanged == THE_ENTRY ? watched + "/" + name : watched;
                const std::string to = exchanged == THE_ENTRY ? hers : decoys;
                exchanges +=
                    renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_EXCHANGE) == 0;
            }
        }
        const ssize_t sent = write(counted[1], &exchanges, sizeof exchanges);
        _exit(sent == sizeof exchanges ? 0 : 2);
    }
    close(stop[0]);
    close(counted[1]);
    return {pid, stop[1], counted[0]};
}

// Her count of exchanges, -1 when she could not watch or write.
int end_intruder(Intruder &intruder)
{
    close(intruder.stop);
    int exchanges = -1, status = 0;
    if (read(intruder.counted, &exchanges, sizeof exchanges) != sizeof exchanges)
        exchanges = -1;
    close(intruder.counted);
    waitpid(intruder.pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? exchanges : -1;
}

// The renames of set-up 1 as another user makes them while the program runs, with a font file
// that goes through a trial: the program's loads, the trial's among them, read only what the
// program wrote, whatever the paths lead to. Where TMPDIR is hers, the program makes nothing
// there; where TMPDIR lies in a folder of hers, the program's folders stay where it made them
// and go, and hers keep what she put in.
TEST_F(PrivateFolder, RenamesOfAnotherUserChangeNothingThatTheProgramLoads)
{
    if (!can_run_as_nobody())
        GTEST_SKIP() << "another user's process needs root here";
    Bytes cut_fonts = read_bytes(DATA_DIR + "/fonts.dat");
    cut_fonts.resize(100);
    const struct {
        const char *what;
        Exchanged exchanged;
    } cases[] = {
        {"TMPDIR hers, sticky, each new entry exchanged", THE_ENTRY},
        {"TMPDIR the user's own in a folder of hers, exchanged whole", THE_PLACE},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const std::string dir = data_dir(font_file_with_object_after(64 << 10));
        const std::string base = made_dir();
        std::string tmpdir = base;
        if (c.exchanged == THE_ENTRY) {
            ASSERT_EQ(chown(base.c_str(), NOBODY, NOBODY), 0);
            chmod(base.c_str(), 01777);
        } else {
            ASSERT_EQ(chown(base.c_str(), NOBODY, NOBODY), 0);
            chmod(base.c_str(), 0755);
            tmpdir = base + "/tmp";
            ASSERT_EQ(mkdir(tmpdir.c_str(), 0755), 0);
        }
        Intruder intruder = start_intruder(tmpdir, c.exchanged, cut_fonts);
        // Her watch is in place before the program starts.
        sleep_ms(200);
        CreateWatch watch = watch_creates({tmpdir});
        Program program =
            start_program({PROGRAM}, dir, env_for(dir, {"TMPDIR=" + tmpdir, "XDG_RUNTIME_DIR="}));
        const pid_t pid = program.pid;
        const ProgramWindow screen = find_program_window(display, STEP_MS);
        ASSERT_NE(screen.window, 0u) << "stderr: " << read_file(program.err_file);
        ASSERT_TRUE(wait_for_menu(screen)) << "the menu in both fonts";
        // Each calculator loads the font file again, after her exchanges.
        for (int entry = 0; entry < 2; entry++) {
            ASSERT_TRUE(menu_stroke_until(screen, XK_Return, STEP_MS, [](const Shot &s) {
                return !s.pixels.empty() && highlighted_item(s) < 0;
            })) << "a calculator";
            ASSERT_TRUE(menu_stroke_until(screen, XK_Escape, STEP_MS,
                                          [](const Shot &s) { return highlighted_item(s) == 0; }));
        }
        walk_menu(program);
        end_program(program);
        read_creates(watch);
        close(watch.fd);
        const int exchanges = end_intruder(intruder);
        EXPECT_EQ(read_file(dir + "/messages"), "") << "a message box";
        int made = 0;
        for (const auto &m : watch.made)
            made += folder_of(m.second, pid);
        if (c.exchanged == THE_ENTRY) {
            EXPECT_EQ(made, 0) << "folders made in her TMPDIR";
            EXPECT_EQ(exchanges, 0);
        } else {
            EXPECT_GT(made, 0) << "folders made in TMPDIR";
            EXPECT_GE(exchanges, 1) << "her exchanges";
            // Whichever path each folder now has, what is left under the program's names is hers,
            // as she made it.
            for (const std::string &place : {tmpdir, tmpdir + ".hers"}) {
                for (const std::string &name : entries_of(place)) {
                    if (!folder_of(name, pid))
                        continue;
                    struct stat status;
                    const std::string path = place + "/" + name;
                    ASSERT_EQ(stat(path.c_str(), &status), 0);
                    EXPECT_EQ(status.st_uid, NOBODY) << path << " is the program's, left";
                    EXPECT_EQ(read_bytes(path + "/fonts.dat"), cut_fonts) << path;
                }
            }
        }
        remove_dir(base);
        remove_dir(dir);
    }
}

} // namespace
