// make_font_grid: rasterises a TrueType font into the glyph grid that Allegro's dat tool
// imports as a monochrome font (characters 32..126 in boxes separated by colour 255).
#include <allegro.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cerrno>
#include <cstdio>
#include <cstdlib>

// Both ends count, so there are 95 characters: five full rows of 16 and a sixth of 15.
enum { FIRST_CHAR = 32, LAST_CHAR = 126, GLYPHS_PER_ROW = 16 };
enum { SEPARATOR = 255, PAPER = 0, INK = 1 };
// FreeType's grey levels at or above this become ink: the font stays one colour, so text
// takes the colour it is drawn in.
enum { INK_THRESHOLD = 128 };

static int fail(const char *what, const char *name)
{
    std::fprintf(stderr, "make_font_grid: %s: %s\n", what, name);
    return 1;
}

int main(int argc, char **argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: make_font_grid FONT.ttf PIXEL_SIZE OUT.bmp\n");
        return 2;
    }
    const char *font_path = argv[1];
    const int pixel_size = std::atoi(argv[2]);
    const char *out_path = argv[3];

    FT_Library library;
    FT_Face face;
    // The second call needs the library set up by the first; the || skips it when that one failed.
    if (FT_Init_FreeType(&library) || FT_New_Face(library, font_path, 0, &face))
        return fail("cannot open font", font_path);
    if (FT_Set_Pixel_Sizes(face, 0, pixel_size))
        return fail("cannot set size", argv[2]);

    // FreeType gives metrics in 64ths of a pixel, and the descender is negative below the
    // baseline. An ascender of 768 and a descender of -192 give an ascent of 12 and a height of 12
    // + 3 = 15.
    const int ascent = static_cast<int>(face->size->metrics.ascender >> 6);
    const int height = ascent - static_cast<int>(face->size->metrics.descender >> 6);

    int cell_width[LAST_CHAR - FIRST_CHAR + 1];
    int row_width[(LAST_CHAR - FIRST_CHAR) / GLYPHS_PER_ROW + 1] = {0};
    // The first pass only measures: the bitmap's size must be known before a glyph can be drawn.
    for (int c = FIRST_CHAR; c <= LAST_CHAR; c++) {
        if (FT_Load_Char(face, c, FT_LOAD_DEFAULT))
            return fail("cannot load glyph of", font_path);
        // Adding 32 rounds to the nearest pixel: 352 (5.5 pixels) becomes 384 >> 6 = 6.
        const int advance = static_cast<int>((face->glyph->advance.x + 32) >> 6);
        cell_width[c - FIRST_CHAR] = advance > 0 ? advance : 1;
        row_width[(c - FIRST_CHAR) / GLYPHS_PER_ROW] += cell_width[c - FIRST_CHAR] + 1;
    }
    int grid_width = 0;
    for (int w : row_width)
        grid_width = w > grid_width ? w : grid_width;
    const int rows = sizeof row_width / sizeof row_width[0];

    install_allegro(SYSTEM_NONE, &errno, atexit);
    // Each cell counts one separator line of its own; the extra column and row close the grid on
    // its far sides.
    BITMAP *grid = create_bitmap_ex(8, grid_width + 1, rows * (height + 1) + 1);
    clear_to_color(grid, SEPARATOR);

    for (int c = FIRST_CHAR; c <= LAST_CHAR; c++) {
        const int n = c - FIRST_CHAR;
        const int top = (n / GLYPHS_PER_ROW) * (height + 1) + 1;
        int left = 1;
        // Sums the cells before this one in its row: for n = 18, k runs over 16 and 17.
        for (int k = n - n % GLYPHS_PER_ROW; k < n; k++)
            left += cell_width[k] + 1;
        const int width = cell_width[n];
        rectfill(grid, left, top, left + width - 1, top + height - 1, PAPER);

        FT_Load_Char(face, c, FT_LOAD_RENDER);
        const FT_Bitmap &glyph = face->glyph->bitmap;
        const int x0 = left + face->glyph->bitmap_left;
        // bitmap_top counts upwards from the baseline, which lies at top + ascent: with an ascent
        // of 12, a glyph with bitmap_top 9 starts 3 pixels below the cell's top.
        const int y0 = top + ascent - face->glyph->bitmap_top;
        for (unsigned y = 0; y < glyph.rows; y++) {
            for (unsigned x = 0; x < glyph.width; x++) {
                const int px = x0 + static_cast<int>(x);
                const int py = y0 + static_cast<int>(y);
                // A glyph may reach beyond its advance width. What sticks out is cut off, since
                // ink on a separator would break the box's border.
                const bool inside =
                    px >= left && px < left + width && py >= top && py < top + height;
                if (inside && glyph.buffer[y * glyph.pitch + x] >= INK_THRESHOLD)
                    putpixel(grid, px, py, INK);
            }
        }
    }

    if (save_bmp(out_path, grid, default_palette) != 0)
        return fail("cannot write", out_path);
    destroy_bitmap(grid);
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    return 0;
}
