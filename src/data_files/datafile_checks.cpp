// datafile_checks.cpp: checks a datafile before the library loads it, walking every object
// the way the library's loaders read it. The loaders trust every size and count that a file
// states and crash, hang or run out of memory on damaged files, so each is held against what
// the file really holds first. Objects are read through the library's own packfile and chunk
// reading, which also unpacks what is packed.
#include "data_files.h"

#include <cstdint>
#include <vector>

namespace {

// Bounds on what a file may state; beyond them the loader would take unbounded time or memory.
// Entries are objects and properties at every depth: the loader grows its property list one
// entry at a time and makes a packfile for every object.
enum { MAX_ENTRIES = 1 << 14, MAX_NESTING = 8, MAX_SPRITE_PIXELS = 1 << 24 };
const long MAX_BYTES = 64L << 20; // of the file, and of all objects together

// A bounds-checked reader over one object's bytes; once a read runs past the end, `ok` stays
// false.
struct Reader {
    const unsigned char *data;
    size_t size;
    size_t pos;
    bool ok;
};

bool has(Reader &r, uint64_t n)
{
    if (!r.ok || n > r.size - r.pos)
        r.ok = false;
    return r.ok;
}

void skip(Reader &r, uint64_t n)
{
    if (has(r, n))
        r.pos += n;
}

// Numbers as pack_mgetw/pack_mgetl (big-endian) and pack_igetw/pack_igetl (little-endian) read
// them.
uint32_t read_be(Reader &r, int bytes)
{
    uint32_t value = 0;
    if (!has(r, bytes))
        return 0;
    for (int i = 0; i < bytes; i++)
        value = value << 8 | r.data[r.pos++];
    return value;
}

uint32_t read_le(Reader &r, int bytes)
{
    uint32_t value = 0;
    if (!has(r, bytes))
        return 0;
    for (int i = 0; i < bytes; i++)
        value |= static_cast<uint32_t>(r.data[r.pos++]) << (8 * i);
    return value;
}

// Bytes that the loader reads for one pixel of a stored bitmap, by its depth (negative: with
// alpha); 0 for the depths that it cannot load.
int stored_pixel_bytes(int bits)
{
    switch (bits) {
    case 8:
        return 1;
    case 15:
    case 16:
        return 2;
    case 24:
    case 32:
        return 3;
    case -32:
        return 4;
    default:
        return 0;
    }
}

// A bitmap as the loader reads it: width, height, then its pixels.
bool skip_bitmap(Reader &r, int bits)
{
    const int bytes = stored_pixel_bytes(bits);
    const uint64_t w = read_be(r, 2);
    const uint64_t h = read_be(r, 2);
    skip(r, w * h * bytes);
    return bytes && r.ok;
}

// The glyph depth byte of a font range: 1 and 255 mean one-colour glyphs, 0 is the older
// mark of 8-bit colour glyphs.
enum { MONO_DEPTH = 1, OLD_MONO_DEPTH = 255, OLD_COLOUR_DEPTH = 0 };

// A glyph as the loader reads it, one-colour (1 bit a pixel, rows padded to bytes) or a bitmap of
// `depth`. The library's glyph drawer stops a row only at a column equal to the width, so a
// glyph of no width but some height would be drawn far past its row.
bool skip_glyph(Reader &r, int depth)
{
    const uint64_t w = read_be(r, 2);
    const uint64_t h = read_be(r, 2);
    const uint64_t bytes =
        depth == MONO_DEPTH ? (w + 7) / 8 * h : w * h * stored_pixel_bytes(depth);
    skip(r, bytes);
    return r.ok && (w > 0 || h == 0);
}

// Glyphs of the fixed-range font formats: 224 characters from the space on.
enum { FIXED_RANGE_GLYPHS = 224 };
const uint32_t LAST_CODE_POINT = 0x10FFFF;

bool font_is_sound(Reader r)
{
    const int16_t height = static_cast<int16_t>(read_be(r, 2));
    if (height > 0) {
        // One-colour glyphs 8 pixels wide, a byte per row.
        skip(r, static_cast<uint64_t>(FIXED_RANGE_GLYPHS) * height);
        return r.ok;
    }
    if (height < 0) {
        // 8-bit glyphs until the object ends; the loader fills up the rest with blank ones.
        for (int i = 0; i < FIXED_RANGE_GLYPHS && r.pos < r.size; i++)
            if (!skip_glyph(r, 8))
                return false;
        return true;
    }
    const uint32_t ranges = read_be(r, 2);
    if (ranges == 0)
        return false;
    // The library keeps one kind of glyph per font, so every range holds glyphs of one depth:
    // drawing a one-colour glyph as a coloured one, or the other way, reads invalid memory.
    int font_depth = 0;
    for (uint32_t i = 0; i < ranges && r.ok; i++) {
        int depth = read_be(r, 1);
        if (depth == OLD_MONO_DEPTH)
            depth = MONO_DEPTH;
        if (depth == OLD_COLOUR_DEPTH)
            depth = 8;
        if ((depth != MONO_DEPTH && !stored_pixel_bytes(depth)) ||
            (font_depth && depth != font_depth))
            return false;
        font_depth = depth;
        const uint32_t begin = read_be(r, 4);
        const uint32_t end = read_be(r, 4);
        if (begin > end || end > LAST_CODE_POINT)
            return false;
        for (uint32_t c = begin; c <= end; c++)
            if (!skip_glyph(r, depth))
                return false;
    }
    return r.ok;
}

// An RLE sprite: the loader copies 8-bit runs as they are and unpacks deeper ones into a block
// of the stated size without a bound, so the rows must end within it. Either way the sprite is
// drawn once when the library converts it to the screen's depth: every row must stay within the
// width.
bool rle_sprite_is_sound(Reader r)
{
    const int bits = static_cast<int16_t>(read_be(r, 2));
    const uint32_t w = read_be(r, 2);
    const uint32_t h = read_be(r, 2);
    const int32_t size = static_cast<int32_t>(read_be(r, 4));
    if (!r.ok || size < 0 || static_cast<uint64_t>(w) * h > MAX_SPRITE_PIXELS)
        return false;
    Reader codes = r;
    uint64_t unpacked = 0;
    if (bits == 8) {
        if (!has(r, size))
            return false;
        codes.size = r.pos + size;
    }
    int word = 0, pixel = 0;
    uint32_t end_of_row = 0;
    switch (bits) {
    case 8:
        word = pixel = 1;
        break;
    case 15:
    case 16:
        word = pixel = 2;
        end_of_row = MASK_COLOR_16;
        break;
    case 24:
    case 32:
    case -32:
        word = 4;
        pixel = bits == -32 ? 4 : 3;
        end_of_row = MASK_COLOR_32;
        break;
    default:
        return false;
    }
    for (uint32_t y = 0; y < h && codes.ok; y++) {
        int64_t x = 0;
        for (;;) {
            const uint32_t code = read_le(codes, word);
            if (!codes.ok)
                return false;
            unpacked += word;
            if (code == end_of_row)
                break;
            const int64_t run = word == 1   ? static_cast<int8_t>(code)
                                : word == 2 ? static_cast<int16_t>(code)
                                            : static_cast<int32_t>(code);
            if (run < 0) {
                x -= run;
            } else {
                x += run;
                skip(codes, static_cast<uint64_t>(run) * pixel);
                unpacked += static_cast<uint64_t>(run) * word;
            }
            if (x > w)
                return false;
        }
    }
    return codes.ok && (bits == 8 || unpacked <= static_cast<uint64_t>(size));
}

bool sample_is_sound(Reader r)
{
    const int16_t bits = static_cast<int16_t>(read_be(r, 2));
    read_be(r, 2); // frequency
    const uint64_t length = read_be(r, 4);
    const uint64_t channels = bits < 0 ? 2 : 1;
    skip(r, length * channels * (bits == 8 || bits == -8 ? 1 : 2));
    return r.ok;
}

enum { MIDI_TRACK_COUNT = 32 };

bool midi_is_sound(Reader r)
{
    read_be(r, 2); // divisions
    for (int i = 0; i < MIDI_TRACK_COUNT; i++) {
        const int32_t length = static_cast<int32_t>(read_be(r, 4));
        if (length > 0)
            skip(r, length);
    }
    return r.ok;
}

// Objects of the types that the library loads with a reader of its own; all others it keeps
// as plain bytes, which are sound once they are all there.
bool body_is_sound(long type, const std::vector<unsigned char> &body)
{
    Reader r = {body.data(), body.size(), 0, true};
    switch (type) {
    case DAT_FONT:
        return font_is_sound(r);
    case DAT_BITMAP:
    case DAT_C_SPRITE:
    case DAT_XC_SPRITE:
        return skip_bitmap(r, static_cast<int16_t>(read_be(r, 2)));
    case DAT_RLE_SPRITE:
        return rle_sprite_is_sound(r);
    case DAT_SAMPLE:
        return sample_is_sound(r);
    case DAT_MIDI:
        return midi_is_sound(r);
    default:
        return true;
    }
}

// What is left of the limits while one file is walked.
struct Budget {
    long bytes;
    long entries;
};

bool take(Budget &budget, long bytes)
{
    budget.bytes -= bytes;
    budget.entries--;
    return bytes >= 0 && budget.bytes >= 0 && budget.entries >= 0;
}

// Reads exactly `bytes` bytes of `f`, as the loader's own reads would find them.
bool read_exactly(PACKFILE *f, long bytes, std::vector<unsigned char> &out)
{
    out.resize(bytes);
    return pack_fread(out.data(), bytes, f) == bytes && !pack_ferror(f);
}

bool datafile_objects_are_sound(PACKFILE *f, int fonts, int depth, Budget &budget);

// One object as the loader reads it: its chunk holds the object's bytes, unpacked by the
// library when the object is packed; a nested datafile is walked object by object.
bool object_is_sound(PACKFILE *f, long type, int depth, Budget &budget)
{
    PACKFILE *chunk = pack_fopen_chunk(f, FALSE);
    if (!chunk)
        return false;
    const long stated = chunk->normal.todo;
    bool sound = false;
    if (type == DAT_FILE) {
        sound = take(budget, 0) && depth < MAX_NESTING &&
                datafile_objects_are_sound(chunk, 0, depth + 1, budget);
    } else if (take(budget, stated)) {
        std::vector<unsigned char> body;
        sound = read_exactly(chunk, stated, body) && body_is_sound(type, body);
    }
    pack_fclose_chunk(chunk);
    return sound;
}

bool datafile_objects_are_sound(PACKFILE *f, int fonts, int depth, Budget &budget)
{
    const long count = pack_mgetl(f);
    if (count < fonts || count > MAX_ENTRIES)
        return false;
    std::vector<unsigned char> property;
    for (long i = 0; i < count; i++) {
        long type = pack_mgetl(f);
        while (type == DAT_PROPERTY) {
            pack_mgetl(f); // the property's own type
            const long size = pack_mgetl(f);
            if (!take(budget, size) || !read_exactly(f, size, property))
                return false;
            type = pack_mgetl(f);
        }
        if ((i < fonts && type != DAT_FONT) || !object_is_sound(f, type, depth, budget))
            return false;
    }
    return !pack_ferror(f);
}

} // namespace

bool datafile_is_sound(const char *name, int fonts)
{
    if (file_size_ex(name) > static_cast<uint64_t>(MAX_BYTES))
        return false;
    PACKFILE *f = pack_fopen(name, F_READ_PACKED);
    if (!f)
        return false;
    Budget budget = {MAX_BYTES, MAX_ENTRIES};
    const bool sound =
        pack_mgetl(f) == DAT_MAGIC && datafile_objects_are_sound(f, fonts, 0, budget);
    pack_fclose(f);
    return sound;
}
