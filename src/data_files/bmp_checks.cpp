// bmp_checks.cpp: checks a BMP picture before the library loads it, reading its header and
// pixel data the way load_bmp_pf does; each walk names the reader that it walks beside. The
// loader trusts every size that a file states and writes out of bounds, hangs or runs out of
// memory on damaged files.
#include "data_files.h"

#include "byte_reader.h"

#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

bool read_start(const char *name, std::vector<unsigned char> &bytes)
{
    std::FILE *f = std::fopen(name, "rb");
    if (!f)
        return false;
    unsigned char block[1 << 16];
    size_t got;
    while (bytes.size() < PICTURE_FILE_MAX_BYTES &&
           (got = std::fread(block, 1, sizeof block, f)) > 0)
        bytes.insert(bytes.end(), block, block + got);
    const bool ok = !std::ferror(f);
    std::fclose(f);
    return ok;
}

// Walks run-length coded pixels as read_RLE8_compressed_image and read_RLE4_compressed_image
// do, from the bottom row up, and answers whether every pixel that they set lies inside the
// picture and the codes end before the data does.
bool rle_is_safe(Reader r, long w, long h, bool four_bits)
{
    for (long line = h - 1;; line--) {
        if (line < 0)
            return true;
        long x = 0;
        for (bool end_of_row = false; !end_of_row;) {
            const int count = read_le(r, 1), value = read_le(r, 1);
            if (!r.ok)
                return false;
            if (count > 0) {
                if (line < 0 || x + count > w)
                    return false;
                x += count;
            } else if (value == 0) {
                end_of_row = true;
            } else if (value == 1) {
                return true;
            } else if (value == 2) {
                // A move right and down, possibly out of the picture: only pixels set there harm.
                x += read_le(r, 1);
                line -= read_le(r, 1);
                if (!r.ok)
                    return false;
            } else {
                // Pixels stored as they are: 8-bit ones padded to 2 bytes, 4-bit ones read in
                // groups of 4.
                skip(r, four_bits ? (value + 3) / 4 * 2 : (value + 1) / 2 * 2);
                if (!r.ok || line < 0 || x + value > w)
                    return false;
                x += value;
            }
            if (x - 1 > w)
                end_of_row = true;
        }
    }
}

enum { BI_RGB = 0, BI_RLE8 = 1, BI_RLE4 = 2, BI_BITFIELDS = 3 };

// Bytes per pixel of a bit-field picture by its masks, as load_bmp_pf chooses its depth; 0 for
// masks that it does not load.
int bit_field_pixel_bytes(Reader masks)
{
    const uint32_t red = read_le(masks, 4);
    skip(masks, 4);
    const uint32_t blue = read_le(masks, 4);
    if (blue == 0x001f && (red == 0x7c00 || red == 0xf800))
        return 2;
    if (blue == 0x0000ff && red == 0xff0000)
        return 4;
    return 0;
}

} // namespace

// The headers as read_bmfileheader, read_win_bminfoheader and read_os2_bminfoheader read them,
// then the pixels as load_bmp_pf's readers for each compression take them.
bool bmp_bytes_are_safe(const unsigned char *data, size_t size)
{
    enum { FILE_HEADER = 14, WINDOWS_HEADER = 40, OS2_HEADER = 12, MASKS = 12 };
    if (size < FILE_HEADER + OS2_HEADER || data[0] != 'B' || data[1] != 'M')
        return false;
    Reader file = {data, size, 10, true};
    const uint32_t offset = read_le(file, 4);
    const uint32_t header = read_le(file, 4);
    if ((header != WINDOWS_HEADER && header != OS2_HEADER) || size < FILE_HEADER + header)
        return false;
    const bool os2 = header == OS2_HEADER;
    // The sizes as the loader keeps them: OS/2's in 16 bits without a sign, Windows' in 32 bits,
    // where a negative height (rows stored from the top) turns into a huge one.
    const int side_bytes = os2 ? 2 : 4;
    const uint32_t w = read_le(file, side_bytes);
    const uint32_t h = read_le(file, side_bytes);
    skip(file, 2); // planes
    const unsigned bits = read_le(file, 2);
    const uint32_t compression = os2 ? uint32_t{BI_RGB} : read_le(file, 4);
    if (w == 0 || h == 0 || w > PICTURE_MAX_SIDE || h > PICTURE_MAX_SIDE ||
        uint64_t{w} * h > PICTURE_MAX_PIXELS)
        return false;

    // The loader reads the pixels right after what it takes for the palette, all up to the
    // stated data offset, or right after the masks of a bit-field picture; the offset itself
    // it never seeks to.
    Reader pixels = {data, size, FILE_HEADER + header, true};
    int bit_field_bytes = 0;
    if (compression == BI_BITFIELDS) {
        if (!has(pixels, MASKS))
            return false;
        bit_field_bytes = bit_field_pixel_bytes(pixels);
        skip(pixels, MASKS);
    } else {
        const int32_t palette = static_cast<int32_t>(offset - pixels.pos);
        if (palette > 0)
            skip(pixels, palette);
    }
    if (!pixels.ok)
        return false;
    const size_t pixel_bytes = size - pixels.pos;
    switch (compression) {
    case BI_RGB: {
        if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
            return false;
        const uint64_t row = (uint64_t{w} * bits + 31) / 32 * 4;
        return row * h <= pixel_bytes;
    }
    case BI_BITFIELDS: {
        const uint64_t row = (uint64_t{w} * bit_field_bytes + 3) / 4 * 4;
        return bit_field_bytes && row * h <= pixel_bytes;
    }
    case BI_RLE8:
        return bits == 8 && rle_is_safe(pixels, w, h, false);
    case BI_RLE4:
        return bits == 4 && rle_is_safe(pixels, w, h, true);
    default:
        return false;
    }
}

bool bitmap_file_is_safe(const char *name)
{
    std::vector<unsigned char> bytes;
    return read_start(name, bytes) && bmp_bytes_are_safe(bytes.data(), bytes.size());
}
