// safe_files.cpp: font files and help pictures in the forms the library reads, made with `dat`
// from the build's glyph grids and picture and with the library's own packfile and chunk writers.
#include "safe_files.h"

#include "file_bytes.h"

#include <allegro.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>

namespace {

using Bytes = std::vector<unsigned char>;

void put_be(Bytes &out, uint32_t value, int bytes)
{
    for (int i = bytes - 1; i >= 0; i--)
        out.push_back(value >> (8 * i) & 255);
}

void put_le(Bytes &out, uint32_t value, int bytes)
{
    const Bytes b = little_endian(value, bytes);
    out.insert(out.end(), b.begin(), b.end());
}

// An object of a datafile: its bytes, or for a nested datafile its objects.
struct Object {
    int type;
    Bytes bytes;
    std::vector<Object> objects;
    bool packed;
};

void write_objects(PACKFILE *f, const std::vector<Object> &objects)
{
    static const char NAME[] = "OBJECT";
    pack_mputl(objects.size(), f);
    for (const Object &o : objects) {
        pack_mputl(DAT_PROPERTY, f);
        pack_mputl(DAT_NAME, f);
        pack_mputl(sizeof NAME - 1, f);
        pack_fwrite(NAME, sizeof NAME - 1, f);
        pack_mputl(o.type, f);
        PACKFILE *chunk = pack_fopen_chunk(f, o.packed);
        if (o.type == DAT_FILE)
            write_objects(chunk, o.objects);
        else
            pack_fwrite(o.bytes.data(), o.bytes.size(), chunk);
        pack_fclose_chunk(chunk);
    }
}

void write_datafile(const std::string &path, const std::vector<Object> &objects)
{
    PACKFILE *f = pack_fopen(path.c_str(), F_WRITE_NOPACK);
    if (!f)
        throw std::runtime_error("cannot write " + path);
    pack_mputl(DAT_MAGIC, f);
    write_objects(f, objects);
    pack_fclose(f);
}

void run(const std::string &command)
{
    if (std::system((command + " > /dev/null").c_str()) != 0)
        throw std::runtime_error("failed: " + command);
}

// A glyph as ink, row by row.
struct Glyph {
    int w, h;
    std::vector<bool> ink;
};

enum { FIRST_CHAR = ' ', LAST_CHAR = '~' };

std::vector<Glyph> glyphs_of(FONT *font)
{
    std::vector<Glyph> glyphs;
    for (int c = FIRST_CHAR; c <= LAST_CHAR; c++) {
        const char text[2] = {static_cast<char>(c), 0};
        Glyph g = {text_length(font, text), text_height(font), {}};
        g.ink.resize(g.w * g.h);
        if (g.w > 0) {
            BITMAP *b = create_bitmap_ex(8, g.w, g.h);
            clear_to_color(b, 0);
            textout_ex(b, font, text, 0, 0, 1, -1);
            for (int y = 0; y < g.h; y++)
                for (int x = 0; x < g.w; x++)
                    g.ink[y * g.w + x] = getpixel(b, x, y) != 0;
            destroy_bitmap(b);
        }
        glyphs.push_back(g);
    }
    return glyphs;
}

void put_mono_glyph(Bytes &out, const Glyph &g)
{
    put_be(out, g.w, 2);
    put_be(out, g.h, 2);
    for (int y = 0; y < g.h; y++)
        for (int bx = 0; bx < (g.w + 7) / 8; bx++) {
            int byte = 0;
            for (int i = 0; i < 8; i++)
                if (bx * 8 + i < g.w && g.ink[y * g.w + bx * 8 + i])
                    byte |= 0x80 >> i;
            out.push_back(byte);
        }
}

void put_colour_glyph(Bytes &out, const Glyph &g)
{
    put_be(out, g.w, 2);
    put_be(out, g.h, 2);
    for (bool ink : g.ink)
        out.push_back(ink ? 15 : 0);
}

// A font of the current format, its glyphs from `first` on split into ranges that begin at
// `starts`, every range marked with `depth`.
Bytes ranged_font(const std::vector<Glyph> &glyphs, int first, const std::vector<int> &starts,
                  int depth)
{
    Bytes out;
    put_be(out, 0, 2);
    put_be(out, starts.size(), 2);
    for (size_t r = 0; r < starts.size(); r++) {
        const int end = r + 1 < starts.size() ? starts[r + 1] : glyphs.size();
        put_be(out, depth, 1);
        put_be(out, first + starts[r], 4);
        put_be(out, first + end - 1, 4);
        for (int i = starts[r]; i < end; i++) {
            if (depth == 1 || depth == 255)
                put_mono_glyph(out, glyphs[i]);
            else
                put_colour_glyph(out, glyphs[i]);
        }
    }
    return out;
}

// The older proportional format; it holds fewer glyphs than the 224 that the loader makes.
Bytes proportional_font(const std::vector<Glyph> &glyphs)
{
    Bytes out;
    put_be(out, 0xffff, 2);
    for (const Glyph &g : glyphs)
        put_colour_glyph(out, g);
    return out;
}

// Glyphs 8 pixels wide for the 224 characters of the older fixed-height format.
enum { FIXED_GLYPHS = 224 };

unsigned char pattern_row(int glyph, int y) { return (glyph * 37 + y * 11) & 0xff; }

Bytes fixed_font(int height)
{
    Bytes out;
    put_be(out, height, 2);
    for (int c = 0; c < FIXED_GLYPHS; c++)
        for (int y = 0; y < height; y++)
            out.push_back(pattern_row(c, y));
    return out;
}

std::vector<Glyph> pattern_glyphs(int height)
{
    std::vector<Glyph> glyphs;
    for (int c = 0; c < FIXED_GLYPHS; c++) {
        Glyph g = {8, height, std::vector<bool>(8 * height)};
        for (int y = 0; y < height; y++)
            for (int x = 0; x < 8; x++)
                g.ink[y * 8 + x] = pattern_row(c, y) & (0x80 >> x);
        glyphs.push_back(g);
    }
    return glyphs;
}

Bytes sample(int bits, bool stereo, int length)
{
    Bytes out;
    put_be(out, stereo ? -bits : bits, 2);
    put_be(out, 11025, 2);
    put_be(out, length, 4);
    for (int i = 0; i < length * (stereo ? 2 : 1) * (bits == 8 ? 1 : 2); i++)
        out.push_back(i * 7);
    return out;
}

Bytes midi()
{
    Bytes out;
    put_be(out, 96, 2);
    const Bytes track = {0x00, 0x90, 0x3c, 0x40, 0x60, 0x80, 0x3c, 0x40, 0x00, 0xff, 0x2f, 0x00};
    for (int i = 0; i < 32; i++) {
        put_be(out, i < 2 ? track.size() : 0, 4);
        if (i < 2)
            out.insert(out.end(), track.begin(), track.end());
    }
    return out;
}

// 500 frames of 16-bit stereo at 11025 Hz in RIFF WAVE form.
void write_wav(const std::string &path)
{
    enum { FRAMES = 500, CHANNELS = 2, BYTES = 2, RATE = 11025 };
    const long data = FRAMES * CHANNELS * BYTES;
    PACKFILE *f = pack_fopen(path.c_str(), F_WRITE);
    if (!f)
        throw std::runtime_error("cannot write " + path);
    pack_fputs("RIFF", f);
    pack_iputl(36 + data, f);
    pack_fputs("WAVEfmt ", f);
    pack_iputl(16, f);
    pack_iputw(1, f); // PCM
    pack_iputw(CHANNELS, f);
    pack_iputl(RATE, f);
    pack_iputl(RATE * CHANNELS * BYTES, f);
    pack_iputw(CHANNELS * BYTES, f);
    pack_iputw(8 * BYTES, f);
    pack_fputs("data", f);
    pack_iputl(data, f);
    for (int i = 0; i < FRAMES * CHANNELS; i++)
        pack_iputw(i * 131 & 0xffff, f);
    pack_fclose(f);
}

// Four bands, each an exact colour of the default palette, and a pattern of palette indices.
const int BANDS[] = {40, 2, 1, 14};
int band_index(int x, int) { return BANDS[x / 25 % 4]; }
int pattern_index(int x, int y) { return 100 + (x * 7 + y * 13) % 150; }
int four_bit_index(int x, int y) { return (x / 7 + y / 5) % 16; }
int one_bit_index(int x, int y) { return (x + y) / 8 % 2; }

// A BMP with the header of Windows (40 bytes) or OS/2 (12 bytes) and the palette entries that
// `bits` holds, its rows stored from the bottom up and padded to 4 bytes.
Bytes bmp(bool os2, int w, int h, int bits, int (*index)(int, int))
{
    const int entries = bits <= 8 ? 1 << bits : 0;
    const int header = os2 ? 12 : 40;
    const int offset = 14 + header + entries * (os2 ? 3 : 4);
    Bytes pixels;
    for (int y = h - 1; y >= 0; y--) {
        Bytes row;
        for (int x = 0; x < w; x += 8 / std::min(bits, 8)) {
            if (bits == 24) {
                const RGB &c = default_palette[index(x, y)];
                row.insert(row.end(), {static_cast<unsigned char>(_rgb_scale_6[c.b]),
                                       static_cast<unsigned char>(_rgb_scale_6[c.g]),
                                       static_cast<unsigned char>(_rgb_scale_6[c.r])});
                continue;
            }
            int byte = 0;
            for (int i = 0; i < 8 / bits; i++)
                byte = byte << bits | (x + i < w ? index(x + i, y) : 0);
            row.push_back(byte);
        }
        row.resize((row.size() + 3) / 4 * 4, 0);
        pixels.insert(pixels.end(), row.begin(), row.end());
    }
    Bytes out = {'B', 'M'};
    put_le(out, offset + pixels.size(), 4);
    put_le(out, 0, 4);
    put_le(out, offset, 4);
    put_le(out, header, 4);
    if (os2) {
        put_le(out, w, 2);
        put_le(out, h, 2);
        put_le(out, 1, 2);
        put_le(out, bits, 2);
    } else {
        for (uint32_t v : {uint32_t(w), uint32_t(h)})
            put_le(out, v, 4);
        put_le(out, 1, 2);
        put_le(out, bits, 2);
        for (uint32_t v : {0u, uint32_t(pixels.size()), 2835u, 2835u, 0u, 0u})
            put_le(out, v, 4);
    }
    for (int i = 0; i < entries; i++) {
        const RGB &c = default_palette[i];
        out.insert(out.end(), {static_cast<unsigned char>(_rgb_scale_6[c.b]),
                               static_cast<unsigned char>(_rgb_scale_6[c.g]),
                               static_cast<unsigned char>(_rgb_scale_6[c.r])});
        if (!os2)
            out.push_back(0);
    }
    out.insert(out.end(), pixels.begin(), pixels.end());
    return out;
}

// 8-bit bands coded in RLE8: runs of 25 pixels, an end of line for every row, then the end of
// the picture.
Bytes rle8_bands(int w, int h)
{
    Bytes plain = bmp(false, w, h, 8, band_index);
    plain.resize(14 + 40 + 1024);
    Bytes codes;
    for (int y = h - 1; y >= 0; y--) {
        for (int x = 0; x < w; x += 25)
            codes.insert(codes.end(), {25, static_cast<unsigned char>(band_index(x, y))});
        codes.insert(codes.end(), {0, 0});
    }
    codes.insert(codes.end(), {0, 1});
    const Bytes compression = little_endian(1, 4), size = little_endian(codes.size(), 4);
    std::copy(compression.begin(), compression.end(), plain.begin() + 30);
    std::copy(size.begin(), size.end(), plain.begin() + 34);
    plain.insert(plain.end(), codes.begin(), codes.end());
    const Bytes file_size = little_endian(plain.size(), 4);
    std::copy(file_size.begin(), file_size.end(), plain.begin() + 2);
    return plain;
}

} // namespace

std::vector<FontFile> write_safe_font_files(const std::string &data_dir, const std::string &dir)
{
    const std::string built = data_dir + "/fonts.dat";
    const std::string grids =
        " -a -t FONT " + data_dir + "/font0_normal.bmp " + data_dir + "/font1_highlight.bmp";
    const std::string picture = data_dir + "/hilf.bmp";
    std::vector<FontFile> files;
    // Made with `dat`: the fonts first, then further objects, in one call each.
    const auto with_dat = [&](const std::string &what, const std::string &name,
                              const std::string &flags, const std::vector<std::string> &more) {
        const std::string path = dir + "/" + name;
        std::remove(path.c_str());
        run("dat -n0 " + flags + " " + path + grids);
        for (const std::string &add : more)
            run("dat -n0 " + flags + " " + path + " -a " + add);
        files.push_back({what, path, built});
    };
    with_dat("dat, not packed", "c0.dat", "-c0", {});
    with_dat("dat, objects packed one by one", "c1.dat", "-c1", {});
    with_dat("dat, the whole file packed", "c2.dat", "-c2", {});
    with_dat("dat, then a bitmap packed by itself", "bitmap.dat", "-c1",
             {"-t BMP -bpp 8 " + picture});
    with_dat("dat, then a 24-bit bitmap in a packed file", "bitmap24.dat", "-c2",
             {"-t BMP -bpp 24 " + picture});
    with_dat(
        "dat, then RLE sprites of 8, 16 and 32 bits", "rle.dat", "-c0",
        {"-t RLE -bpp 8 " + picture, "-t RLE -bpp 16 " + picture, "-t RLE -bpp 32 " + picture});
    with_dat("dat, then compiled sprites", "compiled.dat", "-c1",
             {"-t CMP -bpp 8 " + picture, "-t XCMP -bpp 16 " + picture});
    with_dat("dat, then a palette", "palette.dat", "-c0", {"-t PAL " + picture});
    with_dat("dat, then a DATA object", "data.dat", "-c0", {"-t DATA " + picture});

    // A sample as a WAV file, written with the library's packfile writer, grabbed by dat.
    const std::string wav = dir + "/tone.wav";
    write_wav(wav);
    with_dat("dat, then a sample", "sample.dat", "-c1", {"-t SAMP " + wav});

    const std::string inner = dir + "/inner.dat";
    std::remove(inner.c_str());
    run("dat -n0 -c1 " + inner + grids);
    run("dat -n0 -c1 " + inner + " -a -t BMP -bpp 8 " + picture);
    with_dat("dat, then a nested datafile", "nested.dat", "-c0", {"-t FILE " + inner});

    // Written object by object with the library's packfile and chunk writers.
    DATAFILE *data = load_datafile(built.c_str());
    if (!data)
        throw std::runtime_error("cannot load " + built);
    const std::vector<Glyph> normal = glyphs_of(static_cast<FONT *>(data[0].dat));
    const std::vector<Glyph> highlight = glyphs_of(static_cast<FONT *>(data[1].dat));
    unload_datafile(data);
    const auto written = [&](const std::string &what, const std::string &name,
                             const std::vector<Object> &objects, const std::string &reference) {
        write_datafile(dir + "/" + name, objects);
        files.push_back({what, dir + "/" + name, reference});
    };
    written("one-colour glyphs marked 255, in three ranges", "mono_ranges.dat",
            {{DAT_FONT, ranged_font(normal, FIRST_CHAR, {0, 1, 40}, 255), {}, false},
             {DAT_FONT, ranged_font(highlight, FIRST_CHAR, {0, 60}, 1), {}, true}},
            built);
    written("8-bit colour glyphs", "colour.dat",
            {{DAT_FONT, ranged_font(normal, FIRST_CHAR, {0}, 8), {}, false},
             {DAT_FONT, ranged_font(highlight, FIRST_CHAR, {0, 10}, 8), {}, false}},
            built);
    written("colour glyphs of the older mark 0, packed", "colour_old_mark.dat",
            {{DAT_FONT, ranged_font(normal, FIRST_CHAR, {0, 30}, 0), {}, true},
             {DAT_FONT, ranged_font(highlight, FIRST_CHAR, {0}, 0), {}, true}},
            built);
    written("the older proportional format", "proportional.dat",
            {{DAT_FONT, proportional_font(normal), {}, false},
             {DAT_FONT, proportional_font(highlight), {}, true}},
            built);
    for (const auto &heights : {std::pair<int, int>{6, 13}, std::pair<int, int>{30, 1}}) {
        const std::string name =
            "fixed_" + std::to_string(heights.first) + "_" + std::to_string(heights.second);
        written(
            name + ": the same glyphs in the current format", name + "_current.dat",
            {{DAT_FONT, ranged_font(pattern_glyphs(heights.first), FIRST_CHAR, {0}, 1), {}, false},
             {DAT_FONT,
              ranged_font(pattern_glyphs(heights.second), FIRST_CHAR, {0}, 1),
              {},
              false}},
            "");
        written("the older fixed-height format, heights " + std::to_string(heights.first) +
                    " and " + std::to_string(heights.second),
                name + ".dat",
                {{DAT_FONT, fixed_font(heights.first), {}, false},
                 {DAT_FONT, fixed_font(heights.second), {}, true}},
                files.back().path);
    }
    written("fonts, then samples, MIDI and a nested datafile, packed one by one", "mixed.dat",
            {{DAT_FONT, ranged_font(normal, FIRST_CHAR, {0}, 1), {}, true},
             {DAT_FONT, ranged_font(highlight, FIRST_CHAR, {0}, 1), {}, true},
             {DAT_SAMPLE, sample(8, false, 300), {}, true},
             {DAT_SAMPLE, sample(16, true, 200), {}, false},
             {DAT_MIDI, midi(), {}, true},
             {DAT_FILE,
              {},
              {{DAT_FONT, ranged_font(normal, FIRST_CHAR, {0}, 1), {}, true},
               {DAT_FILE, {}, {{DAT_ID('X', 'Y', 'Z', ' '), {1, 2, 3}, {}, true}}, false}},
              true}},
            built);
    return files;
}

std::vector<PictureFile> safe_pictures()
{
    Bytes short_palette = bmp(false, 64, 30, 8, one_bit_index);
    // Only two palette entries before the pixels: the loader reads the pixels from the offset.
    const size_t full = 14 + 40 + 1024, cut = 14 + 40 + 8;
    short_palette.erase(short_palette.begin() + cut, short_palette.begin() + full);
    const Bytes offset = little_endian(cut, 4);
    std::copy(offset.begin(), offset.end(), short_palette.begin() + 10);
    return {
        {"Windows, 8 bits", bmp(false, 300, 200, 8, pattern_index), 300, 200, 8, pattern_index},
        {"Windows, 24 bits", bmp(false, 200, 100, 24, band_index), 200, 100, 24, band_index},
        {"Windows, 4 bits", bmp(false, 77, 41, 4, four_bit_index), 77, 41, 4, four_bit_index},
        {"Windows, 8 bits after a short palette", short_palette, 64, 30, 8, one_bit_index},
        {"Windows, RLE8", rle8_bands(200, 50), 200, 50, 8, band_index},
        {"OS/2, 8 bits", bmp(true, 123, 77, 8, pattern_index), 123, 77, 8, pattern_index},
        {"OS/2, 24 bits", bmp(true, 150, 60, 24, band_index), 150, 60, 24, band_index},
        {"OS/2, 1 bit", bmp(true, 61, 33, 1, one_bit_index), 61, 33, 1, one_bit_index},
    };
}
