// file_checks.cpp: checks the font file and the help picture before the library loads them.
// The library's loaders trust every size that a file states and crash or hang on damaged
// files, so each size is held against what the file really holds first.
#include "app.h"

#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

// A bounds-checked reader over bytes; once a read runs past the end, `ok` stays false.
struct Reader {
    // Borrowed, so the bytes must outlive the reader. A copy of the reader shares them but moves
    // its own `pos`.
    const unsigned char *data;
    size_t size;
    // Never exceeds `size`, since it moves only by amounts that `has` has granted; the subtraction
    // in `has` relies on that.
    size_t pos;
    bool ok;
};

bool has(Reader &r, size_t n)
{
    // Compares with what is left instead of adding `n` to `pos`, because that sum could wrap for a
    // huge `n`.
    if (!r.ok || n > r.size - r.pos)
        r.ok = false;
    return r.ok;
}

// A 0 may be data or a failed read, which moves nothing; only `ok` tells the two apart.
uint32_t read_be(Reader &r, int bytes)
{
    uint32_t value = 0;
    if (!has(r, bytes))
        return 0;
    for (int i = 0; i < bytes; i++)
        value = value << 8 | r.data[r.pos++];
    return value;
}

void skip(Reader &r, size_t n)
{
    if (has(r, n))
        r.pos += n;
}

// Unlike `read_be` this has no bounds check: the caller must know that `bytes` bytes lie at `p`.
// It goes from the last byte down, so 36 04 00 00 gives 0x436, which is 1078.
uint32_t read_le(const unsigned char *p, int bytes)
{
    uint32_t value = 0;
    for (int i = bytes - 1; i >= 0; i--)
        value = value << 8 | p[i];
    return value;
}

// Characters of the old fixed-range font formats: space to tilde.
enum { OLD_FONT_GLYPHS = 95 };
const uint32_t LAST_CODE_POINT = 0x10FFFF;

// The library keeps one kind of glyph per font, so every range is of that kind.
enum { MONO_GLYPHS = 1, COLOUR_GLYPHS = 8 };

void skip_glyph(Reader &r, bool mono)
{
    const size_t w = read_be(r, 2);
    const size_t h = read_be(r, 2);
    // Mono rows are padded to whole bytes, colour pixels take a byte each: a 9 by 10 glyph needs 2
    // * 10 = 20 bytes in mono and 90 in colour. Sides of 16 bits keep the product within 32 bits.
    skip(r, mono ? (w + 7) / 8 * h : w * h);
}

// The reader must span exactly one font, because the walk has to end on its last byte. It is a
// copy, so the caller's position stays.
bool font_is_sound(Reader r)
{
    // Signed, so that the stored 0xFFFF matches the case of -1.
    const int16_t format = static_cast<int16_t>(read_be(r, 2));
    switch (format) {
    case 8:
    case 16:
        // Here the format is also the bytes per glyph: 95 * 8 = 760 or 95 * 16 = 1520 in all.
        skip(r, OLD_FONT_GLYPHS * static_cast<size_t>(format));
        break;
    case -1:
        for (int i = 0; i < OLD_FONT_GLYPHS; i++)
            skip_glyph(r, false);
        break;
    case 0: {
        const uint32_t ranges = read_be(r, 2);
        if (ranges == 0)
            return false;
        // Stays 0 until the first range sets it; later ranges must then match.
        uint32_t kind = 0;
        for (uint32_t i = 0; i < ranges && r.ok; i++) {
            const uint32_t range_kind = read_be(r, 1);
            if ((range_kind != MONO_GLYPHS && range_kind != COLOUR_GLYPHS) ||
                (kind && range_kind != kind))
                return false;
            kind = range_kind;
            const bool mono = kind == MONO_GLYPHS;
            const uint32_t begin = read_be(r, 4);
            const uint32_t end = read_be(r, 4);
            if (begin > end || end > LAST_CODE_POINT)
                return false;
            // Testing `ok` ends the walk at the first glyph that runs out of data, rather than
            // after up to a million code points.
            for (uint32_t c = begin; c <= end && r.ok; c++)
                skip_glyph(r, mono);
        }
        break;
    }
    default:
        return false;
    }
    return r.ok && r.pos == r.size;
}

// `dat` ends every datafile with an info object of this type.
const uint32_t DAT_GRABBER_INFO = DAT_ID('i', 'n', 'f', 'o');

// Types whose objects the library keeps as plain bytes; fonts are walked.
bool loads_as_bytes(uint32_t type) { return type == DAT_GRABBER_INFO || type == DAT_DATA; }

enum { MAX_OBJECTS = 1024, MAX_FILE_BYTES = 64 << 20 };

// The datafile as the library reads it after the packfile signature, unpacked.
bool read_unpacked(const char *name, std::vector<unsigned char> &bytes)
{
    PACKFILE *f = pack_fopen(name, F_READ_PACKED);
    if (!f)
        return false;
    unsigned char block[4096];
    long got;
    // The size is tested before each block is added, so `bytes` passes the limit by one block at
    // most, however far a small packed file expands.
    while ((got = pack_fread(block, sizeof block, f)) > 0 && bytes.size() <= MAX_FILE_BYTES)
        bytes.insert(bytes.end(), block, block + got);
    const bool ok = !pack_ferror(f) && bytes.size() <= MAX_FILE_BYTES;
    pack_fclose(f);
    return ok;
}

bool read_whole(const char *name, std::vector<unsigned char> &bytes)
{
    std::FILE *f = std::fopen(name, "rb");
    if (!f)
        return false;
    unsigned char block[1 << 16];
    size_t got;
    while ((got = std::fread(block, 1, sizeof block, f)) > 0)
        bytes.insert(bytes.end(), block, block + got);
    // Asked before the close, after which `f` is no longer valid.
    const bool ok = !std::ferror(f);
    std::fclose(f);
    return ok;
}

// Walks a run-length coded picture and answers whether every pixel it sets lies inside.
bool rle_is_sound(const unsigned char *data, size_t size, long w, long h, bool four_bits)
{
    long x = 0, y = 0;
    size_t pos = 0;
    while (pos + 2 <= size) {
        const int count = data[pos], value = data[pos + 1];
        pos += 2;
        if (count > 0) {
            x += count;
            // `x` may equal `w`, as after a run that fills its row: with `w` 10, a run of 10 from
            // the left edge passes and one of 11 does not.
            if (x > w || y >= h)
                return false;
        } else if (value == 0) {
            x = 0;
            // `y` may reach `h`, since the last row can have its own end mark; a pixel run after
            // that fails on `y >= h`.
            if (++y > h)
                return false;
        } else if (value == 1) {
            return true;
        } else if (value == 2) {
            if (pos + 2 > size)
                return false;
            x += data[pos];
            y += data[pos + 1];
            pos += 2;
            if (x > w || y > h)
                return false;
        } else {
            // Literal pixels are padded to an even number of bytes: 5 pixels take 5 bytes, stored
            // as 6, or at four bits 3 bytes, stored as 4.
            const size_t bytes = four_bits ? (value + 1) / 2 : value;
            pos += (bytes + 1) / 2 * 2;
            x += value;
            if (pos > size || x > w || y >= h)
                return false;
        }
    }
    // The data ran out before an end-of-picture code.
    return false;
}

} // namespace

// The first `fonts` objects must be fonts; those after them may be fonts, which are walked too, or
// plain bytes.
bool datafile_stream_is_sound(const unsigned char *data, size_t size, int fonts)
{
    Reader r = {data, size, 0, true};
    if (read_be(r, 4) != DAT_MAGIC)
        return false;
    const uint32_t count = read_be(r, 4);
    if (!r.ok || count > MAX_OBJECTS || count < static_cast<uint32_t>(fonts))
        return false;
    for (uint32_t i = 0; i < count; i++) {
        uint32_t type = read_be(r, 4);
        // Properties come before the object's real type, each as a name, a length and that many
        // bytes.
        while (r.ok && type == DAT_PROPERTY) {
            read_be(r, 4);
            skip(r, read_be(r, 4));
            type = read_be(r, 4);
        }
        const uint32_t stored = read_be(r, 4);
        const int32_t unpacked = static_cast<int32_t>(read_be(r, 4));
        // Objects packed one by one are not walked; such files are refused.
        if (!r.ok || unpacked < 0 || static_cast<uint32_t>(unpacked) != stored || !has(r, stored))
            return false;
        // Limited to this object's bytes, so a font cannot pass by running on into the next
        // object. `has` has just confirmed that they are there.
        const Reader body = {r.data + r.pos, stored, 0, true};
        if (i < static_cast<uint32_t>(fonts) || type == DAT_FONT) {
            if (type != DAT_FONT || !font_is_sound(body))
                return false;
        } else if (!loads_as_bytes(type)) {
            return false;
        }
        skip(r, stored);
    }
    return r.ok;
}

bool bmp_bytes_are_sound(const unsigned char *data, size_t size)
{
    enum { FILE_HEADER = 14, WINDOWS_HEADER = 40, OS2_HEADER = 12 };
    enum { MAX_SIDE = 1 << 15, MAX_PIXELS = 1 << 26 };
    // The size is tested first, so an empty file is refused before `data` is touched. 26 bytes
    // also cover the two numbers read next.
    if (size < FILE_HEADER + OS2_HEADER || data[0] != 'B' || data[1] != 'M')
        return false;
    const size_t offset = read_le(data + 10, 4);
    const size_t header = read_le(data + 14, 4);
    // The full header must be present, as the reads through `info` below are unchecked.
    if ((header != WINDOWS_HEADER && header != OS2_HEADER) || size < FILE_HEADER + header)
        return false;
    const unsigned char *info = data + FILE_HEADER;
    const bool os2 = header == OS2_HEADER;
    const long w = os2 ? static_cast<int16_t>(read_le(info + 4, 2))
                       : static_cast<int32_t>(read_le(info + 4, 4));
    const long h = os2 ? static_cast<int16_t>(read_le(info + 6, 2))
                       : static_cast<int32_t>(read_le(info + 8, 4));
    const unsigned bits = read_le(info + (os2 ? 10 : 14), 2);
    const uint32_t compression = os2 ? 0 : read_le(info + 16, 4);
    const uint32_t colours_used = os2 ? 0 : read_le(info + 32, 4);
    // The sides are limited before they are multiplied, so the product is at most 2^30 and fits a
    // 32-bit `long`. Negative heights are refused as well.
    if (w <= 0 || h <= 0 || w > MAX_SIDE || h > MAX_SIDE || w * h > MAX_PIXELS)
        return false;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
        return false;

    size_t palette = 0;
    if (bits <= 8) {
        // A count of 0 means the full palette: 256 entries for 8 bits, which at 4 bytes each puts
        // the pixels of a Windows picture at 14 + 40 + 1024 = 1078 or later.
        const size_t entries = colours_used ? colours_used : 1u << bits;
        if (entries > 1u << bits)
            return false;
        palette = entries * (os2 ? 3 : 4);
    }
    const size_t masks = compression == 3 ? 12 : 0;
    if (offset < FILE_HEADER + header + masks + palette || offset > size)
        return false;

    const unsigned char *pixels = data + offset;
    // Cannot wrap, as `offset` was held against `size` above.
    const size_t pixel_bytes = size - offset;
    switch (compression) {
    case 0:
    case 3: {
        if (compression == 3 && bits != 16 && bits != 32)
            return false;
        // Rows are padded to 4 bytes: 5 pixels of 24 bits are 120 bits, rounded up to 128, so 16
        // bytes.
        const size_t row = (static_cast<size_t>(w) * bits + 31) / 32 * 4;
        return row * static_cast<size_t>(h) <= pixel_bytes;
    }
    case 1:
        return bits == 8 && rle_is_sound(pixels, pixel_bytes, w, h, false);
    case 2:
        return bits == 4 && rle_is_sound(pixels, pixel_bytes, w, h, true);
    default:
        return false;
    }
}

bool datafile_is_sound(const char *name, int fonts)
{
    std::vector<unsigned char> bytes;
    return read_unpacked(name, bytes) &&
           datafile_stream_is_sound(bytes.data(), bytes.size(), fonts);
}

bool bitmap_file_is_sound(const char *name)
{
    std::vector<unsigned char> bytes;
    return read_whole(name, bytes) && bmp_bytes_are_sound(bytes.data(), bytes.size());
}
