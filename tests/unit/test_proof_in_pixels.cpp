// test_proof_in_pixels.cpp: the proof of a data file (its trial's child and the program's parser)
// takes every font file and picture that the library loads safely, in a form that shows the
// very pixels of the library's own load; of damaged files, and of random damage, it refuses
// each or proves a form that loads and draws without harm.
#include "data_files.h"
#include "crafted_files.h"
#include "file_bytes.h"
#include "proof.h"
#include "safe_files.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace {

// The library picks its picture loader by the file name's extension.
const std::string SCRATCH_DIR = "/tmp/tarvolin-check-" + std::to_string(getpid());
const std::string SCRATCH_DAT = SCRATCH_DIR + "/check.dat";
const std::string SCRATCH_BMP = SCRATCH_DIR + "/check.bmp";
// Where the proofs take their files in.
const std::string PROOF_DIR = SCRATCH_DIR + "/proof";
// Each proof of a file that is not in the form starts a child, which costs milliseconds: the
// cuts of a file are taken at this stride past its first bytes.
enum { CUT_STRIDE = 29, HEAD_CUTS = 256 };

const char *const MENU_TEXTS[] = {"Tarvolin 4Ringe", "Tarvolin 5Ringe", "Hilfe", "Beenden",
                                  "R = 4.7 kOhm +-5%"};

// `text` drawn with `font` in colour 15 on 0, as the program draws it.
BITMAP *drawn(FONT *font, const char *text)
{
    BITMAP *b = create_bitmap_ex(8, 640, 64);
    clear_to_color(b, 0);
    textout_ex(b, font, text, 0, 0, 15, -1);
    return b;
}

bool same_pixels(BITMAP *a, BITMAP *b)
{
    for (int y = 0; y < a->h; y++)
        for (int x = 0; x < a->w; x++)
            if (getpixel(a, x, y) != getpixel(b, x, y))
                return false;
    return true;
}

int ink(BITMAP *b)
{
    int count = 0;
    for (int y = 0; y < b->h; y++)
        for (int x = 0; x < b->w; x++)
            count += getpixel(b, x, y) != 0;
    return count;
}

// Loads the file and draws the menu's texts with objects 0 and 1; answers whether both
// loaded as fonts, drew ink and, given a reference file, drew its very pixels.
::testing::AssertionResult loads_and_draws(const std::string &path, const std::string &reference)
{
    DATAFILE *data = load_datafile(path.c_str());
    if (!data)
        return ::testing::AssertionFailure() << "does not load";
    DATAFILE *ref = reference.empty() ? nullptr : load_datafile(reference.c_str());
    ::testing::AssertionResult result = ::testing::AssertionSuccess();
    for (int i = 0; i < 2 && result; i++) {
        if (data[i].type != DAT_FONT) {
            result = ::testing::AssertionFailure() << "object " << i << " is no font";
            break;
        }
        int drawn_ink = 0;
        for (const char *text : MENU_TEXTS) {
            BITMAP *b = drawn(static_cast<FONT *>(data[i].dat), text);
            drawn_ink += ink(b);
            if (ref) {
                BITMAP *expected = drawn(static_cast<FONT *>(ref[i].dat), text);
                if (!same_pixels(b, expected))
                    result = ::testing::AssertionFailure()
                             << "object " << i << " draws \"" << text << "\" otherwise";
                destroy_bitmap(expected);
            }
            destroy_bitmap(b);
        }
        if (drawn_ink == 0)
            result = ::testing::AssertionFailure() << "object " << i << " draws nothing";
    }
    if (ref)
        unload_datafile(ref);
    unload_datafile(data);
    return result;
}

// The proof of `bytes` as the font file: false where it is refused; otherwise the form as
// SCRATCH_DAT.
bool font_form_of(const Bytes &bytes)
{
    Bytes form;
    if (!proven(PROOF_DIR, DATA_FILE_FONTS, bytes, form))
        return false;
    write_bytes(SCRATCH_DAT, form);
    return true;
}

// Refused, or proven in a form that loads and draws (as `reference` does, given one).
::testing::AssertionResult refused_or_drawn(const Bytes &bytes, const std::string &reference,
                                            bool &refused)
{
    refused = !font_form_of(bytes);
    return refused ? ::testing::AssertionSuccess() : loads_and_draws(SCRATCH_DAT, reference);
}

std::vector<size_t> cuts_of(size_t length)
{
    std::vector<size_t> cuts;
    for (size_t cut = 0; cut < length; cut += cut < HEAD_CUTS ? 1 : CUT_STRIDE)
        cuts.push_back(cut);
    return cuts;
}

class ProofInPixels : public ::testing::Test {
  protected:
    static void SetUpTestSuite()
    {
        mkdir(SCRATCH_DIR.c_str(), 0755);
        mkdir(PROOF_DIR.c_str(), 0755);
        font_files = new std::vector<FontFile>(write_safe_font_files(".", SCRATCH_DIR));
    }
    static void TearDownTestSuite()
    {
        delete font_files;
        const std::string command = "rm -rf '" + SCRATCH_DIR + "'";
        EXPECT_EQ(std::system(command.c_str()), 0);
    }
    static std::vector<FontFile> *font_files;
};
std::vector<FontFile> *ProofInPixels::font_files = nullptr;

TEST_F(ProofInPixels, ProvesEveryFontFileThatTheLibraryLoadsSafelyAsItDraws)
{
    int proven_files = 0;
    for (const FontFile &f : *font_files) {
        SCOPED_TRACE(f.what);
        const bool proved = font_form_of(read_bytes(f.path));
        EXPECT_TRUE(proved);
        if (proved) {
            EXPECT_TRUE(loads_and_draws(SCRATCH_DAT, f.reference.empty() ? f.path : f.reference));
        }
        proven_files += proved;
    }
    EXPECT_TRUE(font_form_of(read_bytes(FONT_FILE)));
    std::printf("%d of %zu safe font files proven\n", proven_files, font_files->size());
}

TEST_F(ProofInPixels, RefusesEachCutOfTheBuiltFontFileOrProvesWhatDraws)
{
    const Bytes file = read_bytes(FONT_FILE);
    ASSERT_GT(file.size(), 1000u);
    int refused = 0;
    const std::vector<size_t> cuts = cuts_of(file.size());
    for (size_t length : cuts) {
        bool cut_refused = false;
        ASSERT_TRUE(refused_or_drawn(Bytes(file.begin(), file.begin() + length), "", cut_refused))
            << "cut at " << length;
        refused += cut_refused;
    }
    std::printf("%d of %zu cuts of the built font file refused, the rest drawn\n", refused,
                cuts.size());
}

// A packed file cut short can still hold all that the loader reads (the packer's last flag
// byte, for one): each cut is refused or proven in a form that draws as the whole file.
TEST_F(ProofInPixels, RefusesEachCutOfAPackedFontFileOrProvesWhatDraws)
{
    int cuts = 0, refused = 0;
    for (const FontFile &f : *font_files) {
        if (f.path.find("/c1.dat") == std::string::npos &&
            f.path.find("/c2.dat") == std::string::npos)
            continue;
        const Bytes file = read_bytes(f.path);
        for (size_t length : cuts_of(file.size())) {
            bool cut_refused = false;
            ASSERT_TRUE(
                refused_or_drawn(Bytes(file.begin(), file.begin() + length), "", cut_refused))
                << f.what << ", cut at " << length;
            refused += cut_refused;
            cuts++;
        }
    }
    EXPECT_GT(cuts, 500);
    std::printf("%d of %d cuts of packed font files refused, the rest drawn\n", refused, cuts);
}

const Bytes FONT_A = small_font();

Part font_part(const Bytes &body) { return {DAT_FONT, body, 0}; }

Bytes nested(int levels)
{
    Bytes body = objects({{DAT_DATA, {1, 2, 3}, 0}});
    for (int i = 1; i < levels; i++)
        body = objects({{DAT_FILE, body, 0}});
    return body;
}

// A one-colour glyph of w x h for the character T.
Bytes glyph_of(uint32_t w, uint32_t h)
{
    return cat(
        {be(1, 1), be('T', 4), be('T', 4), be(w, 2), be(h, 2), Bytes((w + 7) / 8 * h, 0xff)});
}

// 16-bit RLE rows: a skip of 1, a run of 2 pixels, end of row.
Bytes rle16_rows(int rows, int run = 2)
{
    Bytes out;
    for (int i = 0; i < rows; i++) {
        out = cat({out, le(0xffff, 2), le(run, 2)});
        out.resize(out.size() + 2 * run, 7);
        out = cat({out, le(0xf81f, 2)});
    }
    return out;
}

// A file packed whole: the signature of packing, then a stream that unpacks to the datafile
// after its "slh.".
Bytes packed_by_hand(const Bytes &stream) { return cat({{'s', 'l', 'h', '!'}, stream}); }

// `safe`: the library loads the file without harm; its proof then draws as the library's own
// load. Every other file is refused, or proven in a form that loads and draws.
TEST_F(ProofInPixels, RefusesDamagedFontFilesOrProvesWhatDrawsAndProvesTheirSafeForms)
{
    const Bytes bitmap_8 = cat({be(8, 2), be(3, 2), be(2, 2), Bytes(6, 1)});
    Bytes cut_nested = nested(2);
    cut_nested.pop_back();
    // Two fonts from the last byte of their count on ("slh.ALL.", then 00 00 00 02).
    const Bytes two_fonts = fonts_then({});
    const Bytes after_count(two_fonts.begin() + 11, two_fonts.end());
    const struct {
        const char *what;
        Bytes file;
        bool safe;
    } cases[] = {
        {"two fonts", fonts_then({}), true},
        {"fonts of one-colour ranges marked 1 and 255",
         datafile(
             {font_part(ranged_font({range(1, 32, 33), range(255, 40, 41)})), font_part(FONT_A)}),
         true},
        {"fonts of 8-bit colour ranges marked 8 and 0",
         datafile(
             {font_part(ranged_font({range(8, 32, 33), range(0, 40, 41)})), font_part(FONT_A)}),
         true},
        {"one-colour and colour ranges in one font",
         datafile(
             {font_part(ranged_font({range(1, 32, 33), range(8, 40, 41)})), font_part(FONT_A)}),
         false},
        {"colour ranges of 8 and 16 bits in one font",
         datafile(
             {font_part(ranged_font({range(8, 32, 33), range(16, 40, 41)})), font_part(FONT_A)}),
         false},
        {"a font of no range", datafile({font_part(ranged_font({})), font_part(FONT_A)}), false},
        {"a range ending before it begins",
         datafile({font_part(ranged_font({range(1, 40, 39)})), font_part(FONT_A)}), false},
        {"a range past the last code point",
         datafile({font_part(ranged_font({range(1, 0x10ffff, 0x110000)})), font_part(FONT_A)}),
         false},
        {"glyphs of depth 7",
         datafile({font_part(ranged_font({range(7, 32, 33)})), font_part(FONT_A)}), false},
        {"a one-colour glyph of no width",
         datafile(
             {font_part(ranged_font({cat({be(1, 1), be(65, 4), be(65, 4), be(0, 2), be(7, 2)})})),
              font_part(FONT_A)}),
         false},
        {"a colour glyph of no width",
         datafile(
             {font_part(ranged_font({cat({be(8, 1), be(65, 4), be(65, 4), be(0, 2), be(7, 2)})})),
              font_part(FONT_A)}),
         false},
        {"a glyph of no size",
         datafile({font_part(ranged_font({range(1, 32, 40), cat({be(1, 1), be(65, 4), be(65, 4),
                                                                 be(0, 2), be(0, 2)})})),
                   font_part(FONT_A)}),
         true},
        {"a font cut in its last glyph",
         datafile({font_part(Bytes(FONT_A.begin(), FONT_A.end() - 1)), font_part(FONT_A)}), false},
        {"a fixed-height font cut short",
         datafile({font_part(cat({be(9, 2), Bytes(224 * 9 - 1, 0x3c)})), font_part(FONT_A)}),
         false},
        {"a fixed-height font",
         datafile({font_part(cat({be(9, 2), Bytes(224 * 9, 0x3c)})), font_part(FONT_A)}), true},
        {"a proportional font cut in a glyph",
         datafile(
             {font_part(cat({be(0xffff, 2), be(3, 2), be(3, 2), Bytes(8, 1)})), font_part(FONT_A)}),
         false},
        {"one font only", datafile({font_part(FONT_A)}), false},
        {"a bitmap first", datafile({{DAT_BITMAP, bitmap_8, 0}, font_part(FONT_A)}), false},
        {"an object stated longer than the file",
         datafile({font_part(FONT_A), {DAT_FONT, FONT_A, 1}}), false},
        {"an object stated as 1 GiB", fonts_then({{DAT_DATA, {1}, 1 << 30}}), false},
        {"a count of 100000 objects",
         cat({{'s', 'l', 'h', '.', 'A', 'L', 'L', '.'}, be(100000, 4)}), false},
        {"a property cut short",
         cat({{'s', 'l', 'h', '.', 'A', 'L', 'L', '.'},
              be(2, 4),
              be(DAT_PROPERTY, 4),
              be(DAT_NAME, 4),
              be(100, 4),
              Bytes(10, 'A')}),
         false},
        {"a property of 4 GiB less 1",
         cat({{'s', 'l', 'h', '.', 'A', 'L', 'L', '.'},
              be(2, 4),
              be(DAT_PROPERTY, 4),
              be(DAT_NAME, 4),
              be(0xffffffff, 4)}),
         false},
        {"8 nested datafiles", fonts_then({{DAT_FILE, nested(8), 0}}), true},
        {"9 nested datafiles", fonts_then({{DAT_FILE, nested(9), 0}}), false},
        {"a nested datafile cut short", fonts_then({{DAT_FILE, cut_nested, 0}}), false},
        {"an 8-bit bitmap", fonts_then({{DAT_BITMAP, bitmap_8, 0}}), true},
        {"a bitmap of depth 12",
         fonts_then({{DAT_BITMAP, cat({be(12, 2), be(3, 2), be(2, 2), Bytes(12, 1)}), 0}}), false},
        {"a 16-bit bitmap with pixels short",
         fonts_then({{DAT_BITMAP, cat({be(16, 2), be(3, 2), be(2, 2), Bytes(11, 1)}), 0}}), false},
        {"a 16-bit RLE sprite",
         fonts_then({{DAT_RLE_SPRITE, rle_sprite(16, 3, 2, 20, rle16_rows(2)), 0}}), true},
        {"a 16-bit RLE sprite unpacking past its stated size",
         fonts_then({{DAT_RLE_SPRITE, rle_sprite(16, 3, 2, 18, rle16_rows(2)), 0}}), false},
        {"a 16-bit RLE sprite with a row past its width",
         fonts_then({{DAT_RLE_SPRITE, rle_sprite(16, 2, 2, 20, rle16_rows(2)), 0}}), false},
        {"a 16-bit RLE sprite missing a row",
         fonts_then({{DAT_RLE_SPRITE, rle_sprite(16, 3, 3, 30, rle16_rows(2)), 0}}), false},
        {"an RLE sprite of a negative size",
         fonts_then({{DAT_RLE_SPRITE, rle_sprite(16, 3, 2, -2, rle16_rows(2)), 0}}), false},
        {"an 8-bit RLE sprite",
         fonts_then({{DAT_RLE_SPRITE, rle_sprite(8, 3, 1, 4, {0xff, 2, 9, 9}), 0}}), false},
        {"an 8-bit RLE sprite with its row ended",
         fonts_then({{DAT_RLE_SPRITE, rle_sprite(8, 3, 1, 5, {0xff, 2, 9, 9, 0}), 0}}), true},
        {"an RLE sprite of 32768 x 32768 empty rows",
         fonts_then({{DAT_RLE_SPRITE, rle_sprite(8, 32768, 32768, 32768, Bytes(32768, 0)), 0}}),
         false},
        {"a sample",
         fonts_then({{DAT_SAMPLE, cat({be(8, 2), be(8000, 2), be(5, 4), Bytes(5, 1)}), 0}}), true},
        {"a stereo 16-bit sample short of its data",
         fonts_then({{DAT_SAMPLE, cat({be(0xfff0, 2), be(8000, 2), be(5, 4), Bytes(19, 1)}), 0}}),
         false},
        {"a MIDI track longer than its data",
         fonts_then({{DAT_MIDI, cat({be(96, 2), be(1000, 4), Bytes(124, 0)}), 0}}), false},
        {"an object of a type of its own", fonts_then({{DAT_ID('M', 'I', 'N', 'E'), {9, 9}, 0}}),
         true},
        {"an object of the type FF FF FF FE", fonts_then({{0xfffffffe, {9, 9}, 0}}), true},
        {"a one-colour glyph of 32,767 x 1",
         datafile({font_part(ranged_font({glyph_of(32767, 1)})), font_part(FONT_A)}), true},
        {"a one-colour glyph of 1 x 32,767",
         datafile({font_part(ranged_font({glyph_of(1, 32767)})), font_part(FONT_A)}), true},
        {"a font of 4096 ranges", datafile({font_part(font_of_ranges(4096)), font_part(FONT_A)}),
         true},
        {"a font of 4097 ranges", datafile({font_part(font_of_ranges(4097)), font_part(FONT_A)}),
         false},
        {"a 15-bit RLE sprite",
         fonts_then({{DAT_RLE_SPRITE, rle_sprite(15, 3, 2, 20, rle16_rows(2)), 0}}), true},
        {"a 15-bit RLE sprite with a run of 0x7c1f pixels",
         fonts_then(
             {{DAT_RLE_SPRITE, rle_sprite(15, 0x7c1f, 1, 0x7c22 * 2, rle16_rows(1, 0x7c1f)), 0}}),
         false},
        {"a 16-bit RLE sprite stating the most that its size can need",
         fonts_then({{DAT_RLE_SPRITE, rle_sprite(16, 3, 2, 28, rle16_rows(2)), 0}}), true},
        {"a 16-bit RLE sprite stating more than its size can need",
         fonts_then({{DAT_RLE_SPRITE, rle_sprite(16, 3, 2, 30, rle16_rows(2)), 0}}), false},
        {"an RLE sprite of no rows", fonts_then({{DAT_RLE_SPRITE, rle_sprite(16, 3, 0, 0, {}), 0}}),
         false},
        {"a compiled sprite", fonts_then({{DAT_C_SPRITE, bitmap_8, 0}}), true},
        {"a property of UTF-8 text",
         fonts_then({{DAT_DATA,
                      {1},
                      0,
                      property(DAT_NAME, {'S', 0xc3, 0xbc, 'd', 0xf4, 0x8f, 0xbf, 0xbf})}}),
         true},
        {"a property of a lead byte FE and six bytes of no bits",
         fonts_then({{DAT_DATA, {1}, 0, property(DAT_NAME, cat({{0xfe}, Bytes(6, 0x80)}))}}), true},
        {"a property of a lead byte FE and six bytes of all bits",
         fonts_then({{DAT_DATA, {1}, 0, property(DAT_NAME, cat({{0xfe}, Bytes(6, 0xbf)}))}}),
         false},
        {"a property of the type DAT_END",
         fonts_then({{DAT_DATA, {1}, 0, property(0xffffffff, {'A'})}}), false},
        {"a packed object copying the zeros of the unpacker's ring",
         fonts_then_chunk(-18u, lzss_stream({}, 0, 18, {})), true},
        {"a packed object copying what its stream has just unpacked",
         fonts_then_chunk(-8u, lzss_stream({7, 8}, 4078, 6, {})), true},
        {"a packed object copying a place of the ring that its stream has not yet written",
         fonts_then_chunk(-6u, lzss_stream({7, 8}, 4081, 4, {})), false},
        {"a packed object whose back-reference wraps round into the ring's unwritten end",
         fonts_then_chunk(-5u, lzss_stream({}, 4090, 5, {})), false},
        {"a file packed whole whose stream copies the ring's zeros",
         packed_by_hand(lzss_stream({'A', 'L', 'L', '.'}, 0, 3, after_count)), true},
        {"a file packed whole whose stream copies a place that it has not written",
         packed_by_hand(lzss_stream({'A', 'L', 'L', '.'}, 4082, 3, after_count)), false},
        {"a chunk stating 0x80000000 unpacked bytes, which the library would negate",
         fonts_then_chunk(0x80000000, {0}), false},
        {"a chunk stating 0x7fffffff unpacked bytes, packed", fonts_then_chunk(-0x7fffffffu, {0}),
         false},
    };
    // Safe, and beyond the form's glyph sides (1 to FORM_GLYPH_MAX_SIDE): refused.
    const std::vector<std::string> beyond_the_form = {"a glyph of no size",
                                                      "a one-colour glyph of 32,767 x 1",
                                                      "a one-colour glyph of 1 x 32,767"};
    const std::string original = SCRATCH_DIR + "/original.dat";
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        write_bytes(original, c.file);
        bool refused = false;
        EXPECT_TRUE(refused_or_drawn(c.file, c.safe ? original : "", refused));
        const bool in_the_form = std::find(beyond_the_form.begin(), beyond_the_form.end(),
                                           c.what) == beyond_the_form.end();
        if (c.safe) {
            EXPECT_EQ(refused, !in_the_form);
        }
    }
    const struct {
        const char *file;
        bool proven;
    } files[] = {
        {"fixtures/one_font.dat", false},
        {"fixtures/bitmap_first.dat", false},
        {"fixtures/three_fonts.dat", true},
        {"hilf.bmp", false},
    };
    for (const auto &f : files) {
        EXPECT_EQ(font_form_of(read_bytes(f.file)), f.proven) << f.file;
    }
}

// Damages `file` at random `trials` times; each damaged file that the check takes must load
// and draw. Answers how many it took.
int accepted_of_random_damage(const Bytes &file, int trials, unsigned seed)
{
    std::mt19937 random(seed);
    int accepted = 0;
    for (int trial = 0; trial < trials; trial++) {
        Bytes damaged = file;
        const int flips = 1 + random() % 4;
        for (int i = 0; i < flips; i++)
            damaged[4 + random() % (damaged.size() - 4)] = random() % 256;
        if (random() % 8 == 0)
            damaged.resize(4 + random() % (damaged.size() - 4));
        if (!font_form_of(damaged))
            continue;
        accepted++;
        DATAFILE *data = load_datafile(SCRATCH_DAT.c_str());
        EXPECT_NE(data, nullptr) << "seed " << seed << ", trial " << trial;
        if (!data)
            continue;
        for (int i = 0; i < FONT_OBJECTS_NEEDED; i++)
            for (const char *text : MENU_TEXTS)
                destroy_bitmap(drawn(static_cast<FONT *>(data[i].dat), text));
        unload_datafile(data);
    }
    return accepted;
}

TEST_F(ProofInPixels, WhatItProvesOfRandomDamageToFontFilesLoadsAndDraws)
{
    std::vector<std::pair<std::string, int>> sources = {{FONT_FILE, 600}};
    for (const FontFile &f : *font_files)
        if (read_bytes(f.path).size() < 40000)
            sources.push_back({f.path, 60});
    int trials = 0, accepted = 0;
    for (const auto &source : sources) {
        accepted +=
            accepted_of_random_damage(read_bytes(source.first), source.second, 20261216 + trials);
        trials += source.second;
    }
    std::printf("random damage to %zu font files: %d of %d proven, loaded and drawn, %d "
                "refused\n",
                sources.size(), accepted, trials, trials - accepted);
}

// A BMP with a 40-byte header; `pixels` follow the palette directly.
Bytes bmp(int32_t w, int32_t h, int bits, uint32_t compression, uint32_t colours,
          const Bytes &pixels, uint32_t offset = 0)
{
    const uint32_t palette = bits <= 8 ? 4 * (colours ? colours : 1u << bits) : 0;
    const uint32_t data_offset = offset ? offset : 14 + 40 + palette;
    Bytes out = {'B', 'M'};
    auto put = [&](uint32_t value, int bytes) {
        const Bytes b = little_endian(value, bytes);
        out.insert(out.end(), b.begin(), b.end());
    };
    put(data_offset + pixels.size(), 4);
    put(0, 4);
    put(data_offset, 4);
    put(40, 4);
    put(w, 4);
    put(h, 4);
    put(1, 2);
    put(bits, 2);
    put(compression, 4);
    put(pixels.size(), 4);
    put(2835, 4);
    put(2835, 4);
    put(colours, 4);
    put(0, 4);
    out.resize(14 + 40 + palette, 0);
    out.insert(out.end(), pixels.begin(), pixels.end());
    return out;
}

Bytes patched(Bytes file, size_t at, const Bytes &bytes)
{
    std::copy(bytes.begin(), bytes.end(), file.begin() + at);
    return file;
}

// A bit-field picture: the masks follow the header, the pixels the masks.
Bytes bit_fields(int w, int h, int bits, uint32_t red, uint32_t blue, size_t pixel_bytes,
                 uint32_t offset = 14 + 40 + 12)
{
    Bytes masks = cat({le(red, 4), le(0, 4), le(blue, 4)});
    masks.resize(12 + pixel_bytes, 0x33);
    return bmp(w, h, bits, 3, 0, masks, offset);
}

struct PictureCase {
    const char *what;
    Bytes file;
    bool safe;
};

std::vector<PictureCase> picture_cases()
{
    const Bytes plain_8(4 * 3, 7);
    const Bytes plain_24(12 * 3, 200);
    // 4 x 3 in RLE8: a run of 4, end of line, a run of 1 and three pixels stored as they are
    // (padded to an even count), end of line, a move one pixel right, end of bitmap.
    const Bytes rle = {4, 9, 0, 0, 1, 5, 0, 3, 1, 2, 3, 0, 0, 0, 0, 2, 1, 0, 0, 1};
    // Three rows, the last ended by its end of line: the loader stops there.
    const Bytes rle_rows_only = {4, 9, 0, 0, 4, 9, 0, 0, 4, 9, 0, 0};
    const Bytes rle_past_row = {5, 9, 0, 1};
    const Bytes rle_no_end = {4, 9, 0, 0};
    const Bytes rle_moved_below = {0, 2, 0, 3, 1, 9, 0, 1};
    const Bytes rle_moved_onto_last = {0, 2, 0, 2, 1, 9, 0, 1};
    const Bytes rle_end = {0, 1};
    return {
        {"8 bits", bmp(4, 3, 8, 0, 0, plain_8), true},
        {"24 bits", bmp(4, 3, 24, 0, 0, plain_24), true},
        {"16 palette colours", bmp(4, 3, 8, 0, 16, plain_8), true},
        {"RLE8", bmp(4, 3, 8, 1, 0, rle), true},
        {"RLE8 of rows ended only by their ends of line", bmp(4, 3, 8, 1, 0, rle_rows_only), true},
        {"RLE8 moved onto its last row", bmp(4, 3, 8, 1, 0, rle_moved_onto_last), true},
        {"RLE8 with a run moved one row below", bmp(4, 3, 8, 1, 0, rle_moved_below), false},
        {"RLE8 of 32768 x 32768 pixels", bmp(32768, 32768, 8, 1, 0, rle_end), false},
        {"RLE8 of 1024 x 1024 pixels", bmp(1024, 1024, 8, 1, 0, rle_end), true},
        {"RLE8 of 1025 x 1024 pixels", bmp(1025, 1024, 8, 1, 0, rle_end), false},
        {"RLE8 of 1 x 32768 pixels", bmp(1, 32768, 8, 1, 0, rle_end), true},
        {"16-bit bit fields", bit_fields(3, 2, 16, 0xf800, 0x1f, 16), true},
        {"15-bit bit fields", bit_fields(3, 2, 16, 0x7c00, 0x1f, 16), true},
        {"32-bit bit fields", bit_fields(3, 2, 32, 0xff0000, 0xff, 24), true},
        {"16-bit bit fields 12 bytes short", bit_fields(3, 2, 16, 0xf800, 0x1f, 4, 14 + 40), false},
        {"32-bit bit fields 12 bytes short", bit_fields(3, 2, 32, 0xff0000, 0xff, 12, 14 + 40),
         false},
        {"bit fields of masks the loader does not know", bit_fields(3, 2, 16, 0xf00, 0xf, 16),
         false},
        {"pixel data cut short", bmp(4, 3, 24, 0, 0, Bytes(35)), false},
        {"huge dimensions", bmp(100000, 100000, 8, 0, 0, plain_8), false},
        {"huge area", bmp(30000, 30000, 8, 0, 0, plain_8), false},
        {"zero width", bmp(0, 3, 8, 0, 0, plain_8), false},
        {"rows stored top down", bmp(4, -3, 8, 0, 0, plain_8), false},
        {"RLE flag on plain data", bmp(4, 3, 8, 1, 0, plain_8), false},
        {"RLE run past the row", bmp(4, 3, 8, 1, 0, rle_past_row), false},
        {"RLE without its end", bmp(4, 3, 8, 1, 0, rle_no_end), false},
        {"RLE4 flag on 8 bits", bmp(4, 3, 8, 2, 0, rle), false},
        {"data offset past the end", bmp(4, 3, 8, 0, 0, plain_8, 0x7fffffff), false},
        {"an offset inside the header: the pixels follow it", bmp(4, 3, 8, 0, 0, plain_8, 20),
         true},
        {"7 bits per pixel", bmp(4, 3, 7, 0, 0, plain_8), false},
        {"unknown compression", bmp(4, 3, 8, 9, 0, plain_8), false},
        {"a newer header", patched(bmp(4, 3, 8, 0, 0, plain_8), 14, {124}), false},
        {"a PNG signature", patched(bmp(4, 3, 8, 0, 0, plain_8), 0, {0x89, 'P', 'N', 'G'}), false},
    };
}

BITMAP *load_scratch_picture(const Bytes &file)
{
    write_bytes(SCRATCH_BMP, file);
    return load_bitmap(SCRATCH_BMP.c_str(), nullptr);
}

// The proof of `bytes` as the help picture: null where it is refused, otherwise the form loaded.
BITMAP *proven_picture(const Bytes &bytes)
{
    Bytes form;
    return proven(PROOF_DIR, DATA_FILE_HELP_PICTURE, bytes, form) ? load_scratch_picture(form)
                                                                  : nullptr;
}

bool same_picture(BITMAP *a, BITMAP *b)
{
    return a->w == b->w && a->h == b->h && same_pixels(a, b);
}

// `safe`: the library loads the picture without harm; its proof then shows the library's own
// pixels. Every other picture is refused, or proven in a form that loads.
TEST_F(ProofInPixels, ProvesPicturesTheLibraryReadsAsItShowsThem)
{
    for (const PictureCase &c : picture_cases()) {
        SCOPED_TRACE(c.what);
        BITMAP *picture = proven_picture(c.file);
        if (c.safe) {
            BITMAP *expected = load_scratch_picture(c.file);
            ASSERT_TRUE(picture && expected);
            EXPECT_TRUE(same_picture(picture, expected));
            destroy_bitmap(expected);
        }
        if (picture)
            destroy_bitmap(picture);
    }
    int proven_pictures = 0;
    const std::vector<PictureFile> pictures = safe_pictures();
    for (const PictureFile &p : pictures) {
        SCOPED_TRACE(p.what);
        BITMAP *picture = proven_picture(p.bytes);
        ASSERT_NE(picture, nullptr);
        proven_pictures++;
        EXPECT_EQ(picture->w, p.width);
        EXPECT_EQ(picture->h, p.height);
        int wrong = 0;
        if (p.bits <= 8) {
            for (int y = 0; y < p.height; y++)
                for (int x = 0; x < p.width; x++)
                    wrong += getpixel(picture, x, y) != p.index(x, y);
        }
        EXPECT_EQ(wrong, 0);
        BITMAP *expected = load_scratch_picture(p.bytes);
        ASSERT_NE(expected, nullptr);
        EXPECT_TRUE(same_picture(picture, expected));
        destroy_bitmap(expected);
        destroy_bitmap(picture);
    }
    std::printf("%d of %zu safe pictures proven\n", proven_pictures, pictures.size());
}

// The built picture is in the form; a cut of it is not, and goes to a child, which pads the rows
// that are missing or refuses the cut.
TEST_F(ProofInPixels, RefusesEachCutOfTheBuiltPictureOrProvesWhatLoads)
{
    const Bytes file = read_bytes(HELP_PICTURE_FILE);
    BITMAP *whole = proven_picture(file);
    ASSERT_NE(whole, nullptr);
    destroy_bitmap(whole);
    int refused = 0, cuts = 0;
    for (size_t length = 0; length < file.size(); length += length < HEAD_CUTS ? 1 : 1999) {
        BITMAP *picture = proven_picture(Bytes(file.begin(), file.begin() + length));
        refused += !picture;
        cuts++;
        if (picture)
            destroy_bitmap(picture);
    }
    std::printf("%d of %d cuts of the built picture refused, the rest loaded\n", refused, cuts);
}

TEST_F(ProofInPixels, WhatItProvesOfRandomDamageToPicturesLoads)
{
    std::vector<Bytes> pictures;
    for (const PictureCase &c : picture_cases())
        if (c.safe && c.file.size() < 100000)
            pictures.push_back(c.file);
    for (const PictureFile &p : safe_pictures())
        pictures.push_back(p.bytes);
    Bytes built = read_bytes(HELP_PICTURE_FILE);
    built.resize(14 + 40 + 1024 + 590 * 8);
    pictures.push_back(bmp(590, 8, 8, 0, 0, Bytes(built.end() - 590 * 8, built.end())));
    std::mt19937 random(20261216);
    int accepted = 0;
    const int trials = 400;
    for (int trial = 0; trial < trials; trial++) {
        Bytes damaged = pictures[trial % pictures.size()];
        const size_t span = std::min<size_t>(damaged.size(), 14 + 40 + 1024 + 64);
        for (int i = 0, flips = 1 + random() % 3; i < flips; i++)
            damaged[random() % span] = random() % 256;
        if (random() % 4 == 0)
            damaged.resize(random() % damaged.size());
        BITMAP *picture = proven_picture(damaged);
        if (!picture)
            continue;
        accepted++;
        destroy_bitmap(picture);
    }
    std::printf("random damage to %zu pictures: %d of %d proven and loaded, %d refused\n",
                pictures.size(), accepted, trials, trials - accepted);
}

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
