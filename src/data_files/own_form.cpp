// own_form.cpp: the parser of the program's own form of its data files, one function a level,
// and its writers. The parser reads as load_datafile and load_bmp read (datafile.c, bmp.c of
// the library) and takes only what they load whole: every count, size and end is checked
// against the bytes left and against the budget of what the loaders allocate.
#include "own_form.h"

#include "byte_reader.h"
#include "data_files.h"

#include <allegro/internal/aintern.h>

#include <cstdint>

namespace {

// What the allocator adds to each block that the loaders ask for: its header and rounding.
enum { ALLOCATION_OVERHEAD = 32 };

// The mark before a font's ranges in the font format that the library writes today (a positive
// or negative one marks an older format), and each range's mark of its glyphs.
enum { NEW_FONT_FORMAT = 0, MONO_RANGE = 1, COLOUR_RANGE = 8 };

// The BMP's frame as save_bmp writes it for an 8-bit picture, in its order.
enum {
    BMP_MAGIC = 0x4d42,
    FILE_HEADER_BYTES = 14,
    INFO_HEADER_BYTES = 40,
    PALETTE_BYTES = 256 * 4,
    PIXELS_OFFSET = FILE_HEADER_BYTES + INFO_HEADER_BYTES + PALETTE_BYTES,
    PLANES = 1,
    BITS_PER_PIXEL = 8,
    UNCOMPRESSED = 0,
    PIXELS_PER_METRE = 0xb12,
    COLOURS_USED = 256,
};

// Adds a block that the loader allocates to what it has allocated for the file so far, and
// answers whether that is still within the one budget.
bool spend(uint64_t &spent, uint64_t bytes)
{
    spent += bytes + ALLOCATION_OVERHEAD;
    return spent <= FORM_MAX_ALLOCATION_BYTES;
}

// create_bitmap_ex's two blocks: the bitmap with its line pointers (at least two), the pixels.
bool spend_on_bitmap(uint64_t &spent, uint32_t w, uint32_t h)
{
    return spend(spent, sizeof(BITMAP) + sizeof(char *) * (h < 2 ? 2 : h)) &&
           spend(spent, uint64_t{w} * h);
}

uint32_t mono_row_bytes(uint32_t w) { return (w + 7) / 8; }
uint32_t bmp_row_bytes(uint32_t w) { return (w + 3) / 4 * 4; }

// A glyph as read_font_mono or read_bitmap (8 bits, no conversion) reads it: its sides, then
// its rows.
bool skip_glyph(Reader &r, int mark, uint64_t &spent)
{
    const uint32_t w = read_be(r, 2), h = read_be(r, 2);
    if (!r.ok || w < 1 || w > FORM_GLYPH_MAX_SIDE || h < 1 || h > FORM_GLYPH_MAX_SIDE)
        return false;
    const bool mono = mark == MONO_RANGE;
    const uint32_t bytes = mono ? mono_row_bytes(w) * h : w * h;
    if (!(mono ? spend(spent, sizeof(FONT_GLYPH) + bytes) : spend_on_bitmap(spent, w, h)))
        return false;
    skip(r, bytes);
    return r.ok;
}

// A range: its mark, its first and last character (after the last one of the range before),
// the glyph pointers that the loader allocates for it, then its glyphs.
bool skip_range(Reader &r, int mark, int64_t &last, uint32_t &glyphs, uint64_t &spent)
{
    const int range_mark = read_be(r, 1);
    const int64_t begin = read_be(r, 4), end = read_be(r, 4);
    if (!r.ok || range_mark != mark || begin <= last || end < begin || end > FORM_MAX_CHARACTER)
        return false;
    const uint32_t count = end - begin + 1;
    glyphs += count;
    last = end;
    if (glyphs > FORM_FONT_MAX_GLYPHS ||
        !spend(spent, sizeof(FONT_MONO_DATA) + sizeof(void *) * uint64_t{count}))
        return false;
    for (uint32_t i = 0; i < count; i++) {
        if (!skip_glyph(r, mark, spent))
            return false;
    }
    return true;
}

// A font in the current format: its mark, its count of ranges, and the ranges, all with the
// mark of the first, since the library keeps one way of drawing for the whole font.
bool skip_font(Reader &r, uint64_t &spent)
{
    const uint32_t format = read_be(r, 2), ranges = read_be(r, 2);
    if (!r.ok || format != NEW_FONT_FORMAT || ranges < 1 || ranges > FORM_FONT_MAX_RANGES ||
        !spend(spent, sizeof(FONT)) || !has(r, 1))
        return false;
    const int mark = r.data[r.pos];
    if (mark != MONO_RANGE && mark != COLOUR_RANGE)
        return false;
    int64_t last = -1;
    uint32_t glyphs = 0;
    for (uint32_t i = 0; i < ranges; i++) {
        if (!skip_range(r, mark, last, glyphs, spent))
            return false;
    }
    return true;
}

// An object: its type, then its chunk, stored unpacked (the same size twice), which the font
// fills exactly.
bool skip_object(Reader &r, uint64_t &spent)
{
    const uint32_t type = read_be(r, 4), stored = read_be(r, 4), unpacked = read_be(r, 4);
    if (!r.ok || type != DAT_FONT || stored != unpacked || !has(r, stored))
        return false;
    Reader chunk = {r.data + r.pos, stored, 0, true};
    r.pos += stored;
    return skip_font(chunk, spent) && chunk.pos == chunk.size;
}

// The file: the two magics, the count of objects, and the objects, up to the file's end.
bool skip_datafile(Reader &r, uint64_t &spent)
{
    const uint32_t pack_magic = read_be(r, 4), magic = read_be(r, 4), count = read_be(r, 4);
    if (!r.ok || pack_magic != F_NOPACK_MAGIC || magic != DAT_MAGIC ||
        count != FONT_OBJECTS_NEEDED || !spend(spent, sizeof(DATAFILE) * (count + 1)))
        return false;
    for (uint32_t i = 0; i < count; i++) {
        if (!skip_object(r, spent))
            return false;
    }
    return r.pos == r.size;
}

// The BMP's file header: the magic, the file's length, the pixels right after the palette.
bool skip_file_header(Reader &r)
{
    const uint32_t magic = read_le(r, 2), size = read_le(r, 4), reserved = read_le(r, 4),
                   offset = read_le(r, 4);
    return r.ok && magic == BMP_MAGIC && size == r.size && reserved == 0 && offset == PIXELS_OFFSET;
}

// The info header, every field as save_bmp writes it for an 8-bit picture of w x h.
bool skip_info_header(Reader &r, uint32_t &w, uint32_t &h)
{
    const uint32_t header = read_le(r, 4);
    w = read_le(r, 4);
    h = read_le(r, 4);
    const uint32_t planes = read_le(r, 2), bits = read_le(r, 2), compression = read_le(r, 4),
                   image = read_le(r, 4), x_density = read_le(r, 4), y_density = read_le(r, 4),
                   used = read_le(r, 4), important = read_le(r, 4);
    return r.ok && header == INFO_HEADER_BYTES && w >= 1 && w <= PICTURE_MAX_SIDE && h >= 1 &&
           h <= PICTURE_MAX_SIDE && uint64_t{w} * h <= PICTURE_MAX_PIXELS && planes == PLANES &&
           bits == BITS_PER_PIXEL && compression == UNCOMPRESSED && image == bmp_row_bytes(w) * h &&
           x_density == PIXELS_PER_METRE && y_density == PIXELS_PER_METRE && used == COLOURS_USED &&
           important == COLOURS_USED;
}

// The palette: 256 entries of blue, green, red and a zero.
bool skip_palette(Reader &r)
{
    if (!has(r, PALETTE_BYTES))
        return false;
    for (int i = 3; i < PALETTE_BYTES; i += 4) {
        if (r.data[r.pos + i])
            return false;
    }
    r.pos += PALETTE_BYTES;
    return true;
}

// The pixels, which the loader reads four at a time, each row padded with zeros to 4 bytes, up
// to the file's end; and the bitmap that it loads them into.
bool skip_pixels(Reader &r, uint32_t w, uint32_t h, uint64_t &spent)
{
    const uint32_t row = bmp_row_bytes(w);
    if (!spend_on_bitmap(spent, w, h) || r.size - r.pos != uint64_t{row} * h)
        return false;
    for (uint32_t y = 0; y < h; y++, r.pos += row) {
        for (uint32_t x = w; x < row; x++) {
            if (r.data[r.pos + x])
                return false;
        }
    }
    return true;
}

void put_be(std::vector<unsigned char> &out, uint32_t value, int bytes)
{
    for (int i = bytes - 1; i >= 0; i--)
        out.push_back(value >> (8 * i) & 255);
}

void put_le(std::vector<unsigned char> &out, uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; i++)
        out.push_back(value >> (8 * i) & 255);
}

bool glyph_fits(int w, int h)
{
    return w >= 1 && w <= FORM_GLYPH_MAX_SIDE && h >= 1 && h <= FORM_GLYPH_MAX_SIDE;
}

// The ranges of a font, as the library keeps them for one-colour and for colour glyphs: both
// lists have the same shape, their glyphs differ.
template <typename Range>
bool put_ranges(std::vector<unsigned char> &out, const Range *first, int mark,
                bool (*put_glyph)(std::vector<unsigned char> &, const Range &, int))
{
    uint32_t ranges = 0, glyphs = 0;
    for (const Range *range = first; range; range = range->next) {
        if (++ranges > FORM_FONT_MAX_RANGES || range->begin < 0 || range->end <= range->begin ||
            range->end - 1 > FORM_MAX_CHARACTER ||
            (glyphs += range->end - range->begin) > FORM_FONT_MAX_GLYPHS)
            return false;
    }
    put_be(out, NEW_FONT_FORMAT, 2);
    put_be(out, ranges, 2);
    for (const Range *range = first; range; range = range->next) {
        put_be(out, mark, 1);
        put_be(out, range->begin, 4);
        put_be(out, range->end - 1, 4);
        for (int i = 0; i < range->end - range->begin; i++) {
            if (!put_glyph(out, *range, i))
                return false;
        }
    }
    return true;
}

bool put_mono_glyph(std::vector<unsigned char> &out, const FONT_MONO_DATA &range, int i)
{
    const FONT_GLYPH *g = range.glyphs[i];
    if (!g || !glyph_fits(g->w, g->h))
        return false;
    put_be(out, g->w, 2);
    put_be(out, g->h, 2);
    out.insert(out.end(), g->dat, g->dat + mono_row_bytes(g->w) * g->h);
    return true;
}

bool put_colour_glyph(std::vector<unsigned char> &out, const FONT_COLOR_DATA &range, int i)
{
    BITMAP *b = range.bitmaps[i];
    if (!b || bitmap_color_depth(b) != BITS_PER_PIXEL || !glyph_fits(b->w, b->h))
        return false;
    put_be(out, b->w, 2);
    put_be(out, b->h, 2);
    for (int y = 0; y < b->h; y++) {
        for (int x = 0; x < b->w; x++)
            out.push_back(getpixel(b, x, y));
    }
    return true;
}

bool put_font(std::vector<unsigned char> &out, FONT *f)
{
    if (is_mono_font(f))
        return put_ranges(out, static_cast<const FONT_MONO_DATA *>(f->data), MONO_RANGE,
                          put_mono_glyph);
    if (is_color_font(f))
        return put_ranges(out, static_cast<const FONT_COLOR_DATA *>(f->data), COLOUR_RANGE,
                          put_colour_glyph);
    return false;
}

// The writers leave `out` empty where they answer false.
bool written(std::vector<unsigned char> &out, bool in_form)
{
    if (!in_form)
        out.clear();
    return in_form;
}

} // namespace

bool font_form_is_proven(const unsigned char *bytes, size_t size)
{
    Reader r = {bytes, size, 0, true};
    uint64_t spent = 0;
    return skip_datafile(r, spent);
}

bool picture_form_is_proven(const unsigned char *bytes, size_t size)
{
    Reader r = {bytes, size, 0, true};
    uint64_t spent = 0;
    uint32_t w, h;
    return skip_file_header(r) && skip_info_header(r, w, h) && skip_palette(r) &&
           skip_pixels(r, w, h, spent);
}

bool write_font_form(const DATAFILE *data, std::vector<unsigned char> &out)
{
    out.clear();
    put_be(out, F_NOPACK_MAGIC, 4);
    put_be(out, DAT_MAGIC, 4);
    put_be(out, FONT_OBJECTS_NEEDED, 4);
    for (int i = 0; i < FONT_OBJECTS_NEEDED; i++) {
        std::vector<unsigned char> font;
        if (data[i].type != DAT_FONT || !data[i].dat ||
            !put_font(font, static_cast<FONT *>(data[i].dat)))
            return written(out, false);
        put_be(out, DAT_FONT, 4);
        put_be(out, font.size(), 4);
        put_be(out, font.size(), 4);
        out.insert(out.end(), font.begin(), font.end());
    }
    return written(out, font_form_is_proven(out.data(), out.size()));
}

bool write_picture_form(BITMAP *picture, std::vector<unsigned char> &out)
{
    out.clear();
    const int w = picture->w, h = picture->h;
    if (bitmap_color_depth(picture) != BITS_PER_PIXEL || w < 1 || w > PICTURE_MAX_SIDE || h < 1 ||
        h > PICTURE_MAX_SIDE || int64_t{w} * h > PICTURE_MAX_PIXELS)
        return false;
    const uint32_t row = bmp_row_bytes(w);
    put_le(out, BMP_MAGIC, 2);
    put_le(out, PIXELS_OFFSET + row * h, 4);
    put_le(out, 0, 4);
    put_le(out, PIXELS_OFFSET, 4);
    for (uint32_t value : {uint32_t{INFO_HEADER_BYTES}, uint32_t(w), uint32_t(h)})
        put_le(out, value, 4);
    put_le(out, PLANES, 2);
    put_le(out, BITS_PER_PIXEL, 2);
    for (uint32_t value :
         {uint32_t{UNCOMPRESSED}, row * h, uint32_t{PIXELS_PER_METRE}, uint32_t{PIXELS_PER_METRE},
          uint32_t{COLOURS_USED}, uint32_t{COLOURS_USED}})
        put_le(out, value, 4);
    for (const RGB &c : default_palette)
        out.insert(out.end(), {static_cast<unsigned char>(_rgb_scale_6[c.b]),
                               static_cast<unsigned char>(_rgb_scale_6[c.g]),
                               static_cast<unsigned char>(_rgb_scale_6[c.r]), 0});
    for (int y = h - 1; y >= 0; y--) {
        for (int x = 0; x < w; x++)
            out.push_back(getpixel(picture, x, y));
        out.insert(out.end(), row - w, 0);
    }
    return written(out, picture_form_is_proven(out.data(), out.size()));
}
