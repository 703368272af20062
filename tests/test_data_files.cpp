// test_data_files.cpp: the built font file and help picture hold what the program relies on.
#include "app.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

// Gives null both when the datafile ends before index and when the object there is no font.
// DAT_END is the only mark of the array's length, so each entry up to index is looked at before
// data[index] is read.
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
        // With -1 Allegro answers for the whole font, so these two lines ask for a first character
        // at or below the space and a last one at or above the tilde.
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
    unsigned char header[30];
    ASSERT_EQ(std::fread(header, 1, sizeof header, file), sizeof header);
    std::fclose(file);
    // Byte 28 is the low byte of the BMP's bit count: 14 bytes of file header plus 14 into the
    // next. It is read from the file because load_bitmap may convert to another depth.
    EXPECT_EQ(header[28], 8) << "bits per pixel";

    PALETTE palette;
    BITMAP *picture = load_bitmap(HELP_PICTURE_FILE, palette);
    ASSERT_NE(picture, nullptr);
    // test_program.cpp finds the picture at 45,15: 45 + 595 = 640 is the window's right edge, and
    // 15 + 455 = 470 is the row where it looks for the hint.
    EXPECT_LE(picture->w, 595);
    EXPECT_LE(picture->h, 455);
    for (int i = 0; i < PAL_SIZE; i++) {
        EXPECT_EQ(palette[i].r, default_palette[i].r) << "entry " << i;
        EXPECT_EQ(palette[i].g, default_palette[i].g) << "entry " << i;
        EXPECT_EQ(palette[i].b, default_palette[i].b) << "entry " << i;
    }
    destroy_bitmap(picture);
}

int main(int argc, char **argv)
{
    testing::InitGoogleTest(&argc, argv);
    install_allegro(SYSTEM_NONE, &errno, atexit);
    return RUN_ALL_TESTS();
}
