// test_damage_sweep.cpp: tens of thousands of random damages to the font files and pictures that
// the library loads safely. Each damaged file goes to its trial's child twice, the second time
// with the child's heap filled with other bytes before (proof.h), and must come out as the same
// form or the same refusal; each form that the program's parser proves is loaded and drawn as
// the program would, in a child process of the
// sweep's own with a time limit and a memory cap, and counted as a crash,
// a hang or a runaway allocation when the child does not end cleanly. The files that harm are
// kept with the child's messages in damage-sweep/. It takes minutes, so it is no default test.
#include "data_files.h"
#include "file_bytes.h"
#include "process_status.h"
#include "proof.h"
#include "safe_files.h"

#include <gtest/gtest.h>

#include <malloc.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#ifdef __SANITIZE_ADDRESS__
// The sanitizers' allocator interface; GCC installs no header of it.
extern "C" size_t __sanitizer_get_current_allocated_bytes();

// Under AddressSanitizer the address space cannot be capped (its shadow takes terabytes), so
// its allocator refuses what a cap would: a single allocation over 1 GiB, or a resident size
// over 2.5 GiB, fails as malloc fails in the plain build. A small quarantine of freed memory
// keeps the parent small, which every child copies; one load needs no more.
extern "C" const char *__asan_default_options()
{
    return "allocator_may_return_null=1:max_allocation_size_mb=1024:hard_rss_limit_mb=2560:"
           "quarantine_size_mb=16";
}
#endif

namespace {

using Bytes = std::vector<unsigned char>;

const std::string SCRATCH_DIR = "/tmp/tarvolin-sweep-" + std::to_string(getpid());
const std::string KEEP_DIR = "damage-sweep";

const int FONT_TRIALS = 16000;
const int PICTURE_TRIALS = 8000;
// A child that takes longer counts as hung: the built font file loads and draws in
// milliseconds, in the sanitizer build too.
const unsigned TIME_LIMIT_SECONDS = 10;
// What loading may take beyond the parent's memory before it counts as a runaway allocation;
// the address space (plain build) is capped higher so that the measure still sees it.
const long long MEMORY_CAP = 512ll << 20;
const long long ADDRESS_SPACE_CAP = 1024ll << 20;

// The child's own ways out; every other end is a crash.
enum { CHILD_DRAWN = 0, CHILD_NOT_LOADED = 3 };

enum Outcome { DRAWN, NOT_LOADED, CRASH, HANG, RUNAWAY, OUTCOMES };
const char *const OUTCOME_NAMES[OUTCOMES] = {"loaded and drawn", "not loaded", "crashes", "hangs",
                                             "runaway allocations"};

long long allocated_bytes()
{
#ifdef __SANITIZE_ADDRESS__
    return __sanitizer_get_current_allocated_bytes();
#else
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
#endif
}

// Every glyph of the font, each drawn alone into an 8-bit bitmap as the screens draw text.
void draw_every_glyph(FONT *f, BITMAP *b)
{
    for (int range = 0; range < get_font_ranges(f); range++) {
        for (int c = get_font_range_begin(f, range); c <= get_font_range_end(f, range); c++) {
            char text[8] = {};
            usetc(text, c);
            textout_ex(b, f, text, 0, 0, 15, -1);
        }
    }
}

// Loads the file and draws with it as the program does: every glyph of fonts 0 and 1, or the
// picture blitted onto the screen. Answers whether it loaded, and in `held` how much the loaded
// file holds allocated.
bool load_and_draw(const std::string &path, bool picture, long long &held)
{
    const long long before = allocated_bytes();
    // The program loads with ASCII texts; the glyphs past 255 need UTF-8 to be named.
    set_uformat(U_ASCII);
    BITMAP *picture_bitmap = picture ? load_bitmap(path.c_str(), nullptr) : nullptr;
    DATAFILE *data = picture ? nullptr : load_datafile(path.c_str());
    if (!picture_bitmap && !data)
        return false;
    held = allocated_bytes() - before;
    BITMAP *screen_bitmap = create_bitmap_ex(8, 640, 480);
    if (picture_bitmap) {
        blit(picture_bitmap, screen_bitmap, 0, 0, 45, 15, picture_bitmap->w, picture_bitmap->h);
        destroy_bitmap(picture_bitmap);
    } else {
        set_uformat(U_UTF8);
        for (int i = 0; i < 2; i++)
            if (data[i].type == DAT_FONT)
                draw_every_glyph(static_cast<FONT *>(data[i].dat), screen_bitmap);
        unload_datafile(data);
    }
    destroy_bitmap(screen_bitmap);
    return true;
}

struct Sweep {
    int trials = 0, accepted = 0;
    int outcomes[OUTCOMES] = {};
    // Files that gave another form, or another answer, the second time.
    int unsteady = 0;
};

// A file of the kind that is not in the form and proves: the built one with one more object
// stated and a plain object after its fonts, or with a density that the loader does not read.
Bytes in_between(DataFileKind kind)
{
    Bytes bytes = read_bytes(DATA_FILES[kind].name);
    if (kind == DATA_FILE_HELP_PICTURE) {
        bytes[38]++;
        return bytes;
    }
    bytes[11]++;
    for (int i = 0; i < 3; i++)
        bytes.insert(bytes.end(), {0, 0, 0, static_cast<unsigned char>(i ? 1 : 0)});
    bytes.back() = 1;
    return bytes;
}

// The library's handlers of fatal signals shut it down and exit quietly; a child puts back
// what the process had before: the defaults, or the sanitizers' reports.
const std::vector<int> FATAL_SIGNALS = {SIGSEGV, SIGBUS,  SIGFPE, SIGILL, SIGABRT,
                                        SIGALRM, SIGTERM, SIGINT, SIGQUIT};
std::vector<struct sigaction> handlers_before_library(FATAL_SIGNALS.size());

// Where the child tells how much it held allocated once the file was loaded and drawn.
long long *child_report = nullptr;

// Runs the loader on the accepted file in a child and sorts how the child ended. The child is
// the sweep's own, not the program's trial, with limits and measures of its own: an independent
// check of what the trial guards against, so that a fault in the trial cannot hide a harmful file.
Outcome outcome_in_child(const std::string &path, bool picture, const std::string &log)
{
    const long long resident_before = status_kib(getpid(), "VmRSS") * 1024ll;
    *child_report = 0;
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        const int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(fd, 2);
        for (size_t i = 0; i < FATAL_SIGNALS.size(); i++)
            sigaction(FATAL_SIGNALS[i], &handlers_before_library[i], nullptr);
#ifndef __SANITIZE_ADDRESS__
        const rlim_t cap = status_kib(getpid(), "VmSize") * 1024ll + ADDRESS_SPACE_CAP;
        const struct rlimit limit = {cap, cap};
        setrlimit(RLIMIT_AS, &limit);
#endif
        alarm(TIME_LIMIT_SECONDS);
        if (!load_and_draw(path, picture, *child_report))
            _exit(CHILD_NOT_LOADED);
        _exit(CHILD_DRAWN);
    }
    int status = 0;
    struct rusage usage = {};
    while (wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    const long long peak = usage.ru_maxrss * 1024ll - resident_before;
    if (WIFSIGNALED(status) && WTERMSIG(status) == SIGALRM)
        return HANG;
    if (peak > MEMORY_CAP || *child_report > MEMORY_CAP)
        return RUNAWAY;
    if (WIFEXITED(status) && WEXITSTATUS(status) == CHILD_DRAWN)
        return DRAWN;
    if (WIFEXITED(status) && WEXITSTATUS(status) == CHILD_NOT_LOADED)
        return NOT_LOADED;
    return CRASH;
}

// One damaged file: proven as the program proves it, and its form, where proven, loaded in a
// child. A file whose form harms is kept with the child's messages.
void try_damaged(Sweep &sweep, const Bytes &damaged, bool picture, const std::string &source)
{
    const std::string path = SCRATCH_DIR + (picture ? "/form.bmp" : "/form.dat");
    const std::string log = SCRATCH_DIR + "/child.log";
    Bytes form, again;
    sweep.trials++;
    const DataFileKind kind = picture ? DATA_FILE_HELP_PICTURE : DATA_FILE_FONTS;
    const bool proved = proven(SCRATCH_DIR, kind, damaged, form);
    // A file proven before is known again without a child: another one proven in between.
    if (proved)
        proven(SCRATCH_DIR, kind, in_between(kind), again);
    setenv(CHILD_HEAP_FILL, "165", 1);
    const bool proved_again = proven(SCRATCH_DIR, kind, damaged, again);
    unsetenv(CHILD_HEAP_FILL);
    if (proved_again != proved || again != form) {
        sweep.unsteady++;
        write_bytes(KEEP_DIR + "/unsteady" + std::to_string(sweep.trials) +
                        (picture ? ".bmp" : ".dat"),
                    damaged);
    }
    if (!proved)
        return;
    write_bytes(path, form);
    sweep.accepted++;
    const Outcome outcome = outcome_in_child(path, picture, log);
    sweep.outcomes[outcome]++;
    if (outcome == CRASH || outcome == HANG || outcome == RUNAWAY) {
        const std::string kept = KEEP_DIR + "/" + OUTCOME_NAMES[outcome][0] +
                                 std::to_string(sweep.trials) + (picture ? ".bmp" : ".dat");
        write_bytes(kept, damaged);
        std::rename(log.c_str(), (kept + ".log").c_str());
        std::printf("%s: %s, damaged from %s\n", kept.c_str(), OUTCOME_NAMES[outcome],
                    source.c_str());
    }
}

void report(const char *what, const Sweep &sweep)
{
    std::printf("%s: %d trials, %d unsteady, %d proven:", what, sweep.trials, sweep.unsteady,
                sweep.accepted);
    for (int i = 0; i < OUTCOMES; i++)
        std::printf(" %d %s%s", sweep.outcomes[i], OUTCOME_NAMES[i], i + 1 < OUTCOMES ? "," : "\n");
}

class DamageSweep : public ::testing::Test {
  protected:
    void SetUp() override
    {
        mkdir(SCRATCH_DIR.c_str(), 0755);
        mkdir(KEEP_DIR.c_str(), 0755);
        child_report = static_cast<long long *>(mmap(
            nullptr, sizeof(long long), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0));
    }
    void TearDown() override
    {
        munmap(child_report, sizeof(long long));
        const std::string command = "rm -rf '" + SCRATCH_DIR + "'";
        EXPECT_EQ(std::system(command.c_str()), 0);
    }
};

// The damage of the file checks' tests: bytes past the datafile's magic set at random, and now
// and then the file cut short.
TEST_F(DamageSweep, DISABLED_NoProvenFormOfADamagedFontFileHarmsTheLoad)
{
    std::vector<std::pair<std::string, Bytes>> sources = {{FONT_FILE, read_bytes(FONT_FILE)}};
    for (const FontFile &f : write_safe_font_files(".", SCRATCH_DIR))
        sources.push_back({f.what, read_bytes(f.path)});
    std::mt19937 random(20261217);
    Sweep sweep;
    for (int trial = 0; trial < FONT_TRIALS; trial++) {
        const auto &source = sources[trial % sources.size()];
        Bytes damaged = source.second;
        for (int i = 0, flips = 1 + random() % 4; i < flips; i++)
            damaged[4 + random() % (damaged.size() - 4)] = random() % 256;
        if (random() % 8 == 0)
            damaged.resize(4 + random() % (damaged.size() - 4));
        try_damaged(sweep, damaged, false, source.first);
    }
    report("font files", sweep);
    EXPECT_EQ(sweep.unsteady, 0);
    EXPECT_EQ(sweep.outcomes[CRASH], 0);
    EXPECT_EQ(sweep.outcomes[HANG], 0);
    EXPECT_EQ(sweep.outcomes[RUNAWAY], 0);
}

// Bytes of the header, the palette and the first pixels set at random, and now and then the
// file cut short.
TEST_F(DamageSweep, DISABLED_NoProvenFormOfADamagedPictureHarmsTheLoad)
{
    std::vector<std::pair<std::string, Bytes>> sources = {
        {HELP_PICTURE_FILE, read_bytes(HELP_PICTURE_FILE)}};
    for (const PictureFile &p : safe_pictures())
        sources.push_back({p.what, p.bytes});
    std::mt19937 random(20261217);
    Sweep sweep;
    for (int trial = 0; trial < PICTURE_TRIALS; trial++) {
        const auto &source = sources[trial % sources.size()];
        Bytes damaged = source.second;
        const size_t span = std::min<size_t>(damaged.size(), 14 + 40 + 1024 + 64);
        for (int i = 0, flips = 1 + random() % 3; i < flips; i++)
            damaged[random() % span] = random() % 256;
        if (random() % 4 == 0)
            damaged.resize(random() % damaged.size());
        try_damaged(sweep, damaged, true, source.first);
    }
    report("pictures", sweep);
    EXPECT_EQ(sweep.unsteady, 0);
    EXPECT_EQ(sweep.outcomes[CRASH], 0);
    EXPECT_EQ(sweep.outcomes[HANG], 0);
    EXPECT_EQ(sweep.outcomes[RUNAWAY], 0);
}

} // namespace

int main(int argc, char **argv)
{
    fill_the_heap_if_asked(argc, argv);
    run_trial_if_asked(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    for (size_t i = 0; i < FATAL_SIGNALS.size(); i++)
        sigaction(FATAL_SIGNALS[i], nullptr, &handlers_before_library[i]);
    install_allegro(SYSTEM_NONE, &errno, atexit);
    // As the program's 8-bit mode has them.
    set_color_depth(8);
    select_palette(default_palette);
    return RUN_ALL_TESTS();
}
