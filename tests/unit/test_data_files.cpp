// test_data_files.cpp: the built font file and help picture hold what the program relies on.
#include "colour_code.h"
#include "data_files.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

// Walks the entries from 0 up to `index` because a datafile's array carries no count, just a
// closing DAT_END entry: a file with too few objects gives null here instead of a read past the
// array. An entry of another type gives null too. The font still belongs to `data` and is gone
// after unload_datafile.
static FONT *font_object(DATAFILE *data, int index)
{
    for (int i = 0; i <= index; i++) {
        if (data[i].type == DAT_END)
            return nullptr;
    }
    return data[index].type == DAT_FONT ? static_cast<FONT *>(data[index].dat) : nullptr;
}

TEST(FontFile, HoldsTwoMonochromeAsciiFontsThatFitTheScreens)
{
    DATAFILE *data = load_datafile(FONT_FILE);
    ASSERT_NE(data, nullptr);
    FONT *normal = font_object(data, 0);
    FONT *highlight = font_object(data, 1);
    ASSERT_NE(normal, nullptr);
    ASSERT_NE(highlight, nullptr);

    for (FONT *f : {normal, highlight}) {
        EXPECT_TRUE(is_mono_font(f));
        // Range -1 asks for the font as a whole, so this and the next line compare its lowest and
        // highest character; a gap between two ranges would not show.
        EXPECT_LE(get_font_range_begin(f, -1), 32);
        EXPECT_GE(get_font_range_end(f, -1), 126);
        // Menu items stand 50 pixels apart.
        EXPECT_LT(text_height(f), 50);
    }
    EXPECT_GT(text_height(highlight), text_height(normal));
    EXPECT_GT(text_length(highlight, "Tarvolin 5Ringe"), text_length(normal, "Tarvolin 5Ringe"));
    // The longest resistance line, drawn at x = 240.
    EXPECT_LE(240 + text_length(normal, "R = 998999982080.0 Ohm"), 640);
    unload_datafile(data);
}

TEST(HelpPicture, IsAnEightBitPictureInTheDefaultPaletteThatFitsAboveTheHint)
{
    std::FILE *file = std::fopen(HELP_PICTURE_FILE, "rb");
    ASSERT_NE(file, nullptr);
    // 30 bytes reach just past the 16-bit depth field at offsets 28 and 29. The depth is read from
    // the raw file because load_bitmap may convert the picture to the current colour depth.
    unsigned char header[30];
    ASSERT_EQ(std::fread(header, 1, sizeof header, file), sizeof header);
    std::fclose(file);
    EXPECT_EQ(header[28], 8) << "bits per pixel";

    PALETTE palette;
    BITMAP *picture = load_bitmap(HELP_PICTURE_FILE, palette);
    ASSERT_NE(picture, nullptr);
    EXPECT_LE(picture->w, 595);
    EXPECT_LE(picture->h, 455);
    // Pixels are palette indices, so they show the intended colours under the default palette only
    // if each entry agrees with it.
    for (int i = 0; i < PAL_SIZE; i++) {
        EXPECT_EQ(palette[i].r, default_palette[i].r) << "entry " << i;
        EXPECT_EQ(palette[i].g, default_palette[i].g) << "entry " << i;
        EXPECT_EQ(palette[i].b, default_palette[i].b) << "entry " << i;
    }
    destroy_bitmap(picture);
}

// The colours of the code in the card's row order, with their German names.
static const struct {
    int colour;
    const char *name;
} CARD_ROWS[] = {
    {PAL_BLACK, "schwarz"}, {PAL_BROWN, "braun"}, {PAL_RED, "rot"},   {PAL_ORANGE, "orange"},
    {PAL_YELLOW, "gelb"},   {PAL_GREEN, "gruen"}, {PAL_BLUE, "blau"}, {PAL_VIOLET, "violett"},
    {PAL_GREY, "grau"},     {PAL_WHITE, "weiss"}, {PAL_GOLD, "gold"}, {PAL_SILVER, "silber"},
};
// The card's table: the first row's text line, the row pitch, the swatch's columns and the
// left edge of each text column (name, digit, multiplier, tolerance), with the column's width.
enum { FIRST_ROW_Y = 73, ROW_PITCH = 17, SWATCH_LEFT = 12, SWATCH_RIGHT = 47 };
// Each pair is x and width; no box reaches into the next column, as 176 + 64 = 240 and 240 + 160 =
// 400.
static const int TEXT_COLUMNS[][2] = {{60, 100}, {176, 64}, {240, 160}, {400, 180}};

// Searches two parallel tables and returns the label of the first row with this colour, or the
// dash that the card shows for none. Gold gives "-" as a digit, "x 0.1 Ohm" as a multiplier and
// "5%" as a tolerance.
static const char *label_of(const int *colours, const char *const *labels, int count, int colour)
{
    for (int i = 0; i < count; i++) {
        if (colours[i] == colour)
            return labels[i];
    }
    return "-";
}

// Pixels of `picture` at x, y unlike `text` in the built-in font, black on white, in a box of
// width w.
static int text_differs(BITMAP *picture, int x, int y, int w, const char *text)
{
    BITMAP *expected = create_bitmap_ex(8, w, text_height(font));
    clear_to_color(expected, PAL_WHITE);
    // Background -1 leaves the white untouched around the glyphs, so stray pixels in the card's
    // box count as well as missing ones.
    textout_ex(expected, font, text, 0, 0, PAL_BLACK, -1);
    int wrong = 0;
    for (int dy = 0; dy < expected->h; dy++)
        for (int dx = 0; dx < w; dx++)
            wrong += getpixel(picture, x + dx, y + dy) != getpixel(expected, dx, dy);
    destroy_bitmap(expected);
    return wrong;
}

TEST(HelpPicture, CardRowsShowTheColoursDigitsMultipliersAndTolerancesOfTheCode)
{
    BITMAP *picture = load_bitmap(HELP_PICTURE_FILE, nullptr);
    ASSERT_NE(picture, nullptr);
    for (size_t row = 0; row < sizeof CARD_ROWS / sizeof CARD_ROWS[0]; row++) {
        const int colour = CARD_ROWS[row].colour;
        // Row 0 lies at y = 73, the last, row 11, at 73 + 11 * 17 = 260.
        const int y = FIRST_ROW_Y + static_cast<int>(row) * ROW_PITCH;
        SCOPED_TRACE(CARD_ROWS[row].name);
        // Samples x = 13, 18 and so on to 43, inside the swatch's edges.
        for (int x = SWATCH_LEFT + 1; x < SWATCH_RIGHT; x += 5)
            EXPECT_EQ(getpixel(picture, x, y + 3), colour) << "swatch at " << x;
        // Same order as TEXT_COLUMNS, since one index picks both text and box.
        const char *const texts[] = {
            CARD_ROWS[row].name,
            label_of(digit_colours, digit_labels, DIGIT_COUNT, colour),
            label_of(multiplier_colours, multiplier_labels, MULTIPLIER_COUNT, colour),
            label_of(tolerance_colours, tolerance_labels, TOLERANCE_COUNT, colour),
        };
        for (int column = 0; column < 4; column++)
            EXPECT_EQ(text_differs(picture, TEXT_COLUMNS[column][0], y, TEXT_COLUMNS[column][1],
                                   texts[column]),
                      0)
                << "\"" << texts[column] << "\" at " << TEXT_COLUMNS[column][0] << "," << y;
    }
    destroy_bitmap(picture);
}

int main(int argc, char **argv)
{
    testing::InitGoogleTest(&argc, argv);
    // Must run before the tests, which load and draw bitmaps; SYSTEM_NONE does without a display.
    install_allegro(SYSTEM_NONE, &errno, atexit);
    return RUN_ALL_TESTS();
}
