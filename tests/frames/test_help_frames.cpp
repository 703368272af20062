// test_help_frames.cpp: single frames of the help screen, and the palette that every screen
// draws with.
#include "frame_fixture.h"

namespace {

// The tests call help_frame directly and read what it drew from buffer. A test that passes
// {picture} still owns the bitmap and destroys it itself; a state from help_screen_enter is given
// back through help_screen_leave.
class HelpFrame : public FrameTest {
  protected:
    // A picture whose every pixel tells where it came from.
    static BITMAP *pattern(int w, int h)
    {
        BITMAP *picture = create_bitmap(w, h);
        // Values run from 100 to 249. A step right adds 7 and a step down adds 13, modulo 150, so
        // a picture drawn one pixel off shows wrong colours: (0, 0) is 100, (1, 0) is 107 and (0,
        // 1) is 113.
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w; x++)
                putpixel(picture, x, y, 100 + (x * 7 + y * 13) % 150);
        return picture;
    }
};

TEST_F(HelpFrame, ShowsThePictureAtItsPlaceWithTheHintOnTop)
{
    // 595 x 465 is exactly what 640 x 480 leaves to the right of and below the corner at (45, 15).
    BITMAP *picture = pattern(595, 465);
    help_frame({picture});
    // Picture row 454 lands on screen row 469, the last one above the hint, and column 594 on 639,
    // the last of the screen.
    for (int y : {0, 100, 454})
        for (int x : {0, 300, 594})
            EXPECT_EQ(getpixel(buffer, 45 + x, 15 + y), getpixel(picture, x, y)) << x << "," << y;
    EXPECT_EQ(getpixel(buffer, 44, 15), BACKGROUND_COLOUR);
    EXPECT_EQ(getpixel(buffer, 45, 14), BACKGROUND_COLOUR);

    // The hint's glyph pixels are green; the gaps between them show the picture.
    BITMAP *hint = create_bitmap(text_length(font, "Zurueck ESC"), text_height(font));
    // Cleared to 0 and then drawn in 255, this bitmap is a mask: non-zero means glyph.
    clear_to_color(hint, 0);
    textout_ex(hint, font, "Zurueck ESC", 0, 0, 255, -1);
    int ink = 0;
    for (int y = 0; y < hint->h; y++)
        for (int x = 0; x < hint->w; x++) {
            // The hint starts at (300, 470), over picture pixel (300 - 45, 470 - 15) = (255, 455).
            const int expected =
                getpixel(hint, x, y) ? PAL_GREEN : getpixel(picture, 255 + x, 455 + y);
            ink += getpixel(hint, x, y) != 0;
            ASSERT_EQ(getpixel(buffer, 300 + x, 470 + y), expected) << x << "," << y;
        }
    // With an empty mask the loop would compare picture pixels alone and pass without a hint.
    EXPECT_GT(ink, 20);
    destroy_bitmap(hint);
    destroy_bitmap(picture);
}

TEST_F(HelpFrame, CutsALargePictureAtTheWindowsEdges)
{
    BITMAP *picture = pattern(5000, 5000);
    help_frame({picture});
    // Screen column 639 is picture column 639 - 45 = 594: the picture is cut there, not scaled to
    // fit.
    EXPECT_EQ(getpixel(buffer, 639, 20), getpixel(picture, 594, 5));
    EXPECT_EQ(getpixel(buffer, 639, 14), BACKGROUND_COLOUR);
    EXPECT_EQ(getpixel(buffer, 600, 469), getpixel(picture, 555, 454));
    destroy_bitmap(picture);
}

TEST_F(HelpFrame, WithoutAPictureShowsTheClearedScreenAndItsHint)
{
    help_frame({nullptr});
    EXPECT_TRUE(text_at(300, 470, font, PAL_GREEN, "Zurueck ESC"));
    int other = 0;
    // The scan stops before row 470, where the hint begins.
    for (int y = 0; y < 470; y++)
        for (int x = 0; x < 640; x++)
            other += getpixel(buffer, x, y) != BACKGROUND_COLOUR;
    EXPECT_EQ(other, 0);
}

TEST_F(HelpFrame, ShowsTheBuiltHelpPicture)
{
    HelpScreenState state = help_screen_enter();
    // The lines below dereference the picture, so a null one has to stop the test here.
    ASSERT_NE(state.picture, nullptr);
    help_frame(state);
    for (int y = 0; y < state.picture->h; y += 37)
        for (int x = 0; x < state.picture->w; x += 29)
            ASSERT_EQ(getpixel(buffer, 45 + x, 15 + y), getpixel(state.picture, x, y))
                << x << "," << y;
    help_screen_leave(state);
    // Leaving must also reset the pointer, so that the state keeps no reference to a freed bitmap.
    EXPECT_EQ(state.picture, nullptr);
}

// The card's rows, its example and the way back, in the words the card prints.
TEST_F(HelpFrame, ItsTextReadsTheCard)
{
    const std::string text = help_screen_text();
    // The leading space and closing full stop tie a part to a whole sentence, so a longer value
    // cannot match by accident.
    for (const char *part :
         {"Hilfe: Farbcode für Widerstände.", " schwarz: 0, x 1 Ohm, -.",
          " grün: 5, x 100 kOhm, 0.5%.", " weiß: 9, x 1 GOhm, -.", " silber: -, x 0.01 Ohm, 10%.",
          " Beispiel (4 Ringe): gelb violett rot gold = 47 x 100 Ohm = 4700 Ohm, 5%.",
          " 5 Ringe: Aendern der Ringe mit den Tasten 1,2,3,4,5 bzw. Q,W,E,R,T."})
        EXPECT_NE(text.find(part), std::string::npos) << part << " in " << text;
    EXPECT_EQ(text.substr(text.size() - 13), " Zurueck ESC.");
}

TEST_F(HelpFrame, EscapeHeldOnEntryReturnsBeforeAnyFrame)
{
    // Red is the marker: a single frame would replace it at the hint's corner with green or the
    // background.
    clear_to_color(buffer, PAL_RED);
    key[KEY_ESC] = 1;
    help_screen();
    EXPECT_EQ(getpixel(buffer, 300, 470), PAL_RED);
}

TEST(StartUp, OpensTheModeAndTheBackBufferAndDrawsTextTransparently)
{
    EXPECT_EQ(SCREEN_W, 640);
    EXPECT_EQ(SCREEN_H, 480);
    EXPECT_EQ(bitmap_color_depth(screen), 8);
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(buffer->w, 640);
    EXPECT_EQ(buffer->h, 480);
    EXPECT_EQ(bitmap_color_depth(buffer), 8);

    clear_to_color(buffer, BODY_COLOUR);
    textprintf(buffer, font, 0, 0, PAL_BLACK, "I");
    textprintf(buffer, font_normal, 0, 20, PAL_BLACK, "I");
    int body = 0, ink = 0;
    for (int y = 0; y < 40; y++)
        for (int x = 0; x < 8; x++) {
            const int c = getpixel(buffer, x, y);
            body += c == BODY_COLOUR;
            ink += c == PAL_BLACK;
        }
    // The 8 x 40 area holds 320 pixels. A text background of a third colour would make the sum
    // fall short.
    EXPECT_EQ(body + ink, 8 * 40);
    EXPECT_GT(body, ink);
}

TEST(Presentation, CopiesTheWholeBufferToTheScreen)
{
    clear_to_color(buffer, BACKGROUND_COLOUR);
    putpixel(buffer, 639, 479, PAL_RED);
    show_buffer();
    EXPECT_EQ(getpixel(screen, 0, 0), BACKGROUND_COLOUR);
    EXPECT_EQ(getpixel(screen, 320, 240), BACKGROUND_COLOUR);
    EXPECT_EQ(getpixel(screen, 639, 479), PAL_RED);
}

TEST(Palette, NamedIndicesHaveTheirColoursInTheDefaultPalette)
{
    const struct {
        int index, r, g, b;
    } colours[] = {
        {PAL_BLUE, 0, 0, 42},       {PAL_GREEN, 0, 42, 0},   {PAL_VIOLET, 42, 0, 42},
        {PAL_SILVER, 42, 42, 42},   {PAL_GREY, 21, 21, 21},  {PAL_LIGHT_CYAN, 21, 63, 63},
        {PAL_YELLOW, 63, 63, 21},   {PAL_WHITE, 63, 63, 63}, {PAL_BLACK, 0, 0, 0},
        {PAL_MID_GREY, 32, 32, 32}, {PAL_RED, 63, 0, 0},     {PAL_ORANGE, 63, 31, 0},
        {PAL_GOLD, 63, 47, 0},      {PAL_BEIGE, 63, 47, 31}, {PAL_BROWN, 28, 14, 0},
    };
    PALETTE palette;
    get_palette(palette);
    for (const auto &c : colours) {
        EXPECT_EQ(palette[c.index].r, c.r) << "index " << c.index;
        EXPECT_EQ(palette[c.index].g, c.g) << "index " << c.index;
        EXPECT_EQ(palette[c.index].b, c.b) << "index " << c.index;
    }
    // In an 8-bit mode makecol returns the index of a near palette entry. 128 of 255 is 32 on the
    // palette's scale of 0 to 63, which is the mid grey's own value.
    EXPECT_EQ(makecol(255, 128, 0), PAL_ORANGE);
    EXPECT_EQ(makecol(128, 128, 128), PAL_MID_GREY);
}

} // namespace
