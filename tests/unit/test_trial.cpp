// test_trial.cpp: the proof of a data file, by its trial's child and the program's parser. The
// built files are proven as they are, without a child (test_file_checks.cpp proves every safe
// variant through one); a file proven once needs no second child; files that crash the library,
// hang it or make it allocate without bound are refused, or come out in a form that loads without
// harm, and the test process lives on, with the child's last words kept from its stderr; the bounds
// that make the child's work the same on every machine refuse at once beyond them, and the worst
// file within them costs the child a third of its processor time at most. Built for Windows too,
// where the trial's child is this test program started again.
#include "data_files.h"
#include "emulation.h"
#include "file_bytes.h"
#include "crafted_files.h"
#include "proof.h"

#include <gtest/gtest.h>

#ifndef ALLEGRO_WINDOWS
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

const char *const MENU_TEXTS[] = {"Tarvolin 4Ringe", "Tarvolin 5Ringe", "Hilfe", "Beenden",
                                  "R = 4.7 kOhm +-5%"};

// The proof of `bytes` as the kind's file; the time it took in `ms`.
bool proves(DataFileKind kind, const Bytes &bytes, Bytes &form, double &ms)
{
    const auto start = std::chrono::steady_clock::now();
    const bool proved = proven(SCRATCH_DIR.string(), kind, bytes, form);
    ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    return proved;
}

bool proves(DataFileKind kind, const Bytes &bytes)
{
    Bytes form;
    double ms = 0;
    return proves(kind, bytes, form, ms);
}

// What a file in the form loads to, as the program loads it.
DATAFILE *load_fonts(const Bytes &bytes)
{
    const std::string path = (SCRATCH_DIR / "loaded.dat").string();
    write_bytes(path, bytes);
    return load_datafile(path.c_str());
}

BITMAP *load_picture(const Bytes &bytes)
{
    const std::string path = (SCRATCH_DIR / "loaded.bmp").string();
    write_bytes(path, bytes);
    return load_bitmap(path.c_str(), nullptr);
}

BITMAP *drawn(FONT *font, const char *text)
{
    BITMAP *b = create_bitmap_ex(8, 640, 64);
    clear_to_color(b, 0);
    textout_ex(b, font, text, 0, 0, 15, -1);
    return b;
}

// A proven form loads, and fonts 0 and 1 draw every text of the menu.
::testing::AssertionResult loads_and_draws(DataFileKind kind, const Bytes &form)
{
    if (kind == DATA_FILE_HELP_PICTURE) {
        BITMAP *picture = load_picture(form);
        if (!picture)
            return ::testing::AssertionFailure() << "the form does not load";
        destroy_bitmap(picture);
        return ::testing::AssertionSuccess();
    }
    DATAFILE *data = load_fonts(form);
    if (!data || !holds_fonts(data))
        return ::testing::AssertionFailure() << "the form does not load as two fonts";
    for (int i = 0; i < FONT_OBJECTS_NEEDED; i++)
        for (const char *text : MENU_TEXTS)
            destroy_bitmap(drawn(static_cast<FONT *>(data[i].dat), text));
    unload_datafile(data);
    return ::testing::AssertionSuccess();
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

TEST_F(Trial, ProvesTheBuiltFilesWithoutAChild)
{
    std::vector<double> font_ms, picture_ms;
    double ms = 0;
#ifndef ALLEGRO_WINDOWS
    const long faults = children_faults();
#endif
    for (int run = 0; run < 21; run++) {
        for (DataFileKind kind : {DATA_FILE_FONTS, DATA_FILE_HELP_PICTURE}) {
            const Bytes built = read_bytes(DATA_FILES[kind].name);
            Bytes form;
            EXPECT_TRUE(proves(kind, built, form, ms));
            EXPECT_EQ(form, built);
            (kind == DATA_FILE_FONTS ? font_ms : picture_ms).push_back(ms);
        }
    }
#ifndef ALLEGRO_WINDOWS
    EXPECT_EQ(children_faults(), faults) << "a child was started";
#endif
    std::printf("proof of the built files, median of 21: fonts.dat %.2f ms, hilf.bmp %.2f ms\n",
                median(font_ms), median(picture_ms));
}

#ifndef ALLEGRO_WINDOWS
// The children that have ended count each trial's.
TEST_F(Trial, AFileProvenOnceNeedsNoSecondChildWhileItsBytesAreTheSame)
{
    const Bytes three = read_bytes("fixtures/three_fonts.dat");
    Bytes changed = three;
    changed.push_back(0);
    Bytes first, again;
    EXPECT_TRUE(proven(SCRATCH_DIR.string(), DATA_FILE_FONTS, three, first));
    const long faults = children_faults();
    EXPECT_TRUE(proven(SCRATCH_DIR.string(), DATA_FILE_FONTS, three, again));
    EXPECT_EQ(children_faults(), faults) << "a second child";
    EXPECT_EQ(again, first);
    // Other bytes are tried again.
    proves(DATA_FILE_FONTS, changed);
    EXPECT_NE(children_faults(), faults);
}
#endif

TEST_F(Trial, RefusesFilesThatHarmTheLoaderOrProvesOnlyWhatLoadsAndKeepsTheChildsWordsFromStderr)
{
    if (under_emulation())
        GTEST_SKIP() << "the trial's memory cap holds on the real machine, not in the emulator";
    struct Case {
        std::string what;
        DataFileKind kind;
        Bytes bytes;
    };
    std::vector<Case> cases = {
        {"empty", DATA_FILE_FONTS, {}},
        {"no datafile", DATA_FILE_FONTS, {'s', 'l', 'h', '.', 'x'}},
        {"empty", DATA_FILE_HELP_PICTURE, {}},
        {"a 30,000 x 30,000 picture", DATA_FILE_HELP_PICTURE, huge_picture()}};
    for (const CraftedFile &f : crafted_font_files())
        cases.push_back({f.what, DATA_FILE_FONTS, f.bytes});

#ifndef ALLEGRO_WINDOWS
    // The child's stderr would be the test's: caught in a file while the cases run.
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
        Bytes form;
        double ms = 0;
        const bool proved = proves(c.kind, c.bytes, form, ms);
        if (proved) {
            EXPECT_TRUE(loads_and_draws(c.kind, form));
        }
        EXPECT_LT(ms, (TRIAL_WALL_SECONDS + 5) * 1000.0);
        std::printf("%s in %.1f ms: %s\n", proved ? "proven" : "refused", ms, c.what.c_str());
    }
#ifndef ALLEGRO_WINDOWS
    dup2(saved, STDERR_FILENO);
    close(saved);
    const Bytes words = read_bytes(caught);
    EXPECT_TRUE(words.empty()) << std::string(words.begin(), words.end());
#endif
}

// The bytes that the unpacker's ring holds before its stream writes them read as zero in the
// child: a file that copies them decodes to the same form each time.
TEST_F(Trial, AFileThatCopiesTheRingsUnwrittenPlacesDecodesTheSameEachTime)
{
    for (const CraftedFile &f : crafted_font_files()) {
        if (f.what.find("unpacker's ring") == std::string::npos)
            continue;
        SCOPED_TRACE(f.what);
        Bytes first, again;
        const bool proved = proven(SCRATCH_DIR.string(), DATA_FILE_FONTS, f.bytes, first);
        // Another file in between, so that the same bytes are tried again.
        proves(DATA_FILE_FONTS, {});
        EXPECT_EQ(proven(SCRATCH_DIR.string(), DATA_FILE_FONTS, f.bytes, again), proved);
        EXPECT_EQ(again, first);
    }
}

#ifndef ALLEGRO_WINDOWS
// Set-up: two small fonts and then `more`, within or beyond the bounds of the child's work.
struct BoundCase {
    std::string what;
    Bytes file;
    bool proven;
};

// A font object of `bytes` in all: a small font and then bytes that no read of its loader
// reaches.
Part padded_font(long bytes)
{
    Bytes body = small_font();
    body.resize(bytes, 0);
    return {DAT_FONT, body, 0};
}

// `count` properties of `bytes` each before the fonts.
Bytes fonts_after_properties(int count, int bytes)
{
    Bytes properties;
    for (int i = 0; i < count; i++) {
        const Bytes p = property(DAT_ID('X', 'T', 'R', 'A'), Bytes(bytes, 'a'));
        properties.insert(properties.end(), p.begin(), p.end());
    }
    return datafile({{DAT_FONT, small_font(), 0, properties}, {DAT_FONT, small_font(), 0}});
}

// A file of exactly `bytes` bytes: two fonts and a data object that fills the rest.
Bytes fonts_in_a_file_of(size_t bytes)
{
    const size_t frame = fonts_then({{DAT_DATA, {}, 0}}).size();
    return fonts_then({{DAT_DATA, Bytes(bytes - frame, 7), 0}});
}

// A 24-bit bitmap object of w x h, as the grabber stores it.
Part bitmap_24(int w, int h)
{
    return {DAT_BITMAP, cat({be(24, 2), be(w, 2), be(h, 2), Bytes(size_t(w) * h * 3, 0x5a)}), 0};
}

std::vector<BoundCase> bound_cases()
{
    const Part font = {DAT_FONT, small_font(), 0};
    // An object after the fonts keeps a file out of the form, so that its child decodes it.
    const Part after = {DAT_DATA, {1}, 0};
    const int properties_bytes = DATAFILE_MAX_PROPERTY_BYTES / DATAFILE_MAX_PROPERTIES;
    return {
        {"a 2400 x 2400 24-bit bitmap after two fonts", fonts_then({bitmap_24(2400, 2400)}), true},
        {"a file of the font file's bound", fonts_in_a_file_of(FONT_FILE_MAX_BYTES), true},
        {"a file 1 byte beyond the font file's bound", fonts_in_a_file_of(FONT_FILE_MAX_BYTES + 1),
         false},
        {"a font object of the object bound",
         datafile({padded_font(DATAFILE_MAX_OBJECT_BYTES), font}), true},
        {"a font object 1 byte beyond the object bound",
         datafile({padded_font(DATAFILE_MAX_OBJECT_BYTES + 1), font}), false},
        {"the most properties before the fonts",
         fonts_after_properties(DATAFILE_MAX_PROPERTIES, properties_bytes), true},
        {"one property more", fonts_after_properties(DATAFILE_MAX_PROPERTIES + 1, 0), false},
        {"one property byte more",
         fonts_after_properties(DATAFILE_MAX_PROPERTIES, properties_bytes + 1), false},
        {"a font of the most ranges",
         datafile({{DAT_FONT, font_of_ranges(FORM_FONT_MAX_RANGES), 0}, font, after}), true},
        {"a font of one range more",
         datafile({{DAT_FONT, font_of_ranges(FORM_FONT_MAX_RANGES + 1), 0}, font, after}), false},
    };
}

// The worst files within the bounds for the child's work: objects 0 and 1 of the object bound,
// read wholly, as 0 x 0 glyphs (an allocation for every 4 bytes), one-colour and 8-bit, and the
// most properties, packed whole and unpacked.
std::vector<BoundCase> worst_cases()
{
    const long glyphs = (DATAFILE_MAX_OBJECT_BYTES - 13) / 4;
    auto empty_glyphs = [&](int depth) {
        Bytes body = cat({be(0, 2), be(1, 2), be(depth, 1), be(32, 4), be(32 + glyphs - 1, 4)});
        body.resize(DATAFILE_MAX_OBJECT_BYTES, 0);
        return datafile({{DAT_FONT, body, 0}, {DAT_FONT, body, 0}});
    };
    const Bytes properties = fonts_after_properties(
        DATAFILE_MAX_PROPERTIES, DATAFILE_MAX_PROPERTY_BYTES / DATAFILE_MAX_PROPERTIES);
    return {{"one-colour glyphs of 0 x 0", empty_glyphs(1), false},
            {"8-bit glyphs of 0 x 0", empty_glyphs(8), false},
            {"the most properties", properties, true}};
}

// The file packed whole by the library's packer, as the grabber packs it.
Bytes packed(const Bytes &file)
{
    const std::string path = (SCRATCH_DIR / "packed.dat").string();
    PACKFILE *f = pack_fopen(path.c_str(), F_WRITE_PACKED);
    pack_fwrite(file.data() + 4, file.size() - 4, f);
    pack_fclose(f);
    return read_bytes(path);
}

TEST_F(Trial, RefusesAtOnceBeyondTheBoundsOfTheChildsWorkAndProvesWithinThem)
{
    for (const BoundCase &c : bound_cases()) {
        SCOPED_TRACE(c.what);
        Bytes form;
        double ms = 0;
        const double cpu = children_seconds();
        EXPECT_EQ(proves(DATA_FILE_FONTS, c.file, form, ms), c.proven);
        if (c.proven) {
            EXPECT_TRUE(loads_and_draws(DATA_FILE_FONTS, form));
        }
        std::printf("%s: %s in %.1f ms, the child's processor time %.3f s\n", c.what.c_str(),
                    c.proven ? "proven" : "refused", ms, children_seconds() - cpu);
    }
}

// The child's processor time for the worst files within the bounds, a third of its limit at
// most on the slowest machine supported: the test prints it, and asserts the third here.
TEST_F(Trial, TheWorstFilesWithinTheBoundsCostTheChildAThirdOfItsTimeAtMost)
{
    for (const BoundCase &c : worst_cases()) {
        for (bool whole : {false, true}) {
            SCOPED_TRACE(c.what + (whole ? ", packed whole" : ""));
            Bytes form;
            double ms = 0;
            const double cpu = children_seconds();
            EXPECT_EQ(proves(DATA_FILE_FONTS, whole ? packed(c.file) : c.file, form, ms), c.proven);
            const double child = children_seconds() - cpu;
            EXPECT_LT(child, TRIAL_CPU_SECONDS / 3.0);
            std::printf("worst within the bounds, %s%s: the child's processor time %.3f s\n",
                        c.what.c_str(), whole ? ", packed whole" : "", child);
        }
    }
}

#endif

} // namespace

int main(int argc, char **argv)
{
    run_trial_if_asked(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    install_allegro(SYSTEM_NONE, &errno, atexit);
    // As the program's 8-bit mode has them.
    set_color_depth(8);
    select_palette(default_palette);
    return RUN_ALL_TESTS();
}
