// test_trial.cpp: the proof of a data file, by its trial's child and the program's parser. The
// built files are proven as they are, without a child (test_proof_in_pixels.cpp proves every safe
// variant through one); a file proven once needs no second child; files that crash the library,
// hang it or make it allocate without bound are refused, or come out in a form that loads without
// harm, and the test process lives on, with the child's last words kept from its stderr; the bounds
// that make the child's work the same on every machine refuse at once beyond them, and the worst
// file within them costs the child a third of its processor time at most; a child's output that
// the parser does not prove is refused, whatever lies in it; a file decodes to the same form
// whatever its child's heap held before. Built for Windows too, where the trial's child is this
// test program started again.
#include "data_files.h"
#include "emulation.h"
#include "file_bytes.h"
#include "crafted_files.h"
#include "proof.h"

#include <gtest/gtest.h>

#ifdef ALLEGRO_WINDOWS
#include <winalleg.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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

Bytes not_in_form(DataFileKind kind, int n);

// A file known again by something less than its bytes would get another file's form: a file of
// the same length with another pixel in its first glyph is tried anew, and gets its own form.
TEST_F(Trial, AFileOfTheSameLengthIsTriedAnewAndGetsItsOwnForm)
{
    const Bytes first_file = not_in_form(DATA_FILE_FONTS, 300);
    Bytes second_file = first_file;
    // The first row of object 0's first glyph: after the file's head, the object's, the font's,
    // the range's and the glyph's sides.
    const size_t row = 12 + 12 + 4 + 9 + 4;
    second_file[row] ^= 0x80;
    Bytes first, second;
    EXPECT_TRUE(proven(SCRATCH_DIR.string(), DATA_FILE_FONTS, first_file, first));
    const long faults = children_faults();
    EXPECT_TRUE(proven(SCRATCH_DIR.string(), DATA_FILE_FONTS, second_file, second));
    EXPECT_NE(children_faults(), faults) << "no child for the second file";
    ASSERT_EQ(second.size(), first.size());
    EXPECT_NE(second, first);
    EXPECT_EQ(second[row], second_file[row]);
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

// The seam of the test below: the trial's child is this test program started again, and where
// the variable names a file it writes that file's bytes as its output in place of the decoding
// (a child that lies). The heap's seam is proof.h's.
const char CHILD_WRITES[] = "TARVOLIN_TEST_CHILD_WRITES";
// Where this one is set too, the lying child closes its output after the bytes and then waits
// for good, as a child that an exploited loader holds would.
const char CHILD_WAITS[] = "TARVOLIN_TEST_CHILD_WAITS";

void set_variable(const char *name, const std::string &value)
{
#ifdef ALLEGRO_WINDOWS
    _putenv_s(name, value.c_str());
#else
    if (value.empty())
        unsetenv(name);
    else
        setenv(name, value.c_str(), 1);
#endif
}

// A file of the kind that is not in the form, so that it goes through a trial; `n` makes each
// one different from the others, and from what a trial proved before.
Bytes not_in_form(DataFileKind kind, int n)
{
    Bytes bytes = read_bytes(DATA_FILES[kind].name);
    if (kind == DATA_FILE_HELP_PICTURE) {
        // The density, which the loader does not read.
        bytes[38] = static_cast<unsigned char>(bytes[38] + 1 + n);
        return bytes;
    }
    bytes[11]++;
    return cat({bytes, be(DAT_DATA, 4), be(n + 1, 4), be(n + 1, 4), Bytes(n + 1, 0)});
}

void set_be(Bytes &b, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; i++)
        b[at + i] = value >> (8 * (3 - i)) & 255;
}

struct Lie {
    std::string what;
    DataFileKind kind;
    Bytes output;
};

// The built files' forms, each with one lie in it: a count, a size, an end, a cut, a byte after
// the end.
std::vector<Lie> lies()
{
    const Bytes fonts = read_bytes(FONT_FILE), picture = read_bytes(HELP_PICTURE_FILE);
    std::vector<Lie> all;
    Bytes b = fonts;
    b[11] = 3;
    all.push_back({"a count of objects that lies", DATA_FILE_FONTS, b});
    b = fonts;
    // Object 0's two sizes, both a byte longer than its font.
    const uint32_t size = uint32_t{b[16]} << 24 | b[17] << 16 | b[18] << 8 | b[19];
    set_be(b, 16, size + 1);
    set_be(b, 20, size + 1);
    all.push_back({"a size that lies", DATA_FILE_FONTS, b});
    b = fonts;
    // The end of object 0's first range, after its font's mark and count and the range's mark
    // and begin.
    set_be(b, 24 + 4 + 1 + 4, (uint32_t{b[33]} << 24 | b[34] << 16 | b[35] << 8 | b[36]) + 1);
    all.push_back({"the end of a range that lies", DATA_FILE_FONTS, b});
    all.push_back({"a cut", DATA_FILE_FONTS, Bytes(fonts.begin(), fonts.end() - 1)});
    b = fonts;
    b.push_back(0);
    all.push_back({"a byte after the end", DATA_FILE_FONTS, b});
    b = picture;
    // Beyond the padding of its rows, which a width within it keeps in the form.
    b[18] += 8;
    all.push_back({"a width that lies", DATA_FILE_HELP_PICTURE, b});
    all.push_back(
        {"a cut picture", DATA_FILE_HELP_PICTURE, Bytes(picture.begin(), picture.end() - 1)});
    b = picture;
    b.push_back(0);
    all.push_back({"a byte after the picture's end", DATA_FILE_HELP_PICTURE, b});
    return all;
}

#ifdef ALLEGRO_WINDOWS
// The copy that a trial's child reads goes with its last handle: after the trials nothing of this
// process's is left in the temporary folder, and files in the form needed none.
TEST_F(Trial, LeavesNoCopyOfAFileInTheTemporaryFolder)
{
    Bytes form;
    double ms;
    EXPECT_TRUE(proves(DATA_FILE_FONTS, not_in_form(DATA_FILE_FONTS, 400), form, ms));
    const std::string ours = "tarvolin-" + std::to_string(GetCurrentProcessId()) + "-";
    for (const fs::directory_entry &entry : fs::directory_iterator(fs::temp_directory_path()))
        EXPECT_NE(entry.path().filename().string().rfind(ours, 0), 0u) << entry.path();
}
#endif

// Whatever a child writes, the program takes only what its parser proves: each lie is refused,
// and the same child writing the true form is proven.
TEST_F(Trial, RefusesEveryOutputOfTheChildThatTheParserDoesNotProve)
{
    const std::string lie_file = (SCRATCH_DIR / "child-output").string();
    int n = 100;
    for (const Lie &lie : lies()) {
        SCOPED_TRACE(lie.what);
        write_bytes(lie_file, lie.output);
        set_variable(CHILD_WRITES, lie_file);
        EXPECT_FALSE(proves(lie.kind, not_in_form(lie.kind, n++)));
        write_bytes(lie_file, read_bytes(DATA_FILES[lie.kind].name));
        Bytes form;
        double ms;
        EXPECT_TRUE(proves(lie.kind, not_in_form(lie.kind, n++), form, ms)) << "the true form";
        EXPECT_EQ(form, read_bytes(DATA_FILES[lie.kind].name));
        set_variable(CHILD_WRITES, "");
    }
}

#ifndef ALLEGRO_WINDOWS
// A child that wrote a true form and closed its output but does not end is ended at the trial's
// bound and its file refused: the program waits for the child's end no longer than for its output.
TEST_F(Trial, AChildThatDoesNotEndAfterItsOutputIsEndedAtTheBound)
{
    const std::string form_file = (SCRATCH_DIR / "child-output").string();
    write_bytes(form_file, read_bytes(FONT_FILE));
    set_variable(CHILD_WRITES, form_file);
    set_variable(CHILD_WAITS, "1");
    Bytes form;
    double ms;
    EXPECT_FALSE(proves(DATA_FILE_FONTS, not_in_form(DATA_FILE_FONTS, 500), form, ms));
    EXPECT_GE(ms, (TRIAL_WALL_SECONDS - 1) * 1000.0);
    EXPECT_LT(ms, (TRIAL_WALL_SECONDS + 5) * 1000.0);
    set_variable(CHILD_WAITS, "");
    set_variable(CHILD_WRITES, "");
}
#endif

// The same file gives the same form from its child, or the same refusal, whatever the child's
// heap held before it decoded (blocks filled with other bytes and freed), and whatever the
// program's MALLOC_PERTURB_: every crafted font file, cuts of the font file and of the picture,
// a picture whose codes end before its last lines, and ones whose codes run outside it (on Windows,
// whose heap has no switch that zeroes its blocks, the same heap twice).
TEST_F(Trial, AFileDecodesToTheSameFormWhateverTheHeapHeldBefore)
{
    struct Case {
        std::string what;
        DataFileKind kind;
        Bytes bytes;
    };
    std::vector<Case> cases;
    for (const CraftedFile &f : crafted_font_files())
        cases.push_back({f.what, DATA_FILE_FONTS, f.bytes});
    const Bytes fonts = read_bytes(FONT_FILE);
    for (size_t at : {fonts.size() - 1, fonts.size() - 20, fonts.size() / 2})
        cases.push_back({"the font file cut at " + std::to_string(at), DATA_FILE_FONTS,
                         cat({Bytes(fonts.begin(), fonts.begin() + at)})});
    // Object 1 cut inside its last glyph, after 40 properties: what the object states is not
    // there, and nothing of what the allocator holds may stand in for it.
    Bytes properties;
    for (int i = 0; i < 40; i++)
        properties = cat({properties, property(DAT_ID('X', 'T', 'R', 'A'), Bytes(20, 'a'))});
    const Bytes body = small_font();
    cases.push_back({"object 1 cut inside its last glyph after 40 properties", DATA_FILE_FONTS,
                     datafile({{DAT_FONT, body, 0},
                               {DAT_FONT, Bytes(body.begin(), body.end() - 3), 3, properties}})});
    const Bytes picture = not_in_form(DATA_FILE_HELP_PICTURE, 0);
    cases.push_back({"the picture cut in its pixels", DATA_FILE_HELP_PICTURE,
                     Bytes(picture.begin(), picture.begin() + picture.size() / 2)});
    // An 8-bit RLE picture of 16 x 16 whose codes end the picture after its first line.
    Bytes rle = cat({le(0x4d42, 2),
                     le(0, 4),
                     le(0, 4),
                     le(1078, 4),
                     le(40, 4),
                     le(16, 4),
                     le(16, 4),
                     le(1, 2),
                     le(8, 2),
                     le(1, 4),
                     le(0, 4),
                     le(0, 4),
                     le(0, 4),
                     le(256, 4),
                     le(0, 4),
                     Bytes(1024, 0),
                     {16, 7, 0, 0, 0, 1}});
    cases.push_back({"an RLE picture that ends after its first line", DATA_FILE_HELP_PICTURE, rle});
    // Codes that the library's decoder follows outside the bitmap, where what it overwrites
    // decides what comes out: a run past the row's end, a move below the bottom row.
    rle.resize(rle.size() - 6);
    cases.push_back({"an RLE picture whose run goes past the row's end", DATA_FILE_HELP_PICTURE,
                     cat({rle, {255, 7, 0, 1}})});
    cases.push_back({"an RLE picture moved past its bottom row", DATA_FILE_HELP_PICTURE,
                     cat({rle, {0, 2, 0, 20, 4, 7, 0, 1}})});
    int n = 200;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Bytes first;
        bool first_proved = false;
        int state = 0;
#ifdef ALLEGRO_WINDOWS
        // Windows' heap has no switch that zeroes its blocks: there the same heap, twice.
        const std::vector<const char *> fills = {""};
#else
        const std::vector<const char *> fills = {"", "0", "165", "255"};
#endif
        for (const char *fill : fills) {
            for (const char *perturb : {"", "85"}) {
                set_variable(CHILD_HEAP_FILL, fill);
                set_variable("MALLOC_PERTURB_", perturb);
                Bytes form;
                double ms;
                const bool proved = proves(c.kind, c.bytes, form, ms);
                set_variable(CHILD_HEAP_FILL, "");
                set_variable("MALLOC_PERTURB_", "");
                if (state++ == 0) {
                    first = form;
                    first_proved = proved;
                    if (c.what.find("cut") != std::string::npos ||
                        c.what.find("past") != std::string::npos) {
                        EXPECT_FALSE(proved) << "proven";
                    }
                } else {
                    EXPECT_EQ(proved, first_proved) << "heap fill " << fill;
                    EXPECT_EQ(form, first) << "heap fill " << fill;
                }
                // Another file proven in between, so that the same bytes are tried again.
                EXPECT_TRUE(proves(c.kind, not_in_form(c.kind, n++)));
            }
        }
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

// The lying child's side of the seam (above): only a trial's child of this test program reads it.
void write_in_place_of_the_child_if_asked(int argc, char **argv)
{
    DataFileKind kind;
    const char *output = std::getenv(CHILD_WRITES);
    if (!output || !read_trial_command(argc, argv, kind))
        return;
    const Bytes bytes = read_bytes(output);
#ifndef ALLEGRO_WINDOWS
    if (std::getenv(CHILD_WAITS)) {
        if (std::fwrite(bytes.data(), 1, bytes.size(), stdout) == bytes.size())
            std::fclose(stdout);
        for (;;)
            pause();
    }
#endif
    end_trial(true, bytes);
}

} // namespace

int main(int argc, char **argv)
{
    write_in_place_of_the_child_if_asked(argc, argv);
    fill_the_heap_if_asked(argc, argv);
    run_trial_if_asked(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    install_allegro(SYSTEM_NONE, &errno, atexit);
    // As the program's 8-bit mode has them.
    set_color_depth(8);
    select_palette(default_palette);
    return RUN_ALL_TESTS();
}
