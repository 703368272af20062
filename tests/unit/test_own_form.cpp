// test_own_form.cpp: the parser of the program's own form takes a file only where the library's
// loaders load all of it, within the form's limits, and refuses every cut and every damage
// that would not load so; the writers put every safe variant into the form with the same
// glyphs and pixels.
#include "own_form.h"
#include "crafted_files.h"
#include "data_files.h"
#include "file_bytes.h"
#include "safe_files.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

const std::string SCRATCH_DIR = "/tmp/tarvolin-form-" + std::to_string(getpid());
const std::string SCRATCH_DAT = SCRATCH_DIR + "/form.dat";

enum { MONO = 1, COLOUR = 8 };

// The bytes of a pixel of a colour glyph as the library's loader reads them, by the range's
// mark of their depth.
size_t colour_bytes(int mark) { return mark == 15 || mark == 16 ? 2 : mark >= 24 ? 3 : 1; }

// A range of `count` glyphs of w x h from `begin` on, with the mark `mark`, their bytes 0x5a.
Bytes glyph_range(int mark, uint32_t begin, uint32_t count, uint32_t w, uint32_t h)
{
    Bytes out = cat({be(mark, 1), be(begin, 4), be(begin + count - 1, 4)});
    const size_t bytes = mark == MONO ? (w + 7) / 8 * h : size_t{w} * h * colour_bytes(mark);
    for (uint32_t i = 0; i < count; i++) {
        const Bytes sides = cat({be(w, 2), be(h, 2)});
        out.insert(out.end(), sides.begin(), sides.end());
        out.insert(out.end(), bytes, 0x5a);
    }
    return out;
}

// A font of the current format: its mark, its count of ranges, the ranges.
Bytes font_of(const std::vector<Bytes> &ranges)
{
    Bytes out = cat({be(0, 2), be(ranges.size(), 2)});
    for (const Bytes &r : ranges)
        out.insert(out.end(), r.begin(), r.end());
    return out;
}

Bytes small_mono_font() { return font_of({glyph_range(MONO, ' ', 95, 6, 9)}); }

// The form's datafile of `first` and a small one-colour font.
Bytes fonts(const Bytes &first, const Bytes &second = small_mono_font())
{
    return datafile({{DAT_FONT, first, 0}, {DAT_FONT, second, 0}});
}

// Where a BMP states its pixels' offset and its sides, and a number that it states there.
enum { OFFSET_AT = 10, WIDTH_AT = 18, HEIGHT_AT = 22 };
uint32_t number_at(const Bytes &b, size_t at)
{
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | uint32_t{b[at + 3]} << 24;
}

// An 8-bit BMP of w x h as the form's writer writes it, its rows' padding zero.
Bytes picture_of(uint32_t w, uint32_t h)
{
    const uint32_t row = (w + 3) / 4 * 4, offset = 14 + 40 + 1024;
    Bytes out = cat({le(0x4d42, 2), le(offset + row * h, 4), le(0, 4), le(offset, 4), le(40, 4),
                     le(w, 4), le(h, 4), le(1, 2), le(8, 2), le(0, 4), le(row * h, 4), le(0xb12, 4),
                     le(0xb12, 4), le(256, 4), le(256, 4)});
    out.resize(offset, 0);
    for (uint32_t y = 0; y < h; y++) {
        for (uint32_t x = 0; x < row; x++)
            out.push_back(x < w ? (x * 7 + y * 3) % 256 : 0);
    }
    return out;
}

// The bytes in memory as a packfile, so that load_bmp_pf reads them as load_bitmap reads a
// file, without a file.
struct Memory {
    const Bytes *bytes;
    size_t pos;
};

int memory_close(void *) { return 0; }
int memory_getc(void *m)
{
    Memory &mem = *static_cast<Memory *>(m);
    return mem.pos < mem.bytes->size() ? (*mem.bytes)[mem.pos++] : EOF;
}
int memory_ungetc(int c, void *m)
{
    static_cast<Memory *>(m)->pos--;
    return c;
}
long memory_read(void *p, long n, void *m)
{
    Memory &mem = *static_cast<Memory *>(m);
    const long got = std::min<long>(n, mem.bytes->size() - mem.pos);
    std::memcpy(p, mem.bytes->data() + mem.pos, got);
    mem.pos += got;
    return got;
}
int memory_putc(int, void *) { return EOF; }
long memory_write(const void *, long, void *) { return 0; }
int memory_seek(void *m, int offset)
{
    Memory &mem = *static_cast<Memory *>(m);
    mem.pos = std::min<size_t>(mem.pos + offset, mem.bytes->size());
    return 0;
}
int memory_eof(void *m)
{
    const Memory &mem = *static_cast<Memory *>(m);
    return mem.pos >= mem.bytes->size();
}
int memory_error(void *) { return 0; }
const PACKFILE_VTABLE MEMORY_FILE = {memory_close, memory_getc, memory_ungetc,
                                     memory_read,  memory_putc, memory_write,
                                     memory_seek,  memory_eof,  memory_error};

BITMAP *load_picture(const Bytes &bytes)
{
    Memory mem = {&bytes, 0};
    PACKFILE *f = pack_fopen_vtable(&MEMORY_FILE, &mem);
    BITMAP *picture = load_bmp_pf(f, nullptr);
    pack_fclose(f);
    return picture;
}

DATAFILE *load_fonts(const Bytes &bytes)
{
    write_bytes(SCRATCH_DAT, bytes);
    return load_datafile(SCRATCH_DAT.c_str());
}

// `c` drawn with `f` in colour 15 on 0, and in the font's own colours.
BITMAP *drawn(FONT *f, int c, int colour)
{
    char text[8] = {};
    usetc(text, c);
    BITMAP *b = create_bitmap_ex(8, text_length(f, text) + 1, text_height(f) + 1);
    clear_to_color(b, 0);
    textout_ex(b, f, text, 0, 0, colour, -1);
    return b;
}

bool same_pixels(BITMAP *a, BITMAP *b)
{
    if (a->w != b->w || a->h != b->h)
        return false;
    for (int y = 0; y < a->h; y++)
        for (int x = 0; x < a->w; x++)
            if (getpixel(a, x, y) != getpixel(b, x, y))
                return false;
    return true;
}

// Whether `data` holds exactly two fonts, the ranges of each `ranges` long where given, and
// draws every glyph of both; with `reference`, the same glyphs as its objects 0 and 1.
::testing::AssertionResult two_fonts_drawn(DATAFILE *data, DATAFILE *reference = nullptr,
                                           const int *ranges = nullptr)
{
    if (!data)
        return ::testing::AssertionFailure() << "does not load";
    for (int i = 0; i < FONT_OBJECTS_NEEDED; i++) {
        if (data[i].type != DAT_FONT)
            return ::testing::AssertionFailure() << "object " << i << " is no font";
    }
    if (data[FONT_OBJECTS_NEEDED].type != DAT_END)
        return ::testing::AssertionFailure() << "more than two objects";
    for (int i = 0; i < FONT_OBJECTS_NEEDED; i++) {
        FONT *f = static_cast<FONT *>(data[i].dat);
        FONT *ref = reference ? static_cast<FONT *>(reference[i].dat) : nullptr;
        if (ranges && get_font_ranges(f) != ranges[i])
            return ::testing::AssertionFailure()
                   << "object " << i << ": " << get_font_ranges(f) << " ranges, not " << ranges[i];
        if (ref && (get_font_ranges(f) != get_font_ranges(ref) ||
                    text_height(f) != text_height(ref) || is_mono_font(f) != is_mono_font(ref)))
            return ::testing::AssertionFailure() << "object " << i << " is another font";
        // Without a reference every glyph goes onto one canvas, which nothing reads, in the way
        // of drawing that its font has.
        BITMAP *canvas = ref ? nullptr : create_bitmap_ex(8, FORM_GLYPH_MAX_SIDE, text_height(f));
        ::testing::AssertionResult result = ::testing::AssertionSuccess();
        for (int r = 0; r < get_font_ranges(f) && result; r++) {
            const int begin = get_font_range_begin(f, r), end = get_font_range_end(f, r);
            if (ref && (begin != get_font_range_begin(ref, r) || end != get_font_range_end(ref, r)))
                result = ::testing::AssertionFailure()
                         << "object " << i << ", range " << r << " holds other characters";
            for (int c = begin; c <= end && result; c++) {
                if (canvas) {
                    char text[8] = {};
                    usetc(text, c);
                    textout_ex(canvas, f, text, 0, 0, is_mono_font(f) ? 15 : -1, -1);
                    continue;
                }
                for (int colour : {15, -1}) {
                    BITMAP *got = drawn(f, c, colour), *want = drawn(ref, c, colour);
                    if (!same_pixels(got, want))
                        result = ::testing::AssertionFailure()
                                 << "object " << i << " draws " << c << " otherwise";
                    destroy_bitmap(got);
                    destroy_bitmap(want);
                }
            }
        }
        if (canvas)
            destroy_bitmap(canvas);
        if (!result)
            return result;
    }
    return ::testing::AssertionSuccess();
}

class OwnForm : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { mkdir(SCRATCH_DIR.c_str(), 0700); }
    static void TearDownTestSuite()
    {
        const std::string command = "rm -rf '" + SCRATCH_DIR + "'";
        EXPECT_EQ(std::system(command.c_str()), 0);
    }
};

// Columns: what the font file is, the ranges of objects 0 and 1 that the library loads where
// the parser takes it (none where it refuses it), its bytes.
struct FontCase {
    const char *what;
    int ranges[FONT_OBJECTS_NEEDED];
    Bytes file;
};

// Columns: what the picture is, whether the parser takes it, its bytes.
struct PictureCase {
    const char *what;
    bool proven;
    Bytes file;
};

// `bytes` with `with` written over them from `at` on.
Bytes patched(Bytes bytes, size_t at, const Bytes &with)
{
    std::copy(with.begin(), with.end(), bytes.begin() + at);
    return bytes;
}

// Ranges of one glyph each, a character apart.
Bytes ranges_font(int count)
{
    std::vector<Bytes> ranges;
    for (int i = 0; i < count; i++)
        ranges.push_back(glyph_range(MONO, 2 * i, 1, 3, 4));
    return font_of(ranges);
}

const uint32_t SIDE = FORM_GLYPH_MAX_SIDE, CHAR_MAX_ = FORM_MAX_CHARACTER;
const uint32_t PICTURE_SIDE = PICTURE_MAX_SIDE;

std::vector<FontCase> font_cases()
{
    return {
        // The limits, each at its value and one beyond.
        {"one-colour glyph as wide as taken",
         {1, 1},
         fonts(font_of({glyph_range(MONO, 'A', 1, SIDE, 1)}))},
        {"one-colour glyph wider", {}, fonts(font_of({glyph_range(MONO, 'A', 1, SIDE + 1, 1)}))},
        {"colour glyph as high as taken",
         {1, 1},
         fonts(font_of({glyph_range(COLOUR, 'A', 1, 2, SIDE)}))},
        {"colour glyph higher", {}, fonts(font_of({glyph_range(COLOUR, 'A', 1, 2, SIDE + 1)}))},
        {"colour glyph as wide as taken, in object 1",
         {1, 1},
         fonts(small_mono_font(), font_of({glyph_range(COLOUR, 'A', 1, SIDE, 3)}))},
        {"colour glyph wider, in object 1",
         {},
         fonts(small_mono_font(), font_of({glyph_range(COLOUR, 'A', 1, SIDE + 1, 3)}))},
        {"as many ranges as taken",
         {FORM_FONT_MAX_RANGES, 1},
         fonts(ranges_font(FORM_FONT_MAX_RANGES))},
        {"a range more", {}, fonts(ranges_font(FORM_FONT_MAX_RANGES + 1))},
        {"as many glyphs as taken",
         {1, 1},
         fonts(font_of({glyph_range(MONO, 0, FORM_FONT_MAX_GLYPHS, 1, 1)}))},
        {"a glyph more",
         {},
         fonts(font_of({glyph_range(MONO, 0, FORM_FONT_MAX_GLYPHS + 1, 1, 1)}))},
        {"as many glyphs as taken, in two ranges",
         {2, 1},
         fonts(font_of({glyph_range(MONO, 0, FORM_FONT_MAX_GLYPHS - 1, 1, 1),
                        glyph_range(MONO, CHAR_MAX_, 1, 1, 1)}))},
        {"a glyph more, in two ranges",
         {},
         fonts(font_of({glyph_range(MONO, 0, FORM_FONT_MAX_GLYPHS, 1, 1),
                        glyph_range(MONO, CHAR_MAX_, 1, 1, 1)}))},
        {"the last character taken",
         {1, 1},
         fonts(font_of({glyph_range(MONO, CHAR_MAX_, 1, 4, 4)}))},
        {"a character beyond", {}, fonts(font_of({glyph_range(MONO, CHAR_MAX_ + 1, 1, 4, 4)}))},
        // What the library loads otherwise than the bytes say, or not at all, and what the form
        // leaves out.
        {"glyph of no width", {}, fonts(font_of({glyph_range(MONO, 'A', 1, 0, 5)}))},
        {"colour glyph of no height", {}, fonts(font_of({glyph_range(COLOUR, 'A', 1, 5, 0)}))},
        {"font of no range", {}, fonts(font_of({}))},
        {"one-colour and colour ranges in one font",
         {},
         fonts(font_of({glyph_range(MONO, 'A', 2, 4, 4), glyph_range(COLOUR, 'a', 2, 4, 4)}))},
        {"one-colour font and colour font",
         {1, 1},
         fonts(font_of({glyph_range(MONO, 'A', 2, 4, 4)}),
               font_of({glyph_range(COLOUR, 'a', 2, 4, 4)}))},
        {"the older one-colour mark", {}, fonts(font_of({glyph_range(255, 'A', 2, 4, 4)}))},
        {"the older colour mark", {}, fonts(font_of({glyph_range(0, 'A', 2, 4, 4)}))},
        {"16-bit colour glyphs", {}, fonts(font_of({glyph_range(16, 'A', 1, 4, 4)}))},
        {"ranges in falling order",
         {},
         fonts(font_of({glyph_range(MONO, 'a', 2, 4, 4), glyph_range(MONO, 'A', 2, 4, 4)}))},
        {"ranges that overlap",
         {},
         fonts(font_of({glyph_range(MONO, 'A', 2, 4, 4), glyph_range(MONO, 'B', 2, 4, 4)}))},
        {"ranges that meet",
         {2, 1},
         fonts(font_of({glyph_range(MONO, 'A', 2, 4, 4), glyph_range(MONO, 'C', 2, 4, 4)}))},
        {"a third object",
         {},
         datafile({{DAT_FONT, small_mono_font(), 0},
                   {DAT_FONT, small_mono_font(), 0},
                   {DAT_FONT, small_mono_font(), 0}})},
        {"one object", {}, datafile({{DAT_FONT, small_mono_font(), 0}})},
        {"a name before object 0",
         {},
         datafile({{DAT_FONT, small_mono_font(), 0, property(DAT_NAME, {'A'})},
                   {DAT_FONT, small_mono_font(), 0}})},
        {"object 1 no font",
         {},
         datafile({{DAT_FONT, small_mono_font(), 0},
                   {DAT_ID('D', 'A', 'T', 'A'), small_mono_font(), 0}})},
        {"a chunk stated longer than its font",
         {},
         datafile(
             {{DAT_FONT, cat({small_mono_font(), {0}}), 0}, {DAT_FONT, small_mono_font(), 0}})},
        {"a byte after the objects", {}, cat({fonts(small_mono_font()), {0}})},
    };
}

std::vector<PictureCase> picture_cases()
{
    return {
        {"picture as wide as taken", true, picture_of(PICTURE_SIDE, 1)},
        {"picture wider", false, picture_of(PICTURE_SIDE + 1, 1)},
        {"picture as high as taken", true, picture_of(1, PICTURE_SIDE)},
        {"picture higher", false, picture_of(1, PICTURE_SIDE + 1)},
        {"picture of as many pixels as taken", true,
         picture_of(PICTURE_SIDE, PICTURE_MAX_PIXELS / PICTURE_SIDE)},
        // No picture with both sides within the bound has just a pixel more: 2^20 + 1 is
        // 17 x 61,681.
        {"picture of a row more", false,
         picture_of(PICTURE_SIDE, PICTURE_MAX_PIXELS / PICTURE_SIDE + 1)},
        {"picture with a byte after its pixels", false, cat({picture_of(5, 3), {0}})},
        {"picture with ink in a row's padding", false,
         patched(picture_of(5, 3), 14 + 40 + 1024 + 6, {1})},
        {"picture stored from the top down", false,
         patched(picture_of(5, 3), HEIGHT_AT, le(-3, 4))},
    };
}

TEST_F(OwnForm, TakesEveryLimitAndRefusesOneBeyond)
{
    for (const FontCase &c : font_cases()) {
        SCOPED_TRACE(c.what);
        const bool proven = c.ranges[0] > 0;
        EXPECT_EQ(font_form_is_proven(c.file.data(), c.file.size()), proven);
        if (proven) {
            DATAFILE *data = load_fonts(c.file);
            EXPECT_TRUE(two_fonts_drawn(data, nullptr, c.ranges));
            if (data)
                unload_datafile(data);
        }
    }
    for (const PictureCase &c : picture_cases()) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(picture_form_is_proven(c.file.data(), c.file.size()), c.proven);
        if (c.proven) {
            BITMAP *picture = load_picture(c.file);
            ASSERT_NE(picture, nullptr);
            EXPECT_EQ(picture->w, static_cast<int>(number_at(c.file, WIDTH_AT)));
            EXPECT_EQ(picture->h, static_cast<int>(number_at(c.file, HEIGHT_AT)));
            destroy_bitmap(picture);
        }
    }
}

// A font file at the budget's edge: object 0 `big` colour glyphs of the largest sides; object 1 a
// colour glyph of that width and `rows` rows, then two of one row, `first` and `second` wide: all
// that a file of the form makes the loader allocate, in steps down to a byte. Object 1 ends the
// file, so that each new one rewrites the file's end alone.
struct BudgetFile {
    Bytes bytes;
    size_t object_1;
};

BudgetFile budget_file(uint32_t big)
{
    const Bytes font = font_of({glyph_range(COLOUR, 0, big, SIDE, SIDE)});
    BudgetFile f = {cat({be(F_NOPACK_MAGIC, 4), be(DAT_MAGIC, 4), be(FONT_OBJECTS_NEEDED, 4),
                         be(DAT_FONT, 4), be(font.size(), 4), be(font.size(), 4), font}),
                    0};
    f.object_1 = f.bytes.size();
    return f;
}

bool proven_with(BudgetFile &f, uint32_t rows, uint32_t first, uint32_t second)
{
    const Bytes font =
        font_of({glyph_range(COLOUR, 'A', 1, SIDE, rows), glyph_range(COLOUR, 'B', 1, first, 1),
                 glyph_range(COLOUR, 'C', 1, second, 1)});
    f.bytes.resize(f.object_1);
    const Bytes object = cat({be(DAT_FONT, 4), be(font.size(), 4), be(font.size(), 4), font});
    f.bytes.insert(f.bytes.end(), object.begin(), object.end());
    return font_form_is_proven(f.bytes.data(), f.bytes.size());
}

// The largest value from 1 to the side that `proven` takes, where it takes 1.
uint32_t largest_taken(const std::function<bool(uint32_t)> &proven)
{
    uint32_t low = 1, high = SIDE;
    while (low < high) {
        const uint32_t mid = (low + high + 1) / 2;
        if (proven(mid))
            low = mid;
        else
            high = mid - 1;
    }
    return low;
}

TEST_F(OwnForm, TakesAFontFileUpToTheBudgetToTheByte)
{
    // As many glyphs of the largest sides as fit, with the small ones after them.
    uint32_t big = FORM_MAX_ALLOCATION_BYTES / (SIDE * SIDE);
    BudgetFile f = budget_file(big);
    while (big > 1 && !proven_with(f, 1, 1, 1))
        f = budget_file(--big);
    ASSERT_TRUE(proven_with(f, 1, 1, 1));
    ASSERT_FALSE(proven_with(f, SIDE, 1, 1));
    const uint32_t rows = largest_taken([&](uint32_t v) { return proven_with(f, v, 1, 1); });
    const uint32_t first = largest_taken([&](uint32_t v) { return proven_with(f, rows, v, 1); });
    const uint32_t second =
        largest_taken([&](uint32_t v) { return proven_with(f, rows, first, v); });
    // A row of the glyph before more than makes up for the widths of the two after it.
    ASSERT_LT(second, SIDE);
    EXPECT_FALSE(proven_with(f, rows, first, second + 1));
    EXPECT_FALSE(proven_with(f, rows + 1, 1, 1));
    ASSERT_TRUE(proven_with(f, rows, first, second));
    // The budget counts what the loader allocates: the pixels and a little for each block.
    EXPECT_LE(f.bytes.size(), FORM_MAX_ALLOCATION_BYTES);
    EXPECT_GT(f.bytes.size(), FORM_MAX_ALLOCATION_BYTES - (FORM_MAX_ALLOCATION_BYTES >> 6));
    DATAFILE *data = load_fonts(f.bytes);
    const int ranges[] = {1, 3};
    EXPECT_TRUE(two_fonts_drawn(data, nullptr, ranges));
    if (data)
        unload_datafile(data);
}

TEST_F(OwnForm, BuiltFilesAreInTheFormAndEveryShorterCutIsRefused)
{
    const Bytes font_file = read_bytes(FONT_FILE), picture = read_bytes(HELP_PICTURE_FILE);
    ASSERT_TRUE(font_form_is_proven(font_file.data(), font_file.size()));
    ASSERT_TRUE(picture_form_is_proven(picture.data(), picture.size()));
    for (size_t length = 0; length < font_file.size(); length++)
        ASSERT_FALSE(font_form_is_proven(font_file.data(), length)) << "cut at " << length;
    for (size_t length = 0; length < picture.size(); length++)
        ASSERT_FALSE(picture_form_is_proven(picture.data(), length)) << "cut at " << length;
}

// Each byte of `file` changed in two ways, each change parsed by `proven`; `loads` checks the
// library's load of each one taken. Answers how many were taken.
size_t sweep_changes(const Bytes &file, bool (*proven)(const unsigned char *, size_t),
                     const std::function<void(const Bytes &, size_t)> &loads)
{
    size_t taken = 0;
    Bytes changed = file;
    for (size_t at = 0; at < file.size(); at++) {
        for (unsigned char value : {static_cast<unsigned char>(file[at] ^ 0xff),
                                    static_cast<unsigned char>(file[at] + 1)}) {
            changed[at] = value;
            if (proven(changed.data(), changed.size())) {
                taken++;
                loads(changed, at);
            }
        }
        changed[at] = file[at];
    }
    return taken;
}

double seconds_since(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

TEST_F(OwnForm, EveryChangeOfAByteOfTheBuiltFontFileIsRefusedOrLoadsAsItSays)
{
    const Bytes file = read_bytes(FONT_FILE);
    const auto start = std::chrono::steady_clock::now();
    const size_t taken = sweep_changes(file, font_form_is_proven, [](const Bytes &b, size_t at) {
        DATAFILE *data = load_fonts(b);
        EXPECT_TRUE(two_fonts_drawn(data)) << "byte " << at;
        if (data)
            unload_datafile(data);
    });
    std::printf("%zu of %zu changes of the font file taken, loaded and drawn in %.1f s\n", taken,
                2 * file.size(), seconds_since(start));
}

// Each change of a pixel's byte is parsed alone; the loader reads the pixels as they come,
// whatever they hold, so the changes taken there are loaded together, one picture for each way
// of changing, every pixel checked. Every other change taken is loaded alone.
TEST_F(OwnForm, EveryChangeOfAByteOfTheBuiltPictureIsRefusedOrLoadsAsItSays)
{
    const Bytes file = read_bytes(HELP_PICTURE_FILE);
    const size_t pixels = number_at(file, OFFSET_AT);
    // The picture of the sides that the bytes state, row by row from the bottom up.
    const auto loads_as_said = [&](const Bytes &b) {
        const int w = number_at(b, WIDTH_AT), h = number_at(b, HEIGHT_AT), row = (w + 3) / 4 * 4;
        BITMAP *picture = load_picture(b);
        if (!picture)
            return ::testing::AssertionFailure() << "does not load";
        ::testing::AssertionResult result = ::testing::AssertionSuccess();
        if (picture->w != w || picture->h != h)
            result = ::testing::AssertionFailure() << picture->w << " x " << picture->h;
        for (int y = 0; y < h && result; y++)
            for (int x = 0; x < w && result; x++)
                if (getpixel(picture, x, y) != b[pixels + (h - 1 - y) * row + x])
                    result = ::testing::AssertionFailure() << "pixel " << x << ", " << y;
        destroy_bitmap(picture);
        return result;
    };
    const auto start = std::chrono::steady_clock::now();
    Bytes flipped = file, stepped = file;
    const size_t taken =
        sweep_changes(file, picture_form_is_proven, [&](const Bytes &b, size_t at) {
            if (at < pixels)
                EXPECT_TRUE(loads_as_said(b)) << "byte " << at;
            else
                (b[at] == (file[at] ^ 0xff) ? flipped : stepped)[at] = b[at];
        });
    EXPECT_TRUE(picture_form_is_proven(flipped.data(), flipped.size()));
    EXPECT_TRUE(loads_as_said(flipped));
    EXPECT_TRUE(picture_form_is_proven(stepped.data(), stepped.size()));
    EXPECT_TRUE(loads_as_said(stepped));
    std::printf("%zu of %zu changes of the picture taken and loaded in %.1f s\n", taken,
                2 * file.size(), seconds_since(start));
}

TEST_F(OwnForm, WritesTheBuiltFilesAsTheyAre)
{
    DATAFILE *data = load_datafile(FONT_FILE);
    ASSERT_NE(data, nullptr);
    Bytes form;
    EXPECT_TRUE(write_font_form(data, form));
    EXPECT_TRUE(form == read_bytes(FONT_FILE));
    unload_datafile(data);
    BITMAP *picture = load_bitmap(HELP_PICTURE_FILE, nullptr);
    ASSERT_NE(picture, nullptr);
    EXPECT_TRUE(write_picture_form(picture, form));
    EXPECT_TRUE(form == read_bytes(HELP_PICTURE_FILE));
    destroy_bitmap(picture);
}

TEST_F(OwnForm, WritesEverySafeFontFileWithTheSameGlyphs)
{
#ifdef __EMSCRIPTEN__
    GTEST_SKIP() << "the safe font files are made with Allegro's dat tool, which node cannot run";
#endif
    for (const FontFile &f : write_safe_font_files(".", SCRATCH_DIR)) {
        SCOPED_TRACE(f.what);
        DATAFILE *original = load_datafile(f.path.c_str());
        ASSERT_NE(original, nullptr);
        Bytes form;
        EXPECT_TRUE(write_font_form(original, form));
        EXPECT_TRUE(font_form_is_proven(form.data(), form.size()));
        DATAFILE *loaded = load_fonts(form);
        EXPECT_TRUE(two_fonts_drawn(loaded, original));
        if (loaded)
            unload_datafile(loaded);
        unload_datafile(original);
    }
}

// Colour glyphs of every depth that the loader takes, which it makes 8-bit ones in the program's
// 8-bit mode, as the program draws them.
TEST_F(OwnForm, WritesDeeperColourFontsAsTheLibraryMadeThemEightBit)
{
    for (int mark : {15, 16, 24, 32}) {
        SCOPED_TRACE(mark);
        enum { GLYPHS = 3, W = 5, H = 7 };
        Bytes range = glyph_range(mark, 'A', GLYPHS, W, H);
        // Pixels of many colours, after each glyph's sides.
        const size_t glyph_bytes = 4 + W * H * colour_bytes(mark);
        for (size_t g = 0; g < GLYPHS; g++)
            for (size_t i = 4; i < glyph_bytes; i++)
                range[9 + g * glyph_bytes + i] = (g * 101 + i * 37) % 256;
        DATAFILE *original = load_fonts(fonts(font_of({range})));
        ASSERT_NE(original, nullptr);
        Bytes form;
        EXPECT_TRUE(write_font_form(original, form));
        DATAFILE *loaded = load_fonts(form);
        EXPECT_TRUE(two_fonts_drawn(loaded, original));
        if (loaded)
            unload_datafile(loaded);
        unload_datafile(original);
    }
}

TEST_F(OwnForm, WritesEverySafePictureWithTheSamePixels)
{
    for (const PictureFile &p : safe_pictures()) {
        SCOPED_TRACE(p.what);
        BITMAP *original = load_picture(p.bytes);
        ASSERT_NE(original, nullptr);
        Bytes form;
        EXPECT_TRUE(write_picture_form(original, form));
        EXPECT_TRUE(picture_form_is_proven(form.data(), form.size()));
        BITMAP *loaded = load_picture(form);
        ASSERT_NE(loaded, nullptr);
        EXPECT_TRUE(same_pixels(loaded, original));
        destroy_bitmap(loaded);
        destroy_bitmap(original);
    }
}

TEST_F(OwnForm, WritesNothingOfWhatItCannotHold)
{
    for (const char *name : {"fixtures/one_font.dat", "fixtures/bitmap_first.dat"}) {
        DATAFILE *data = load_datafile(name);
        ASSERT_NE(data, nullptr) << name;
        Bytes form;
        EXPECT_FALSE(write_font_form(data, form)) << name;
        unload_datafile(data);
    }
    // What the library loads but the form does not hold: glyphs of no width; colour glyphs of
    // more than 8 bits, which the loader keeps so where no colour conversion is asked for.
    const Bytes no_width = fonts(font_of({glyph_range(MONO, 'A', 2, 0, 4)}));
    const Bytes deep = fonts(font_of({glyph_range(16, 'A', 2, 3, 4)}));
    for (const Bytes *file : {&no_width, &deep}) {
        set_color_conversion(file == &deep ? COLORCONV_NONE : COLORCONV_TOTAL);
        DATAFILE *data = load_fonts(*file);
        set_color_conversion(COLORCONV_TOTAL);
        ASSERT_NE(data, nullptr);
        Bytes form;
        EXPECT_FALSE(write_font_form(data, form));
        unload_datafile(data);
    }
    for (int bits : {15, 16, 24, 32}) {
        BITMAP *deep = create_bitmap_ex(bits, 4, 4);
        Bytes form;
        EXPECT_FALSE(write_picture_form(deep, form)) << bits << " bits";
        destroy_bitmap(deep);
    }
    BITMAP *wide = create_bitmap_ex(8, PICTURE_MAX_SIDE + 1, 1);
    Bytes form;
    EXPECT_FALSE(write_picture_form(wide, form));
    destroy_bitmap(wide);
}

TEST_F(OwnForm, RefusesEveryCraftedFontFile)
{
    for (const CraftedFile &f : crafted_font_files())
        EXPECT_FALSE(font_form_is_proven(f.bytes.data(), f.bytes.size())) << f.what;
}

} // namespace

int main(int argc, char **argv)
{
    testing::InitGoogleTest(&argc, argv);
    install_allegro(SYSTEM_NONE, &errno, atexit);
    set_color_depth(8);
    set_palette(default_palette);
    return RUN_ALL_TESTS();
}
