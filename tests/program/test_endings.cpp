// test_endings.cpp: the built program's end by every signal that ends a process, at the start,
// during a load and in the menu; that a run with a user's own files creates, renames or removes
// no file; and the trial's bound, which the program keeps itself, whatever the child does and
// however long the program itself was stopped.
#include "emulation.h"
#include "file_bytes.h"
#include "x_harness.h"

#include "data_files.h"

#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

const std::string PROGRAM = TARVOLIN_EXE;
const std::string DATA_DIR = TARVOLIN_DATA_DIR;
const std::string STAND_IN = TARVOLIN_STAND_IN;

std::string made_dir()
{
    std::string name = "/tmp/tarvolin-endings-test-XXXXXX";
    EXPECT_NE(mkdtemp(&name[0]), nullptr) << std::strerror(errno);
    return name;
}

void remove_dir(const std::string &dir)
{
    const std::string command = "rm -rf '" + dir + "'";
    EXPECT_EQ(std::system(command.c_str()), 0);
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

// The program's children, from the kernel's list of them.
std::vector<pid_t> children_of(pid_t pid)
{
    std::ifstream list("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) +
                       "/children");
    std::vector<pid_t> children;
    for (pid_t child; list >> child;)
        children.push_back(child);
    return children;
}

// The built font file with a plain object of `size` bytes after its fonts: usable, but not in
// the program's form, so that it goes through a trial at every load (it is too long to be held
// for the run).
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

// The built picture in 24 bits, which goes through a trial too.
Bytes picture_not_in_form()
{
    Bytes bytes = read_bytes(DATA_DIR + "/hilf.bmp");
    // A bottom-up BMP: the same picture with an info header's density changed is no longer in the
    // form, and loads the same.
    bytes[38]++;
    return bytes;
}

class Endings : public ::testing::Test {
  public:
    void SetUp() override
    {
        display = open_display();
        ASSERT_NE(display, nullptr);
        // The programs started here write no core: what counts is how each ended.
        const rlimit no_core = {0, 0};
        setrlimit(RLIMIT_CORE, &no_core);
    }
    void TearDown() override { close_display(display); }

    std::string data_dir(const Bytes &fonts, const Bytes &picture)
    {
        const std::string dir = made_dir();
        write_bytes(dir + "/fonts.dat", fonts);
        write_bytes(dir + "/hilf.bmp", picture);
        chmod(dir.c_str(), 0755);
        return dir;
    }

    std::vector<std::string> env_for(const std::string &dir)
    {
        return {"PATH=" + STAND_IN + ":" + std::getenv("PATH"),
                "XMESSAGE_LOG=" + dir + "/messages"};
    }

    bool wait_for_menu(const ProgramWindow &screen)
    {
        return wait_for_shot(screen, STEP_MS,
                             [](const Shot &s) { return highlighted_item(s) == 0; });
    }

    _XDisplay *display = nullptr;
};

// Every signal whose default action ends a process.
const int ENDING_SIGNALS[] = {SIGHUP,  SIGINT,  SIGQUIT,   SIGTERM,   SIGPIPE, SIGALRM,
                              SIGUSR1, SIGUSR2, SIGVTALRM, SIGPROF,   SIGXCPU, SIGXFSZ,
                              SIGPOLL, SIGSYS,  SIGTRAP,   SIGSTKFLT, SIGPWR};

enum Moment { AT_START, IN_A_LOAD, IN_THE_MENU };

// Each ending signal ends the program as it ends any process: by that signal, at once, leaving
// no image of the window; at moments spread over the start (the start's trial among them),
// while a calculator's load runs its trial, and in the menu. The runs go on as `runs` asks
// (TARVOLIN_ENDING_RUNS, for a soak by hand): each moment and signal in turn.
void end_by_every_signal(Endings &test, int runs)
{
    enum { END_MS = 3000, START_SPREAD_MS = 400 };
    const std::string dir =
        test.data_dir(font_file_with_object_after(24 << 20), read_bytes(DATA_DIR + "/hilf.bmp"));
    int ended = 0, abnormal = 0;
    const int signals = sizeof ENDING_SIGNALS / sizeof *ENDING_SIGNALS;
    for (int run = 0; run < runs; run++) {
        const int signal = ENDING_SIGNALS[run % signals];
        const Moment moment = static_cast<Moment>(run / signals % 3);
        SCOPED_TRACE(std::string(strsignal(signal)) + " at moment " + std::to_string(moment) +
                     ", run " + std::to_string(run));
        Program program = start_program({PROGRAM}, dir, test.env_for(dir));
        const ProgramWindow screen = find_program_window(test.display, STEP_MS);
        ASSERT_NE(screen.window, 0u);
        if (moment == AT_START) {
            sleep_ms(run * 37 % START_SPREAD_MS);
        } else {
            ASSERT_TRUE(test.wait_for_menu(screen));
            if (moment == IN_A_LOAD) {
                key_down(screen, XK_Return);
                sleep_ms(run * 7 % 30);
            }
        }
        const pid_t program_pid = program.pid;
        kill(program.pid, signal);
        const int status = wait_status(program, END_MS);
        const bool clean = status != -1 && WIFSIGNALED(status) && WTERMSIG(status) == signal;
        EXPECT_TRUE(clean) << "wait status " << status;
        abnormal += !clean;
        end_program(program);
        EXPECT_TRUE(wait_for_no_shared_segments(program_pid, END_MS)) << "the window's image left";
        ended++;
        if (moment == IN_A_LOAD)
            key_up(screen, XK_Return);
    }
    std::printf("%d runs ended by a signal, %d of them not by that signal alone\n", ended,
                abnormal);
    remove_dir(dir);
}

TEST_F(Endings, EveryEndingSignalEndsTheProgramAsItsDefaultWould)
{
    const char *asked = std::getenv("TARVOLIN_ENDING_RUNS");
    const int signals = sizeof ENDING_SIGNALS / sizeof *ENDING_SIGNALS;
    end_by_every_signal(*this, asked ? std::atoi(asked) : 3 * 3 * signals);
}

// The file system calls of a run under strace, with a user's own font file and picture, each
// through its trial, through the menu, a calculator and help: none makes, renames or removes a
// file anywhere.
TEST_F(Endings, ARunWithTheUsersOwnFilesWritesNoFile)
{
    if (under_emulation())
        GTEST_SKIP() << "strace would trace the emulator, which the ARM chroot does not hold";
    const std::string dir = data_dir(font_file_with_object_after(1 << 10), picture_not_in_form());
    const std::string log = dir + "/strace.log";
    Program program =
        start_program({"/usr/bin/strace", "-f", "-qq", "-e", "trace=%file", "-o", log, PROGRAM},
                      dir, env_for(dir));
    const ProgramWindow screen = find_program_window(display, STEP_MS);
    ASSERT_NE(screen.window, 0u) << "stderr: " << read_file(program.err_file);
    ASSERT_TRUE(wait_for_menu(screen));
    const auto left = [](const Shot &s) {
        return !s.pixels.empty() && highlighted_item(s) < 0;
    };
    const auto menu_at = [](int item) {
        return [=](const Shot &s) {
            return highlighted_item(s) == item;
        };
    };
    ASSERT_TRUE(menu_stroke_until(screen, XK_Return, STEP_MS, left)) << "a calculator";
    ASSERT_TRUE(menu_stroke_until(screen, XK_Escape, STEP_MS, menu_at(0)));
    ASSERT_TRUE(menu_stroke_until(screen, XK_Up, STEP_MS, menu_at(3)));
    ASSERT_TRUE(menu_stroke_until(screen, XK_Up, STEP_MS, menu_at(2)));
    ASSERT_TRUE(menu_stroke_until(screen, XK_Return, STEP_MS, left)) << "help";
    ASSERT_TRUE(menu_stroke_until(screen, XK_Escape, STEP_MS,
                                  [](const Shot &s) { return highlighted_item(s) >= 0; }));
    end_program(program);
    const std::string calls = read_file(log);
    ASSERT_NE(calls.find("fonts.dat"), std::string::npos) << "no trace of the font file's read";
    // What makes, renames or removes a name: a create, a link, a directory, a node. Each line
    // is a process id, spaces and the call.
    const std::vector<std::string> writing_calls = {
        "creat", "mkdir",  "mkdirat", "mknod",     "mknodat", "rename",   "renameat", "renameat2",
        "link",  "linkat", "symlink", "symlinkat", "unlink",  "unlinkat", "rmdir"};
    std::istringstream lines(calls);
    for (std::string line; std::getline(lines, line);) {
        const size_t call = line.find_first_not_of(' ', line.find(' '));
        const std::string name =
            call == std::string::npos ? "" : line.substr(call, line.find('(', call) - call);
        const bool writes =
            std::find(writing_calls.begin(), writing_calls.end(), name) != writing_calls.end() ||
            line.find("O_CREAT") != std::string::npos ||
            line.find("O_TMPFILE") != std::string::npos;
        EXPECT_FALSE(writes) << "a file written: " << line;
    }
    remove_dir(dir);
}

// The start's trial's child, caught once it runs as the trial (its start done: until then the
// program waits in its start as the C library starts a process); 0 where none was seen in time.
pid_t catch_trial_child(const Program &program)
{
    const long end = now_ms() + 5000;
    while (now_ms() < end) {
        for (pid_t child : children_of(program.pid)) {
            if (read_file("/proc/" + std::to_string(child) + "/cmdline").find("--trial") !=
                std::string::npos)
                return child;
        }
    }
    return 0;
}

// Starts the program on `dir` until its start's trial's child is caught and stopped (with the
// program first, where `with_program` asks: the whole job stopped); the child, or 0.
pid_t start_with_stopped_trial(Endings &test, const std::string &dir, Program &program,
                               bool with_program)
{
    for (int attempt = 0; attempt < 20; attempt++) {
        program = start_program({PROGRAM}, dir, test.env_for(dir));
        const pid_t child = catch_trial_child(program);
        if (child && (!with_program || kill(program.pid, SIGSTOP) == 0) &&
            kill(child, SIGSTOP) == 0)
            return child;
        kill_program(program);
    }
    return 0;
}

// A trial's child that is stopped (a user's kill -STOP, a debugger) is ended when the trial's
// bound has passed, and its file refused: the program does not wait for it for good.
TEST_F(Endings, AStoppedTrialChildIsEndedAtTheBoundAndItsFileRefused)
{
    const std::string dir =
        data_dir(font_file_with_object_after(24 << 20), read_bytes(DATA_DIR + "/hilf.bmp"));
    Program program;
    const pid_t child = start_with_stopped_trial(*this, dir, program, false);
    ASSERT_NE(child, 0) << "no trial's child caught";
    const long stopped_at = now_ms();
    EXPECT_EQ(wait_for_exit(program, (TRIAL_WALL_SECONDS + 15) * 1000), 1);
    const long waited = now_ms() - stopped_at;
    EXPECT_GE(waited, (TRIAL_WALL_SECONDS - 1) * 1000L);
    EXPECT_NE(read_file(dir + "/messages").find("fonts.dat"), std::string::npos)
        << "the refusal's message";
    EXPECT_NE(access(("/proc/" + std::to_string(child)).c_str(), F_OK), 0) << "the child stays";
    end_program(program);
    remove_dir(dir);
}

// Ctrl+Z of the whole job during the start's trial, and fg longer than the trial's bound later:
// the time stopped does not count, and the file is proven.
TEST_F(Endings, ATrialStoppedWithItsProgramCountsOnlyTheTimeThatTheProgramRan)
{
    const std::string dir =
        data_dir(font_file_with_object_after(24 << 20), read_bytes(DATA_DIR + "/hilf.bmp"));
    Program program;
    const pid_t child = start_with_stopped_trial(*this, dir, program, true);
    ASSERT_NE(child, 0) << "no trial's child caught";
    sleep_ms((TRIAL_WALL_SECONDS + 5) * 1000);
    kill(child, SIGCONT);
    kill(program.pid, SIGCONT);
    const ProgramWindow screen = find_program_window(display, STEP_MS);
    ASSERT_NE(screen.window, 0u) << "exit " << wait_for_exit(program, 0)
                                 << ", messages: " << read_file(dir + "/messages")
                                 << ", stderr: " << read_file(program.err_file);
    EXPECT_TRUE(wait_for_menu(screen)) << "the font file refused: " << read_file(dir + "/messages");
    end_program(program);
    remove_dir(dir);
}

} // namespace
