// datafile_checks.cpp: checks a datafile before the library loads it, walking every object
// the way load_datafile and the readers that it calls read it; each walk names the reader that
// it walks beside. The loaders trust every size and count that a file
// states and crash, hang or run out of memory on damaged files, so each is held against what
// the file really holds and against the library's own limits, and what loading will allocate
// is summed up against one budget. Objects are read through the library's own packfile and
// chunk reading, which also unpacks what is packed; the walk watches what the library reads of
// a packed stream or a chunk's header, where the library trusts what it reads.
#include "data_files.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <vector>

namespace {

const uint64_t LOAD_BUDGET = FONT_FILES_HELD_BYTES / FONT_FILES_HELD;
static_assert(DATAFILE_MAX_OBJECT_SIDE == SHRT_MAX, "a one-colour glyph's sides are shorts");

// What is left of the limits while one file is walked.
struct Budget {
    uint64_t bytes;
    long entries;
};

bool spend(Budget &budget, uint64_t bytes)
{
    if (bytes > budget.bytes)
        return false;
    budget.bytes -= bytes;
    return true;
}

bool take_entry(Budget &budget) { return --budget.entries >= 0; }

// What the allocator takes for a block beyond the bytes asked for: its header and its rounding
// to 16 bytes, with room to spare.
const uint64_t BLOCK_OVERHEAD = 32;

uint64_t block(uint64_t bytes) { return bytes + BLOCK_OVERHEAD; }

// Reads and drops `bytes` bytes of `f` as the loader's pack_fread reads them, in pieces; false
// when fewer are there.
bool skip_stream(PACKFILE *f, uint64_t bytes)
{
    unsigned char part[4096];
    while (bytes > 0) {
        const long n = static_cast<long>(std::min<uint64_t>(bytes, sizeof part));
        if (pack_fread(part, n, f) != n)
            return false;
        bytes -= n;
    }
    return !pack_ferror(f);
}

// An object's bytes, read from its chunk as the walk goes, never held whole: `left` is what is
// left of the size that the object states. Once a read runs past it or past the chunk's end,
// `ok` stays false and every later read gives 0, so a walk may read on and look at `ok` once.
// The walks named skip_* advance the reader past what they checked.
struct ObjectReader {
    PACKFILE *chunk;
    uint64_t left;
    bool ok;
};

// Whether `n` more bytes lie within the object's stated size.
bool has(ObjectReader &r, uint64_t n)
{
    if (!r.ok || n > r.left)
        r.ok = false;
    return r.ok;
}

void skip(ObjectReader &r, uint64_t n)
{
    if (has(r, n)) {
        r.ok = skip_stream(r.chunk, n);
        r.left -= n;
    }
}

// Numbers as pack_mgetw/pack_mgetl (big-endian) and pack_igetw/pack_igetl (little-endian) read
// them.
uint32_t read_number(ObjectReader &r, int bytes, bool big_endian)
{
    unsigned char b[4];
    if (!has(r, bytes) || pack_fread(b, bytes, r.chunk) != bytes) {
        r.ok = false;
        return 0;
    }
    r.left -= bytes;
    uint32_t value = 0;
    for (int i = 0; i < bytes; i++)
        value |= uint32_t{b[i]} << 8 * (big_endian ? bytes - 1 - i : i);
    return value;
}

uint32_t read_be(ObjectReader &r, int bytes) { return read_number(r, bytes, true); }
uint32_t read_le(ObjectReader &r, int bytes) { return read_number(r, bytes, false); }

// What create_bitmap_ex allocates: the structure with a line table of a pointer a row (two at
// the least, so also for no pixels at all), and the pixels.
uint64_t bitmap_bytes(uint64_t w, uint64_t h, int pixel_bytes)
{
    return block(sizeof(BITMAP) + sizeof(void *) * std::max<uint64_t>(h, 2)) +
           block(w * h * pixel_bytes + 1);
}

// The deepest pixels that the library converts a bitmap or sprite to.
enum { DEEPEST_PIXEL = 4 };

// The largest RLE sprite of w x h with codes of `word` bytes: a code and a pixel for every
// pixel, and the end of every row.
uint64_t rle_bytes(uint64_t w, uint64_t h, int word) { return h * (2 * w + 1) * word; }

// The library's scratch memory grows in steps of 1 KiB.
enum { SCRATCH_STEP = 1024 };

// A sprite made from a bitmap by get_rle_sprite, as compiled sprites are and RLE sprites of
// another depth than the screen's: the bitmaps of both depths, the sprite grown in scratch
// memory, and its copy.
uint64_t made_sprite_bytes(uint64_t w, uint64_t h)
{
    const uint64_t sprite = rle_bytes(w, h, DEEPEST_PIXEL);
    return 2 * bitmap_bytes(w, h, DEEPEST_PIXEL) + block(sprite + SCRATCH_STEP) +
           block(sizeof(RLE_SPRITE) + sprite);
}

// What the library does with each depth of a stored bitmap, glyph or RLE sprite (negative: with
// alpha): the bytes that the loader reads for a pixel and that it keeps in memory; for an RLE
// sprite the bytes of a code, the code that ends a row in the file, where the loader ends it,
// and the one that ends it in memory, where the drawer does. The loader keeps every other RLE
// code as it is, so a run that has the length of the memory's end would end the row early when
// the sprite is drawn, and its pixels would be read as codes.
struct Depth {
    int bits, stored, in_memory, rle_word;
    uint32_t rle_file_end, rle_memory_end;
};
// clang-format off
// bits  stored  in memory  RLE code  RLE row end in the file  in memory
const Depth DEPTHS[] = {
    {8,   1,      1,         1,        MASK_COLOR_8,            MASK_COLOR_8},
    {15,  2,      2,         2,        MASK_COLOR_16,           MASK_COLOR_15},
    {16,  2,      2,         2,        MASK_COLOR_16,           MASK_COLOR_16},
    {24,  3,      3,         4,        MASK_COLOR_32,           MASK_COLOR_24},
    {32,  3,      4,         4,        MASK_COLOR_32,           MASK_COLOR_32},
    {-32, 4,      4,         4,        MASK_COLOR_32,           MASK_COLOR_32},
};
// clang-format on

// The depth's row, null for the depths that the library cannot load.
const Depth *depth_of(int bits)
{
    const Depth *depth = std::find_if(std::begin(DEPTHS), std::end(DEPTHS),
                                      [&](const Depth &d) { return d.bits == bits; });
    return depth == std::end(DEPTHS) ? nullptr : depth;
}

// A bitmap of the loader's: made at its stored depth, then, where the loader may convert it,
// made again at the screen's.
uint64_t loaded_bitmap_bytes(uint64_t w, uint64_t h, const Depth &depth, bool converted)
{
    return bitmap_bytes(w, h, depth.in_memory) +
           (converted ? bitmap_bytes(w, h, DEEPEST_PIXEL) : 0);
}

bool sides_are_safe(uint32_t w, uint32_t h)
{
    return w <= DATAFILE_MAX_OBJECT_SIDE && h <= DATAFILE_MAX_OBJECT_SIDE;
}

// A bitmap as read_bitmap reads it (and read_compiled_sprite, which makes a compiled sprite of
// one): its depth, width, height, then its pixels. The library makes a compiled sprite with
// get_rle_sprite, which copies the rows from scratch memory that exists only once a row has
// been written: a compiled sprite needs a row.
bool skip_bitmap(ObjectReader &r, Budget &budget, bool compiled)
{
    const Depth *depth = depth_of(static_cast<int16_t>(read_be(r, 2)));
    const uint32_t w = read_be(r, 2);
    const uint32_t h = read_be(r, 2);
    if (!r.ok || !depth || !sides_are_safe(w, h) || (compiled && h == 0) ||
        !spend(budget,
               loaded_bitmap_bytes(w, h, *depth, true) + (compiled ? made_sprite_bytes(w, h) : 0)))
        return false;
    skip(r, uint64_t{w} * h * depth->stored);
    return r.ok;
}

// The glyph depth byte of a font range: 1 and 255 mean one-colour glyphs, 0 is the older
// mark of 8-bit colour glyphs.
enum { MONO_DEPTH = 1, OLD_MONO_DEPTH = 255, OLD_COLOUR_DEPTH = 0 };

// The library's glyph drawers stop a row only at a column equal to the width, so a glyph of no
// width but some height would be drawn far past its row.
bool glyph_is_safe(uint32_t w, uint32_t h) { return sides_are_safe(w, h) && (w > 0 || h == 0); }

// A glyph as read_font_mono and read_font_color read it: one-colour (`depth` null: 1 bit a
// pixel, rows padded to bytes, in a block of its own with a pointer to it) or a bitmap of
// `depth`, which the loader converts unless it is of 8 bits.
bool skip_glyph(ObjectReader &r, const Depth *depth, Budget &budget)
{
    const uint32_t w = read_be(r, 2);
    const uint32_t h = read_be(r, 2);
    if (!r.ok || !glyph_is_safe(w, h))
        return false;
    const uint64_t bytes = !depth ? uint64_t{(w + 7) / 8} * h : uint64_t{w} * h * depth->stored;
    const uint64_t allocated =
        !depth ? block(sizeof(FONT_GLYPH) + bytes) + sizeof(void *)
               : loaded_bitmap_bytes(w, h, *depth, depth->bits != 8) + sizeof(void *);
    if (!spend(budget, allocated))
        return false;
    skip(r, bytes);
    return r.ok;
}

// The older font formats hold 224 characters from the space on.
enum { OLD_FONT_GLYPHS = 224 };
const uint32_t LAST_CODE_POINT = 0x10FFFF;
// A font's structure, and a range's: its first and last character, its glyphs' table, the next
// range.
const uint64_t FONT_BYTES = block(sizeof(FONT));
const uint64_t RANGE_BYTES = block(2 * sizeof(int) + 2 * sizeof(void *));

// A font of the fixed-height format, `height` given, as read_font_fixed reads it, or of ranges,
// as read_font reads it.
bool skip_font(ObjectReader &r, int height, Budget &budget)
{
    if (height > 0) {
        // One-colour glyphs 8 pixels wide, a byte per row.
        skip(r, uint64_t{OLD_FONT_GLYPHS} * height);
        return r.ok && spend(budget, FONT_BYTES + RANGE_BYTES +
                                         OLD_FONT_GLYPHS *
                                             (block(sizeof(FONT_GLYPH) + height) + sizeof(void *)));
    }
    const uint32_t ranges = read_be(r, 2);
    if (ranges == 0 || ranges > FONT_MAX_RANGES || !spend(budget, FONT_BYTES))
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
        const Depth *glyph_depth = depth == MONO_DEPTH ? nullptr : depth_of(depth);
        if ((depth != MONO_DEPTH && !glyph_depth) || (font_depth && depth != font_depth) ||
            !take_entry(budget))
            return false;
        font_depth = depth;
        const uint32_t begin = read_be(r, 4);
        const uint32_t end = read_be(r, 4);
        if (begin > end || end > LAST_CODE_POINT || !spend(budget, 2 * RANGE_BYTES))
            return false;
        for (uint32_t c = begin; c <= end; c++)
            if (!skip_glyph(r, glyph_depth, budget))
                return false;
    }
    return r.ok;
}

// The library's unpacker (lzss_read) copies back-references from a ring of the last 4096 bytes
// that its stream unpacked, set up with zeros but for the last 18 places, where the stream's first
// bytes go: until the stream has written them they hold what the allocator left there, so that
// the check, the trial and the load could each unpack other bytes. Only a back-reference within
// the first 18 bytes that a stream unpacks can reach one of them, and those take at most one flag
// byte for every eight literals.
enum { RING_BYTES = 4096, LONGEST_COPY = 18, SHORTEST_COPY = 3 };
enum { FIRST_UNSET = RING_BYTES - LONGEST_COPY };
enum { STREAM_START_BYTES = LONGEST_COPY + (LONGEST_COPY + 7) / 8 };

// Whether a stream that begins with these bytes copies only what is set, read as lzss_read reads
// them: a flag byte, low bit first, tells for each of the next eight items whether it is a
// literal (1) or a back-reference of two bytes: 12 bits of place, 4 of length less 3.
bool stream_start_copies_only_what_is_set(const unsigned char *in, int n)
{
    int pos = 0, unpacked = 0;
    unsigned flags = 0;
    while (unpacked < LONGEST_COPY) {
        if (((flags >>= 1) & 0x100) == 0) {
            if (pos == n)
                return true;
            flags = in[pos++] | 0xff00;
        }
        if (flags & 1) {
            if (pos == n)
                return true;
            pos++;
            unpacked++;
            continue;
        }
        if (pos + 2 > n)
            return true;
        const int from = in[pos] | (in[pos + 1] & 0xf0) << 4;
        const int length = (in[pos + 1] & 0x0f) + SHORTEST_COPY;
        pos += 2;
        for (int k = 0; k < length && unpacked < LONGEST_COPY; k++, unpacked++) {
            const int place = (from + k) % RING_BYTES;
            if (place >= FIRST_UNSET && place - FIRST_UNSET >= unpacked)
                return false;
        }
    }
    return true;
}

// A source that the library reads a stream from, watched: the library's byte reads of it
// (pack_getc, through the source's vtable, whose userdata is the source itself) first take the
// bytes that the walk read ahead of it, then the source's own, of which the first are kept. The
// library's chunk reading takes a chunk's header through them too.
enum { CHUNK_HEADER_BYTES = 8 };
struct Watch {
    PACKFILE *source;
    const PACKFILE_VTABLE *own;
    PACKFILE_VTABLE watched;
    unsigned char ahead[CHUNK_HEADER_BYTES];
    int ahead_read, ahead_count;
    unsigned char start[STREAM_START_BYTES];
    int start_count;
};
// The watches in force, innermost last: the file's own stream and one for each level of nesting.
Watch *watches[DATAFILE_MAX_NESTING + 2];
int watch_count = 0;

int watched_getc(void *source)
{
    int i = watch_count - 1;
    while (watches[i]->source != source)
        i--;
    Watch &w = *watches[i];
    if (w.ahead_read < w.ahead_count)
        return w.ahead[w.ahead_read++];
    const int c = w.own->pf_getc(source);
    if (c != EOF && w.start_count < STREAM_START_BYTES)
        w.start[w.start_count++] = static_cast<unsigned char>(c);
    return c;
}

void begin_watch(Watch &w, PACKFILE *source, const unsigned char *ahead, int ahead_count)
{
    w.source = source;
    w.own = source->vtable;
    w.watched = *source->vtable;
    w.watched.pf_getc = watched_getc;
    std::copy(ahead, ahead + ahead_count, w.ahead);
    w.ahead_read = 0;
    w.ahead_count = ahead_count;
    w.start_count = 0;
    source->vtable = &w.watched;
    watches[watch_count++] = &w;
}

void end_watch(Watch &w)
{
    w.source->vtable = w.own;
    watch_count--;
}

bool watched_stream_is_safe(const Watch &w)
{
    return stream_start_copies_only_what_is_set(w.start, w.start_count);
}

// A font of the older proportional format, its height read, as read_font_prop reads it. It reads
// 8-bit glyphs until pack_feof, not up to the object's stated size: where a packed object's stream
// ends inside a back-reference, pack_feof stays false and the loader unpacks on into the bytes that
// follow the object. This walk reads on with it, glyph by glyph through the library's own
// reading, so that the objects after it are walked from where the loader reads them too. The
// loader then fills up the 224 glyphs with blank ones of 8 x the tallest glyph's height.
bool proportional_font_is_safe(PACKFILE *f, Budget &budget)
{
    int glyphs = 0;
    int height = 0;
    for (; glyphs < OLD_FONT_GLYPHS && !pack_feof(f); glyphs++) {
        const int w = pack_mgetw(f);
        const int h = pack_mgetw(f);
        if (w < 0 || h < 0 || !glyph_is_safe(w, h) || !spend(budget, bitmap_bytes(w, h, 1)) ||
            !skip_stream(f, uint64_t(w) * h))
            return false;
        height = std::max(height, h);
    }
    return spend(budget, FONT_BYTES + RANGE_BYTES + OLD_FONT_GLYPHS * sizeof(void *) +
                             (OLD_FONT_GLYPHS - glyphs) * bitmap_bytes(8, height, 1));
}

// An RLE sprite, as read_rle_sprite reads it: the loader copies 8-bit codes as they are and
// unpacks deeper ones into a block of the stated size without a bound, so the rows must end within
// it, and the stated size may be no more than such a sprite can need. Either way the sprite is
// drawn once when the library converts it to the screen's depth: every row must stay within the
// width, and the conversion makes a new sprite, which needs a row (see skip_bitmap).
bool skip_rle_sprite(ObjectReader &r, Budget &budget)
{
    const int bits = static_cast<int16_t>(read_be(r, 2));
    const Depth *depth = depth_of(bits);
    const uint32_t w = read_be(r, 2);
    const uint32_t h = read_be(r, 2);
    const int32_t size = static_cast<int32_t>(read_be(r, 4));
    if (!r.ok || !depth || !sides_are_safe(w, h) || h == 0 || size < 0 ||
        static_cast<uint64_t>(size) > rle_bytes(w, h, depth->rle_word) ||
        !spend(budget, block(sizeof(RLE_SPRITE) + size) + made_sprite_bytes(w, h)))
        return false;
    // 8-bit codes are read from the stated size's bytes alone; the rest of the object follows.
    ObjectReader codes = r;
    if (bits == 8) {
        if (!has(r, size))
            return false;
        codes.left = size;
    }
    uint64_t unpacked = 0;
    for (uint32_t y = 0; y < h; y++) {
        int64_t x = 0;
        for (;;) {
            const uint32_t code = read_le(codes, depth->rle_word);
            if (!codes.ok || (code == depth->rle_memory_end && code != depth->rle_file_end))
                return false;
            unpacked += depth->rle_word;
            if (code == depth->rle_file_end)
                break;
            const int64_t run = depth->rle_word == 1   ? static_cast<int8_t>(code)
                                : depth->rle_word == 2 ? static_cast<int16_t>(code)
                                                       : static_cast<int32_t>(code);
            if (run < 0) {
                x -= run;
            } else {
                x += run;
                skip(codes, static_cast<uint64_t>(run) * depth->stored);
                unpacked += static_cast<uint64_t>(run) * depth->rle_word;
            }
            if (x > w)
                return false;
        }
    }
    r.left -= (bits == 8 ? size : r.left) - codes.left;
    r.ok = codes.ok;
    return codes.ok && (bits == 8 || unpacked <= static_cast<uint64_t>(size));
}

// A sample as read_sample reads it: its bits (negative: stereo), frequency, length, samples.
bool skip_sample(ObjectReader &r, Budget &budget)
{
    const int16_t bits = static_cast<int16_t>(read_be(r, 2));
    read_be(r, 2); // frequency
    const uint64_t length = read_be(r, 4);
    const uint64_t channels = bits < 0 ? 2 : 1;
    const uint64_t bytes = length * channels * (bits == 8 || bits == -8 ? 1 : 2);
    skip(r, bytes);
    return r.ok && spend(budget, block(sizeof(SAMPLE)) + block(bytes));
}

enum { MIDI_TRACK_COUNT = 32 };

// A MIDI piece as read_midi reads it: its divisions, then each track's length and bytes.
bool skip_midi(ObjectReader &r, Budget &budget)
{
    read_be(r, 2); // divisions
    uint64_t allocated = block(sizeof(MIDI));
    for (int i = 0; i < MIDI_TRACK_COUNT; i++) {
        const int32_t length = static_cast<int32_t>(read_be(r, 4));
        if (length > 0) {
            skip(r, length);
            allocated += block(length);
        }
    }
    return r.ok && spend(budget, allocated);
}

// An object's body, by the reader that load_object picks for its type: the types that the
// library loads with a reader of its own (fonts aside, which are read from the stream); all
// others it keeps as plain bytes, which are safe once they are all there (skip_rest).
bool skip_body(int type, ObjectReader &r, Budget &budget)
{
    switch (type) {
    case DAT_BITMAP:
        return skip_bitmap(r, budget, false);
    case DAT_C_SPRITE:
    case DAT_XC_SPRITE:
        return skip_bitmap(r, budget, true);
    case DAT_RLE_SPRITE:
        return skip_rle_sprite(r, budget);
    case DAT_SAMPLE:
        return skip_sample(r, budget);
    case DAT_MIDI:
        return skip_midi(r, budget);
    default:
        return spend(budget, block(r.left));
    }
}

// Whether the rest of what the object states that it holds is there.
bool skip_rest(ObjectReader &r)
{
    skip(r, r.left);
    return r.ok;
}

// Reads exactly `bytes` bytes of `f`, as the loader's own reads would find them: a property's
// text, which the walk holds whole, so it may be no more than loading could allocate.
bool read_exactly(PACKFILE *f, long bytes, std::vector<unsigned char> &out)
{
    if (bytes < 0 || static_cast<uint64_t>(bytes) > LOAD_BUDGET)
        return false;
    out.resize(bytes);
    return pack_fread(out.data(), bytes, f) == bytes && !pack_ferror(f);
}

// A font object, as load_font_object reads it: its height tells its format, and the older
// proportional one is read from the stream as the loader reads it.
bool font_object_is_safe(PACKFILE *chunk, uint64_t stated, Budget &budget)
{
    ObjectReader r = {chunk, stated, true};
    const int height = static_cast<int16_t>(read_be(r, 2));
    if (!r.ok)
        return false;
    if (height < 0)
        return proportional_font_is_safe(chunk, budget);
    return skip_font(r, height, budget) && skip_rest(r);
}

bool datafile_objects_are_safe(PACKFILE *f, int fonts, int depth, Budget &budget);

// One object as load_object reads it, between pack_fopen_chunk and pack_fclose_chunk: its chunk
// holds the object's bytes, unpacked by the library when the object is packed; a nested
// datafile is walked object by object. An object's bytes count against the budget at least as
// they are, whatever the loader keeps of them: the loader reads through them.
// The chunk's header states its size packed and unpacked (negative: packed); the library reads
// on to the stated end when the chunk is closed, and negates the unpacked size unchecked. The walk
// reads the header first: an object's bytes count against the budget, so a stated size beyond
// what is left of it is refused before the library reads it.
bool object_is_safe(PACKFILE *f, int type, int depth, Budget &budget)
{
    unsigned char header[CHUNK_HEADER_BYTES];
    if (pack_fread(header, CHUNK_HEADER_BYTES, f) != CHUNK_HEADER_BYTES)
        return false;
    const int32_t unpacked =
        static_cast<int32_t>(uint32_t{header[4]} << 24 | uint32_t{header[5]} << 16 |
                             uint32_t{header[6]} << 8 | header[7]);
    const int64_t stated = unpacked < 0 ? -int64_t{unpacked} : unpacked;
    if (static_cast<uint64_t>(stated) > budget.bytes)
        return false;
    Watch watch;
    begin_watch(watch, f, header, CHUNK_HEADER_BYTES);
    PACKFILE *chunk = pack_fopen_chunk(f, FALSE);
    if (!chunk || unpacked >= 0)
        end_watch(watch);
    if (!chunk)
        return false;
    const uint64_t before = budget.bytes;
    bool safe = false;
    if (type == DAT_FILE) {
        safe =
            depth < DATAFILE_MAX_NESTING && datafile_objects_are_safe(chunk, 0, depth + 1, budget);
    } else if (type == DAT_FONT) {
        safe = font_object_is_safe(chunk, stated, budget);
    } else {
        ObjectReader r = {chunk, static_cast<uint64_t>(stated), true};
        safe = skip_body(type, r, budget) && skip_rest(r);
    }
    const uint64_t allocated = before - budget.bytes;
    pack_fclose_chunk(chunk);
    if (unpacked < 0) {
        end_watch(watch);
        safe = safe && watched_stream_is_safe(watch);
    }
    return safe &&
           (static_cast<uint64_t>(stated) <= allocated || spend(budget, stated - allocated));
}

// Whether the library converts a property's text without undefined behaviour, as utf8_getx
// decodes it to the program's text format up to its first zero byte: a lead byte's leading
// ones tell how many bytes follow, each adding 6 bits to an int, and with 7 or 8 of them (FE,
// FF) the bits would be shifted out of the int.
bool text_converts_safely(const std::vector<unsigned char> &text)
{
    for (size_t i = 0; i < text.size() && text[i];) {
        int c = text[i++];
        if (!(c & 0x80))
            continue;
        int n = 1;
        while (n < 8 && (c & (0x80 >> n)))
            n++;
        c &= (1 << (8 - n)) - 1;
        for (; n > 1; n--) {
            const int t = i < text.size() ? text[i] : 0;
            if (!(t & 0x80) || (t & 0x40))
                break;
            if (c > (INT_MAX >> 6))
                return false;
            c = c << 6 | (t & 0x3f);
            i++;
        }
    }
    return true;
}

// A property as _load_property reads it, its type read: its text, kept with a zero after it and
// converted to the program's text format (at most as long again), and its place in its object's
// list. DAT_END would end that list early.
bool property_is_safe(PACKFILE *f, std::vector<unsigned char> &text, Budget &budget)
{
    const int type = static_cast<int32_t>(pack_mgetl(f));
    const int32_t size = static_cast<int32_t>(pack_mgetl(f));
    return type != DAT_END && take_entry(budget) && read_exactly(f, size, text) &&
           text_converts_safely(text) &&
           spend(budget, 2 * block(uint64_t(size) + 1) + sizeof(DATAFILE_PROPERTY));
}

// The objects' list, as load_file_object reads it; types are read as the loader keeps them, in
// an int, where FF FF FF FF is DAT_END, which marks the unused places of the library's table of
// types: it has no loader.
bool datafile_objects_are_safe(PACKFILE *f, int fonts, int depth, Budget &budget)
{
    const int count = static_cast<int32_t>(pack_mgetl(f));
    if (count < fonts || count > DATAFILE_MAX_ENTRIES ||
        !spend(budget, block((uint64_t(count) + 1) * sizeof(DATAFILE))))
        return false;
    std::vector<unsigned char> text;
    for (int i = 0; i < count; i++) {
        int type = static_cast<int32_t>(pack_mgetl(f));
        while (type == DAT_PROPERTY) {
            if (!property_is_safe(f, text, budget))
                return false;
            type = static_cast<int32_t>(pack_mgetl(f));
        }
        if (type == DAT_END || (i < fonts && type != DAT_FONT) || !take_entry(budget) ||
            !object_is_safe(f, type, depth, budget))
            return false;
    }
    return !pack_ferror(f);
}

} // namespace

bool datafile_is_safe(const char *name, int fonts)
{
    if (file_size_ex(name) > static_cast<uint64_t>(FONT_FILE_MAX_BYTES))
        return false;
    PACKFILE *f = pack_fopen(name, F_READ_PACKED);
    if (!f)
        return false;
    // A file packed whole is unpacked from the file that the library opens beneath it.
    Watch watch;
    const bool packed = f->normal.flags & PACKFILE_FLAG_PACK;
    if (packed)
        begin_watch(watch, f->normal.parent, nullptr, 0);
    Budget budget = {LOAD_BUDGET, DATAFILE_MAX_ENTRIES};
    bool safe = pack_mgetl(f) == DAT_MAGIC && datafile_objects_are_safe(f, fonts, 0, budget);
    if (packed) {
        end_watch(watch);
        safe = safe && watched_stream_is_safe(watch);
    }
    pack_fclose(f);
    return safe;
}
