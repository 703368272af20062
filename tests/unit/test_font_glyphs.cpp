// test_font_glyphs.cpp: every glyph of the built font file against FreeType's own rendering of
// the font and size that data/fonts.txt names for it.
#include <allegro.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

const char *const FONT_LIST = TARVOLIN_SOURCE_DIR "/data/fonts.txt";
const char *const FONT_FILE = "fonts.dat";
enum { FIRST_CHAR = 32, LAST_CHAR = 126 };

struct FontSource {
    std::string name;
    int pixel_size;
    std::string ttf;
};

// The lines of the font list that name a font, in object order.
std::vector<FontSource> font_sources()
{
    std::vector<FontSource> sources;
    std::ifstream list(FONT_LIST);
    for (std::string line; std::getline(list, line);) {
        if (line.empty() || line[0] < 'a' || line[0] > 'z')
            continue;
        std::istringstream fields(line);
        FontSource source;
        fields >> source.name >> source.pixel_size >> source.ttf;
        sources.push_back(source);
    }
    return sources;
}

// The ink of one glyph: its bounding box relative to the cell's top-left and its pixel count.
struct Ink {
    int left = 0, top = 0, right = -1, bottom = -1, count = 0;
    void add(int x, int y)
    {
        if (!count++) {
            left = right = x;
            top = bottom = y;
            return;
        }
        left = x < left ? x : left;
        right = x > right ? x : right;
        top = y < top ? y : top;
        bottom = y > bottom ? y : bottom;
    }
};

std::string describe(const Ink &ink)
{
    std::ostringstream text;
    text << ink.count << " pixels in " << ink.left << ".." << ink.right << " x " << ink.top << ".."
         << ink.bottom;
    return text.str();
}

Ink allegro_ink(FONT *f, int c)
{
    const char text[2] = {static_cast<char>(c), 0};
    BITMAP *cell = create_bitmap_ex(8, text_length(f, text), text_height(f));
    clear_to_color(cell, 0);
    textout_ex(cell, f, text, 0, 0, 1, -1);
    Ink ink;
    for (int y = 0; y < cell->h; y++)
        for (int x = 0; x < cell->w; x++)
            if (getpixel(cell, x, y))
                ink.add(x, y);
    destroy_bitmap(cell);
    return ink;
}

// FreeType's rendering, its pixels at least half covered, placed by its bearings on a baseline
// at the font's ascent. A font of the library keeps a glyph in a cell of its advance's width, so
// ink outside the cell (the hook of a bold J) cannot be held and is left out.
Ink freetype_ink(FT_Face face, int c, int cell_w, int cell_h)
{
    Ink ink;
    if (FT_Load_Char(face, c, FT_LOAD_RENDER))
        return ink;
    const FT_GlyphSlot glyph = face->glyph;
    const int ascent = static_cast<int>(face->size->metrics.ascender >> 6);
    for (unsigned row = 0; row < glyph->bitmap.rows; row++)
        for (unsigned col = 0; col < glyph->bitmap.width; col++) {
            const int x = glyph->bitmap_left + static_cast<int>(col);
            const int y = ascent - glyph->bitmap_top + static_cast<int>(row);
            const int coverage = glyph->bitmap.buffer[row * glyph->bitmap.pitch + col];
            if (2 * coverage >= 255 && x >= 0 && x < cell_w && y >= 0 && y < cell_h)
                ink.add(x, y);
        }
    return ink;
}

int off_by(int a, int b) { return a > b ? a - b : b - a; }

TEST(FontGlyphs, MatchFreeTypesRenderingOfTheirSourceWithinAPixel)
{
    const std::vector<FontSource> sources = font_sources();
    ASSERT_EQ(sources.size(), 2u) << FONT_LIST;
    DATAFILE *data = load_datafile(FONT_FILE);
    ASSERT_NE(data, nullptr);
    FT_Library library;
    ASSERT_EQ(FT_Init_FreeType(&library), 0);
    for (size_t i = 0; i < sources.size(); i++) {
        const FontSource &source = sources[i];
        SCOPED_TRACE(source.name);
        ASSERT_EQ(data[i].type, DAT_FONT);
        FONT *f = static_cast<FONT *>(data[i].dat);
        FT_Face face;
        ASSERT_EQ(FT_New_Face(library, source.ttf.c_str(), 0, &face), 0) << source.ttf;
        ASSERT_EQ(FT_Set_Pixel_Sizes(face, 0, source.pixel_size), 0);
        const int height = static_cast<int>((face->size->metrics.ascender >> 6) -
                                            (face->size->metrics.descender >> 6));
        EXPECT_EQ(text_height(f), height);
        for (int c = FIRST_CHAR; c <= LAST_CHAR; c++) {
            const char text[2] = {static_cast<char>(c), 0};
            const Ink got = allegro_ink(f, c);
            const Ink want = freetype_ink(face, c, text_length(f, text), height);
            EXPECT_EQ(text_length(f, text), static_cast<int>((face->glyph->advance.x + 32) >> 6))
                << "advance of '" << text << "'";
            // Within a pixel: each edge of the box, and the ink count within a quarter of the
            // box's rim.
            const int slack = (want.right - want.left + want.bottom - want.top + 2) / 2;
            const bool near =
                off_by(got.count, want.count) <= slack && off_by(got.left, want.left) <= 1 &&
                off_by(got.right, want.right) <= 1 && off_by(got.top, want.top) <= 1 &&
                off_by(got.bottom, want.bottom) <= 1;
            EXPECT_TRUE(near) << "'" << text << "': " << describe(got) << "; FreeType "
                              << describe(want);
        }
        FT_Done_Face(face);
    }
    FT_Done_FreeType(library);
    unload_datafile(data);
}

} // namespace

int main(int argc, char **argv)
{
    testing::InitGoogleTest(&argc, argv);
    install_allegro(SYSTEM_NONE, &errno, atexit);
    return RUN_ALL_TESTS();
}
