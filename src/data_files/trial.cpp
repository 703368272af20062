// trial.cpp: what the trial's child does with a data file's bytes, which it reads from the
// descriptor that the program gave it: loads them with the library's own loader, within limits
// that make its work the same on every machine, from what the bytes hold alone (a read that
// comes short anywhere is a refusal), and writes what the program will use in the program's own
// form (own_form.h).
#include "data_files.h"

#include "own_form.h"

// The library's table of datafile object loaders.
#include <allegro/internal/aintern.h>

#include <unistd.h>

#include <cstdint>
#include <cstring>

const char TRIAL_FLAG[] = "--trial";

bool read_trial_command(int argc, char **argv, DataFileKind &kind)
{
    if (argc != 3 || std::strcmp(argv[1], TRIAL_FLAG) != 0)
        return false;
    for (int k = 0; k < DATA_FILE_KINDS; k++) {
        if (std::strcmp(argv[2], DATA_FILES[k].trial_word) == 0) {
            kind = static_cast<DataFileKind>(k);
            return true;
        }
    }
    return false;
}

// A packfile of the library's over the bytes that the child was given, from their start: packed
// whole or stored, as the library's loaders open a file by its name (F_READ_PACKED), or raw.
static PACKFILE *open_input(int input, const char *mode)
{
    if (lseek(input, 0, SEEK_SET) != 0)
        return nullptr;
    const int own = dup(input);
    PACKFILE *f = own >= 0 ? _pack_fdopen(own, mode) : nullptr;
    if (!f && own >= 0)
        close(own);
    return f;
}

// Reads `size` bytes of `f` and answers whether they were all there.
static bool all_there(PACKFILE *f, long size)
{
    unsigned char block[4096];
    while (size > 0) {
        const long n = size < static_cast<long>(sizeof block) ? size : sizeof block;
        if (pack_fread(block, n, f) != n)
            return false;
        size -= n;
    }
    return true;
}

// The font file's objects 0 and 1 are all that the program uses: the child reads no further
// than them. Before the load, it reads what stands before the end of object 1 as the library's
// own reader gives it (unpacked, where the file is packed whole): the count of objects, the
// properties before each object, each object's type and the sizes of its chunk, and every byte
// that they state, which must all be there. These state all the work that the loader will do
// there: objects 0 and 1 must be fonts of at most DATAFILE_MAX_OBJECT_BYTES, stored and
// unpacked, after at most DATAFILE_MAX_PROPERTIES properties of DATAFILE_MAX_PROPERTY_BYTES in
// all (the loader grows a list of properties one entry at a time, walking it from its head for
// each).
static bool fonts_within_bounds(int input)
{
    PACKFILE *f = open_input(input, F_READ_PACKED);
    if (!f)
        return false;
    bool within = pack_mgetl(f) == DAT_MAGIC && pack_mgetl(f) >= FONT_OBJECTS_NEEDED;
    int objects = 0, properties = 0;
    long property_bytes = 0;
    while (within && objects < FONT_OBJECTS_NEEDED) {
        const int32_t type = pack_mgetl(f);
        if (type == DAT_PROPERTY) {
            pack_mgetl(f);
            const int32_t size = pack_mgetl(f);
            property_bytes += size;
            within = ++properties <= DATAFILE_MAX_PROPERTIES && size >= 0 &&
                     property_bytes <= DATAFILE_MAX_PROPERTY_BYTES && all_there(f, size);
        } else {
            const int32_t stored = pack_mgetl(f);
            const int32_t unpacked = pack_mgetl(f);
            // A packed chunk states its unpacked size negated.
            within = type == DAT_FONT && stored >= 0 && stored <= DATAFILE_MAX_OBJECT_BYTES &&
                     unpacked >= -DATAFILE_MAX_OBJECT_BYTES &&
                     unpacked <= DATAFILE_MAX_OBJECT_BYTES && all_there(f, stored);
            objects++;
        }
    }
    within = within && !pack_ferror(f);
    pack_fclose(f);
    return within;
}

// A font object's bytes as the library's font loader reads them, from the object's chunk. A read
// beyond what the object states, or one that the chunk does not fill, can come only from sizes
// that the font states wrongly, each of which would cost the loader an allocation without a
// byte to fill it: the child ends there, as a refusal. The first bytes, which the bounded loader
// has read already, are given again.
enum { FONT_HEAD_BYTES = 4 };
struct BoundedRead {
    PACKFILE *chunk;
    long left;
    unsigned char head[FONT_HEAD_BYTES];
    int head_at;
};

[[noreturn]] static void refuse_font() { end_trial(false, {}); }

static int bounded_getc(void *userdata)
{
    BoundedRead &r = *static_cast<BoundedRead *>(userdata);
    if (r.head_at < FONT_HEAD_BYTES)
        return r.head[r.head_at++];
    if (r.left <= 0)
        refuse_font();
    r.left--;
    const int c = pack_getc(r.chunk);
    if (c == EOF)
        refuse_font();
    return c;
}

static long bounded_fread(void *p, long n, void *userdata)
{
    BoundedRead &r = *static_cast<BoundedRead *>(userdata);
    unsigned char *to = static_cast<unsigned char *>(p);
    long given = 0;
    while (given < n && r.head_at < FONT_HEAD_BYTES)
        to[given++] = r.head[r.head_at++];
    if (n - given > r.left || pack_fread(to + given, n - given, r.chunk) != n - given)
        refuse_font();
    r.left -= n - given;
    return n;
}

static int bounded_fseek(void *userdata, int offset)
{
    BoundedRead &r = *static_cast<BoundedRead *>(userdata);
    if (offset < 0 || offset > r.left || !all_there(r.chunk, offset))
        refuse_font();
    r.left -= offset;
    return 0;
}

static int bounded_ungetc(int, void *) { return EOF; }
static int bounded_putc(int, void *) { return EOF; }
static long bounded_fwrite(const void *, long, void *) { return 0; }
static int bounded_feof(void *userdata)
{
    const BoundedRead &r = *static_cast<BoundedRead *>(userdata);
    return r.head_at == FONT_HEAD_BYTES && r.left == 0;
}
static int bounded_ferror(void *userdata)
{
    return pack_ferror(static_cast<BoundedRead *>(userdata)->chunk);
}
// The chunk stays the library's to close.
static int bounded_fclose(void *) { return 0; }

static const PACKFILE_VTABLE BOUNDED_READ = {bounded_fclose, bounded_getc, bounded_ungetc,
                                             bounded_fread,  bounded_putc, bounded_fwrite,
                                             bounded_fseek,  bounded_feof, bounded_ferror};

static void *(*library_font_loader)(PACKFILE *f, long size) = nullptr;

// A font object loaded by the library's own loader from a read bounded by its stated size. A
// font in the format of ranges starts with a height of 0 and the count of its ranges, which may
// be no more than the form takes; the older formats, with a height that is not 0, have a fixed
// count of glyphs.
static void *load_bounded_font(PACKFILE *f, long size)
{
    if (size < FONT_HEAD_BYTES)
        return nullptr;
    BoundedRead r = {f, size - FONT_HEAD_BYTES, {}, 0};
    if (pack_fread(r.head, FONT_HEAD_BYTES, f) != FONT_HEAD_BYTES)
        return nullptr;
    const int height = r.head[0] << 8 | r.head[1];
    const int ranges = r.head[2] << 8 | r.head[3];
    if (height == 0 && ranges > FORM_FONT_MAX_RANGES)
        return nullptr;
    PACKFILE *bounded = pack_fopen_vtable(&BOUNDED_READ, &r);
    if (!bounded)
        return nullptr;
    void *font = library_font_loader(bounded, size);
    pack_fclose(bounded);
    return font;
}

// The fonts of objects 0 and 1 as the loader gives them: after object 1 the child has all that
// the program uses, writes its form and ends.
static DATAFILE fonts_loaded[FONT_OBJECTS_NEEDED + 1];
static int objects_loaded = 0;
static void *load_font_and_end_after_the_last(PACKFILE *f, long size)
{
    void *font = load_bounded_font(f, size);
    if (!font)
        refuse_font();
    fonts_loaded[objects_loaded++] = {font, DAT_FONT, size, nullptr};
    if (objects_loaded < FONT_OBJECTS_NEEDED)
        return font;
    fonts_loaded[objects_loaded] = {nullptr, DAT_END, 0, nullptr};
    std::vector<unsigned char> form;
    const bool decoded = write_font_form(fonts_loaded, form);
    end_trial(decoded, form);
}

// The file's objects, loaded by the library's own loader of a datafile's objects as
// load_datafile calls it after the magic, with the bounded font loader in the library's table.
void decode_fonts(int input)
{
    void *(*load_objects)(PACKFILE *, long) = nullptr;
    for (int i = 0; i < MAX_DATAFILE_TYPES; i++) {
        if (_datafile_type[i].type == DAT_FONT)
            library_font_loader = _datafile_type[i].load;
        if (_datafile_type[i].type == DAT_FILE)
            load_objects = _datafile_type[i].load;
    }
    if (!library_font_loader || !load_objects || !fonts_within_bounds(input))
        return;
    register_datafile_object(DAT_FONT, load_font_and_end_after_the_last, nullptr);
    PACKFILE *f = open_input(input, F_READ_PACKED);
    if (!f)
        return;
    // A file of fewer objects, or one whose load fails, comes back here.
    if (pack_mgetl(f) == DAT_MAGIC) {
        if (DATAFILE *data = static_cast<DATAFILE *>(load_objects(f, 0)))
            unload_datafile(data);
    }
    pack_fclose(f);
}

// The picture's codes, where it is coded in runs (BI_RLE8, BI_RLE4), walked as the library's
// decoders walk them (bmp.c), which check no code against the bitmap's sides: a run, a stretch of
// single pixels or a move that would write outside the bitmap (past a row's end, above its top or
// below its bottom) is a refusal, as is a stream that ends before its end mark, which the
// decoders would read on as runs of 255. The codes start where the palette's read ends.
enum { BI_RLE8_CODES = 1, BI_RLE4_CODES = 2, WINDOWS_HEADERS_BYTES = 54 };
static bool runs_within_picture(int input, int compression, uint32_t pixels_at, long w, long h)
{
    PACKFILE *f = open_input(input, F_READ);
    if (!f)
        return false;
    const int32_t palette_bytes = static_cast<int32_t>(pixels_at - WINDOWS_HEADERS_BYTES);
    bool within =
        h > 0 && all_there(f, WINDOWS_HEADERS_BYTES + (palette_bytes > 0 ? palette_bytes : 0));
    auto next = [&](int &value) {
        value = pack_getc(f);
        within = within && value != EOF;
        return within;
    };
    for (long line = h - 1; within && line >= 0; line--) {
        long pos = 0;
        bool line_ends = false;
        while (within && !line_ends) {
            int count = 0, value = 0;
            if (!next(count) || !next(value))
                break;
            if (count > 0) {
                within = pos + count <= w && line >= 0 && line < h;
                pos += count;
            } else if (value == 0) {
                line_ends = true;
            } else if (value == 1) {
                pack_fclose(f);
                return true;
            } else if (value == 2) {
                int right = 0, up = 0;
                if (next(right) && next(up)) {
                    pos += right;
                    line -= up;
                }
            } else {
                within = pos + value <= w && line >= 0 && line < h &&
                         all_there(f, compression == BI_RLE8_CODES ? value + value % 2
                                                                   : (value + 3) / 4 * 2);
                pos += value;
            }
            line_ends |= pos - 1 > w;
        }
    }
    pack_fclose(f);
    return within;
}

// The sides that the picture's header states, as the library's reader takes them: an OS/2
// header (12 bytes) holds them in 16 bits, a Windows header in 32 bits, a height below 0 for a
// picture stored from the top; and a picture coded in runs, its codes.
static bool picture_within_bounds(int input)
{
    PACKFILE *f = open_input(input, F_READ);
    if (!f)
        return false;
    unsigned char header[34] = {};
    const long got = pack_fread(header, sizeof header, f);
    pack_fclose(f);
    auto le = [&](int at, int bytes) {
        unsigned long value = 0;
        for (int i = bytes - 1; i >= 0; i--)
            value = value << 8 | header[at + i];
        return value;
    };
    const bool os2 = le(14, 4) == 12;
    long long w = os2 ? le(18, 2) : static_cast<int32_t>(le(18, 4));
    const long long stated_h = os2 ? le(20, 2) : static_cast<int32_t>(le(22, 4));
    const long long h = stated_h < 0 ? -stated_h : stated_h;
    if (got < (os2 ? 26 : 34) || w <= 0 || h <= 0 || w > PICTURE_MAX_SIDE || h > PICTURE_MAX_SIDE ||
        w * h > PICTURE_MAX_PIXELS)
        return false;
    const int compression = os2 ? 0 : static_cast<int>(le(30, 4));
    return (compression != BI_RLE8_CODES && compression != BI_RLE4_CODES) ||
           runs_within_picture(input, compression, le(10, 4), w, stated_h);
}

// The picture's bytes as the library's BMP loader reads them, noting a read that comes short,
// which makes the picture a refusal: what it did not read would be what the allocator left.
struct WatchedRead {
    PACKFILE *f;
    bool came_short;
};

static int watched_getc(void *userdata)
{
    WatchedRead &w = *static_cast<WatchedRead *>(userdata);
    const int c = pack_getc(w.f);
    w.came_short |= c == EOF;
    return c;
}

static long watched_fread(void *p, long n, void *userdata)
{
    WatchedRead &w = *static_cast<WatchedRead *>(userdata);
    const long got = pack_fread(p, n, w.f);
    w.came_short |= got != n;
    return got;
}

static int watched_fseek(void *userdata, int offset)
{
    WatchedRead &w = *static_cast<WatchedRead *>(userdata);
    w.came_short |= offset < 0 || !all_there(w.f, offset);
    return w.came_short ? -1 : 0;
}

static int watched_feof(void *userdata)
{
    return pack_feof(static_cast<WatchedRead *>(userdata)->f);
}
static int watched_ferror(void *userdata)
{
    return pack_ferror(static_cast<WatchedRead *>(userdata)->f);
}

static const PACKFILE_VTABLE WATCHED_READ = {bounded_fclose, watched_getc, bounded_ungetc,
                                             watched_fread,  bounded_putc, bounded_fwrite,
                                             watched_fseek,  watched_feof, watched_ferror};

// The library's BMP loader itself: load_bitmap picks its loader by a file name's extension.
void decode_picture(int input)
{
    if (!picture_within_bounds(input))
        return;
    WatchedRead w = {open_input(input, F_READ), false};
    PACKFILE *watched = w.f ? pack_fopen_vtable(&WATCHED_READ, &w) : nullptr;
    BITMAP *picture = watched ? load_bmp_pf(watched, nullptr) : nullptr;
    if (watched)
        pack_fclose(watched);
    if (w.f)
        pack_fclose(w.f);
    if (!picture)
        return;
    std::vector<unsigned char> form;
    const bool decoded = !w.came_short && write_picture_form(picture, form);
    destroy_bitmap(picture);
    end_trial(decoded, form);
}

void trial_work(DataFileKind kind, int input)
{
    set_color_depth(8);
    select_palette(default_palette);
    DATA_FILES[kind].decode(input);
    end_trial(false, {});
}
