// test_trial.cpp: the trial in a child process, called directly on files that the checks never
// saw: the built files and every safe variant pass it; files that crash the library, hang it or
// make it allocate without bound are refused, the test process lives on, and the child's last
// words stay out of its stderr. Built for Windows too, where the trial's child is this test
// program started again (the safe variants need the Linux build's tools).
#include "data_files.h"
#include "file_bytes.h"
#include "crafted_files.h"

#include <gtest/gtest.h>

#ifndef ALLEGRO_WINDOWS
#include "safe_files.h"

#include <fcntl.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;
namespace fs = std::filesystem;

const fs::path SCRATCH_DIR =
    fs::temp_directory_path() / ("tarvolin-trial-" + std::to_string(std::random_device()()));

const char *file_of(DataFileKind kind)
{
    return kind == DATA_FILE_FONTS ? FONT_FILE : HELP_PICTURE_FILE;
}

// Where the screens draw each kind: glyphs at the centre of the 640 x 480 screen, the picture
// with its corner at (45, 15).
DrawingPlace place_of(DataFileKind kind)
{
    return kind == DATA_FILE_FONTS ? DrawingPlace{640, 480, 320, 240}
                                   : DrawingPlace{640, 480, 45, 15};
}

// The trial of `bytes` as the kind's file, in the scratch folder; the time it took in `ms`.
bool survives(DataFileKind kind, const Bytes &bytes, double &ms)
{
    write_bytes((SCRATCH_DIR / file_of(kind)).string(), bytes);
    const fs::path home = fs::current_path();
    fs::current_path(SCRATCH_DIR);
    const auto start = std::chrono::steady_clock::now();
    const bool survived = file_survives_trial(kind, place_of(kind));
    ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    fs::current_path(home);
    return survived;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

class Trial : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { fs::create_directories(SCRATCH_DIR); }
    static void TearDownTestSuite() { fs::remove_all(SCRATCH_DIR); }
};

TEST_F(Trial, PassesTheBuiltFilesAndEverySafeVariant)
{
    std::vector<double> font_ms, picture_ms;
    double ms = 0;
    for (int run = 0; run < 21; run++) {
        EXPECT_TRUE(survives(DATA_FILE_FONTS, read_bytes(FONT_FILE), ms));
        font_ms.push_back(ms);
        EXPECT_TRUE(survives(DATA_FILE_HELP_PICTURE, read_bytes(HELP_PICTURE_FILE), ms));
        picture_ms.push_back(ms);
    }
    std::printf("trial of the built files, median of 21: fonts.dat %.2f ms, hilf.bmp %.2f ms\n",
                median(font_ms), median(picture_ms));
#ifndef ALLEGRO_WINDOWS
    const fs::path variants = SCRATCH_DIR / "variants";
    fs::create_directories(variants);
    for (const FontFile &f : write_safe_font_files(".", variants.string())) {
        SCOPED_TRACE(f.what);
        EXPECT_TRUE(survives(DATA_FILE_FONTS, read_bytes(f.path), ms));
    }
    for (const PictureFile &p : safe_pictures()) {
        SCOPED_TRACE(p.what);
        EXPECT_TRUE(survives(DATA_FILE_HELP_PICTURE, p.bytes, ms));
    }
#endif
}

TEST_F(Trial, RefusesFilesThatHarmTheLoaderAndKeepsTheChildsWordsFromStderr)
{
    std::vector<CraftedFile> fonts = {
        {"empty", {}},
        {"no datafile", {'s', 'l', 'h', '.', 'x'}},
    };
    // What ends no child, and the checks refuse: a read past a buffer and undefined behaviour
    // that an uninstrumented library survives, line tables of 512 MB in all, just within the
    // child's cap, and bytes unpacked from uninitialised memory.
    std::vector<std::string> unseen = {"15-bit RLE sprite", "UTF-8", "compiled sprite",
                                       "0 x 32,767", "unpacker's ring"};
#ifdef ALLEGRO_WINDOWS
    // Wine keeps the job's memory limit without enforcing it: the 2 GiB that this sprite states
    // are granted there, untouched, and its load ends cleanly.
    unseen.push_back("stating a size of 0x7ffffff0");
#endif
    for (const CraftedFile &f : crafted_font_files()) {
        if (std::none_of(unseen.begin(), unseen.end(),
                         [&](const std::string &u) { return f.what.find(u) != std::string::npos; }))
            fonts.push_back(f);
    }
    struct Case {
        std::string what;
        DataFileKind kind;
        Bytes bytes;
    };
    std::vector<Case> cases = {
        {"empty", DATA_FILE_HELP_PICTURE, {}},
        {"a 30,000 x 30,000 picture", DATA_FILE_HELP_PICTURE, huge_picture()}};
    for (const CraftedFile &f : fonts)
        cases.push_back({f.what, DATA_FILE_FONTS, f.bytes});

#ifndef ALLEGRO_WINDOWS
    // A forked child's stderr is the test's: caught in a file while the cases run.
    std::fflush(stderr);
    const std::string caught = (SCRATCH_DIR / "stderr").string();
    const int saved = dup(STDERR_FILENO);
    const int file = open(caught.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(file, 0);
    dup2(file, STDERR_FILENO);
    close(file);
#endif
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        double ms = 0;
        EXPECT_FALSE(survives(c.kind, c.bytes, ms));
        EXPECT_LT(ms, (TRIAL_WALL_SECONDS + 5) * 1000.0);
        std::printf("refused in %.1f ms: %s\n", ms, c.what.c_str());
    }
#ifndef ALLEGRO_WINDOWS
    dup2(saved, STDERR_FILENO);
    close(saved);
    const Bytes words = read_bytes(caught);
    EXPECT_TRUE(words.empty()) << std::string(words.begin(), words.end());
#endif
}

} // namespace

int main(int argc, char **argv)
{
    run_trial_if_asked(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    install_allegro(SYSTEM_NONE, &errno, atexit);
    set_color_depth(8);
    leave_checks_out_of_trials();
    return RUN_ALL_TESTS();
}
