// test_ring_frames.cpp: single frames of the ring calculator in both variants.
#include "frame_fixture.h"

#include <chrono>
#include <cstdio>
#include <deque>
#include <functional>
#include <thread>

namespace {

// Both columns belong to the ring: 180 to 205 is 26 pixels wide, and 180 to 200 in the 5-ring
// table is 21.
struct Ring {
    int left, right;
};
const Ring RINGS_4[] = {{180, 205}, {235, 260}, {295, 320}, {355, 380}};
const Ring RINGS_5[] = {{180, 200}, {230, 250}, {280, 300}, {340, 360}, {400, 420}};
// The first and last rows of the body, both inclusive, so it is 81 pixels high.
const int BODY_TOP = 200, BODY_BOTTOM = 280;

// Tests enter screens through start(), change a setting by keys or directly, run ring_frame and
// read the rings and texts back from buffer. The fixture owns the entered states and leaves them
// at the end.
class RingFrame : public FrameTest {
  protected:
    void TearDown() override
    {
        // Keys and messages are reset first, then each state gives back the font file it loaded.
        FrameTest::TearDown();
        for (RingScreenState &state : entered)
            ring_screen_leave(state);
    }

    RingScreenState &start(int variant)
    {
        // The state is stored before the test uses it, so an assertion that ends the test early
        // still has its fonts unloaded in TearDown.
        entered.push_back(ring_screen_enter(variant));
        return entered.back();
    }

    static void stroke(RingScreenState &state, int scancode)
    {
        // A ring steps on release, so a stroke needs two frames: one that sees the key down and
        // one that sees it up again.
        key[scancode] = 1;
        ring_frame(state);
        key[scancode] = 0;
        ring_frame(state);
    }

    // push_back on a deque leaves references to its elements valid. Tests keep the reference from
    // one start() while they call it again, which a vector would break when it grows.
    std::deque<RingScreenState> entered;

    static const Ring &ring(int variant, int i)
    {
        return variant == RING_VARIANT_4 ? RINGS_4[i] : RINGS_5[i];
    }

    // The ring's colour, after checking that it fills exactly its columns over the body's height.
    static int ring_colour(int variant, int i)
    {
        const Ring &r = ring(variant, i);
        // The top left pixel sets the colour that the rest of the ring has to match on the top,
        // middle and bottom rows.
        const int colour = getpixel(buffer, r.left, BODY_TOP);
        for (int y : {BODY_TOP, 240, BODY_BOTTOM}) {
            for (int x = r.left; x <= r.right; x++) {
                if (getpixel(buffer, x, y) != colour)
                    return -1;
            }
        }
        // The columns next to the ring must show the body, otherwise the ring is too wide or
        // misplaced. The negative results, -1 for an uneven ring and -2 for a wrong edge, match no
        // expected colour and so fail the caller's comparison.
        if (getpixel(buffer, r.left - 1, 240) != BODY_COLOUR ||
            getpixel(buffer, r.right + 1, 240) != BODY_COLOUR)
            return -2;
        return colour;
    }
};

TEST_F(RingFrame, EntryShowsTheResistorAndItsFirstSetting)
{
    // On entry the setting is all zeros, but index 0 of the first ring means digit 1. Four rings
    // give 10 x 0.01 = 0.1 Ohm and five give 100 x 0.01 = 1.0 Ohm, each with 10% tolerance.
    const struct {
        int variant;
        std::vector<int> colours;
        const char *digits, *nominal, *minimum, *maximum;
    } cases[] = {
        {RING_VARIANT_4,
         {114, 16, 7, 7},
         "Ziffern = 1 0",
         "R = 0.1 Ohm",
         "Rmin= 0.09 Ohm",
         "Rmax= 0.11 Ohm"},
        {RING_VARIANT_5,
         {114, 16, 16, 7, 7},
         "Ziffern = 1 0 0",
         "R = 1.0 Ohm",
         "Rmin= 0.90 Ohm",
         "Rmax= 1.10 Ohm"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "variant " << c.variant);
        RingScreenState &state = start(c.variant);
        ring_frame(state);
        for (size_t i = 0; i < c.colours.size(); i++)
            EXPECT_EQ(ring_colour(c.variant, i), c.colours[i]) << "ring " << i;

        // Body 150..450 x 200..280 inclusive, leads 100..150 and 450..500 on y = 240.
        EXPECT_EQ(getpixel(buffer, 150, BODY_TOP), BODY_COLOUR);
        EXPECT_EQ(getpixel(buffer, 450, BODY_BOTTOM), BODY_COLOUR);
        EXPECT_EQ(getpixel(buffer, 150, BODY_TOP - 1), BACKGROUND_COLOUR);
        EXPECT_EQ(getpixel(buffer, 450, BODY_BOTTOM + 1), BACKGROUND_COLOUR);
        EXPECT_EQ(getpixel(buffer, 149, BODY_TOP), BACKGROUND_COLOUR);
        EXPECT_EQ(getpixel(buffer, 451, BODY_BOTTOM), BACKGROUND_COLOUR);
        // Points at both ends and in the middle of each lead, including 149 and 451, where the
        // leads meet the body.
        for (int x : {100, 125, 149, 451, 475, 500})
            EXPECT_EQ(getpixel(buffer, x, 240), LEAD_COLOUR) << "lead at x " << x;
        EXPECT_EQ(getpixel(buffer, 99, 240), BACKGROUND_COLOUR);
        EXPECT_EQ(getpixel(buffer, 501, 240), BACKGROUND_COLOUR);
        // The row above the lead is background, so the lead does not reach up beyond row 240.
        EXPECT_EQ(getpixel(buffer, 125, 239), BACKGROUND_COLOUR);

        EXPECT_TRUE(text_at(20, 10, font, PAL_BLUE, "Hilfe F1", 0));
        EXPECT_TRUE(text_at(20, 20, font, PAL_BLUE, "Beenden ESC"));
        EXPECT_TRUE(text_at(250, 10, font, PAL_BLACK, c.digits));
        EXPECT_TRUE(text_at(250, 30, font, PAL_BLACK, "Multi= x 0.01 Ohm"));
        EXPECT_TRUE(text_at(250, 50, font, PAL_BLACK, "Toleranz= 10%"));
        EXPECT_TRUE(text_at(240, 150, font_normal, PAL_BLACK, c.nominal));
        EXPECT_TRUE(text_at(140, 300, font, PAL_RED, c.minimum, 8));
        EXPECT_TRUE(text_at(400, 300, font, PAL_GREEN, c.maximum));
    }
}

TEST_F(RingFrame, EachRingKeyStepsItsRingOnceOnRelease)
{
    // Number keys step a ring forward and letter keys step it back, from the entry setting. Going
    // back from index 0 wraps to the ring's last colour: white for digits and multiplier, violet
    // for tolerance. With four rings, keys 3 and E turn the multiplier; with five they turn the
    // third digit.
    const struct {
        int variant, scancode, ring, colour;
    } cases[] = {
        {4, KEY_1, 0, PAL_RED},   {4, KEY_Q, 0, PAL_WHITE},  {4, KEY_2, 1, PAL_BROWN},
        {4, KEY_W, 1, PAL_WHITE}, {4, KEY_3, 2, PAL_GOLD},   {4, KEY_E, 2, PAL_WHITE},
        {4, KEY_4, 3, PAL_GOLD},  {4, KEY_R, 3, PAL_VIOLET}, {5, KEY_1, 0, PAL_RED},
        {5, KEY_Q, 0, PAL_WHITE}, {5, KEY_2, 1, PAL_BROWN},  {5, KEY_W, 1, PAL_WHITE},
        {5, KEY_3, 2, PAL_BROWN}, {5, KEY_E, 2, PAL_WHITE},  {5, KEY_4, 3, PAL_GOLD},
        {5, KEY_R, 3, PAL_WHITE}, {5, KEY_5, 4, PAL_GOLD},   {5, KEY_T, 4, PAL_VIOLET},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "variant " << c.variant << ", scancode " << c.scancode);
        RingScreenState &state = start(c.variant);
        // A frame has to be drawn first, as the colour before the stroke is read from the buffer.
        ring_frame(state);
        const int before = ring_colour(c.variant, c.ring);
        key[c.scancode] = 1;
        for (int frame = 0; frame < 3; frame++) {
            ring_frame(state);
            ASSERT_EQ(ring_colour(c.variant, c.ring), before) << "changed while held";
        }
        key[c.scancode] = 0;
        ring_frame(state);
        EXPECT_EQ(ring_colour(c.variant, c.ring), c.colour);
        // One more frame with the key up shows that the release was used up by the frame before.
        ring_frame(state);
        EXPECT_EQ(ring_colour(c.variant, c.ring), c.colour) << "stepped twice";
    }
}

TEST_F(RingFrame, FirstRingWrapsFromDigitOneToNineAndBack)
{
    RingScreenState &state = start(RING_VARIANT_4);
    // The first ring has no 0, so a step back from 1 goes to 9.
    stroke(state, KEY_Q);
    EXPECT_EQ(ring_colour(4, 0), PAL_WHITE);
    EXPECT_TRUE(text_at(250, 10, font, PAL_BLACK, "Ziffern = 9 0"));
    stroke(state, KEY_1);
    EXPECT_EQ(ring_colour(4, 0), PAL_BROWN);
    EXPECT_TRUE(text_at(250, 10, font, PAL_BLACK, "Ziffern = 1 0"));
    // As many strokes as there are multipliers make one full turn and end on silver, where the
    // ring began.
    for (int i = 0; i < MULTIPLIER_COUNT; i++)
        stroke(state, KEY_3);
    EXPECT_EQ(ring_colour(4, 2), PAL_SILVER);
}

// The frame that takes a stroke past either end of a ring already shows the values of the
// wrapped setting.
TEST_F(RingFrame, ValuesFollowAWrapInTheFrameOfTheRelease)
{
    // The fields are first, second and third digit, multiplier and tolerance. TOP_4 and TOP_5 hold
    // the last index of each ring in use: digit 9 is index 8 on the first ring but 9 on the
    // others, 11 is x 1 GOhm and 6 is 0.1%. Four rings have no third digit, so TOP_4 leaves it at
    // 0.
    const RingSetting TOP_4 = {8, 9, 0, 11, 6}, TOP_5 = {8, 9, 9, 11, 6}, ENTRY = {0, 0, 0, 0, 0};
    // The texts are rounded for display: W turns 1 0 into 1 9, and 19 x 0.01 = 0.19 prints as 0.2,
    // with limits 0.171 and 0.209 printed as 0.17 and 0.21. Large values show single-precision
    // steps, so 19 x 1 GOhm prints as 19000000512.0.
    const struct {
        int variant;
        RingSetting start;
        int scancode;
        const char *nominal, *minimum, *maximum;
    } cases[] = {
        {4, ENTRY, KEY_Q, "R = 0.9 Ohm", "Rmin= 0.81 Ohm", "Rmax= 0.99 Ohm"},
        {4, ENTRY, KEY_W, "R = 0.2 Ohm", "Rmin= 0.17 Ohm", "Rmax= 0.21 Ohm"},
        {4, ENTRY, KEY_E, "R = 10000000000.0 Ohm", "Rmin= 8999999488.00 Ohm",
         "Rmax= 11000000512.00 Ohm"},
        {4, ENTRY, KEY_R, "R = 0.1 Ohm", "Rmin= 0.10 Ohm", "Rmax= 0.10 Ohm"},
        {4, TOP_4, KEY_1, "R = 19000000512.0 Ohm", "Rmin= 18981001216.00 Ohm",
         "Rmax= 19018999808.00 Ohm"},
        {4, TOP_4, KEY_2, "R = 89999998976.0 Ohm", "Rmin= 89910001664.00 Ohm",
         "Rmax= 90089996288.00 Ohm"},
        {4, TOP_4, KEY_3, "R = 1.0 Ohm", "Rmin= 0.99 Ohm", "Rmax= 0.99 Ohm"},
        {4, TOP_4, KEY_4, "R = 99000000512.0 Ohm", "Rmin= 89100001280.00 Ohm",
         "Rmax= 108899999744.00 Ohm"},
        {5, ENTRY, KEY_E, "R = 1.1 Ohm", "Rmin= 0.98 Ohm", "Rmax= 1.20 Ohm"},
        {5, ENTRY, KEY_R, "R = 99999997952.0 Ohm", "Rmin= 89999998976.00 Ohm",
         "Rmax= 109999996928.00 Ohm"},
        {5, ENTRY, KEY_T, "R = 1.0 Ohm", "Rmin= 1.00 Ohm", "Rmax= 1.00 Ohm"},
        {5, TOP_5, KEY_3, "R = 989999988736.0 Ohm", "Rmin= 989010001920.00 Ohm",
         "Rmax= 990989975552.00 Ohm"},
        {5, TOP_5, KEY_5, "R = 998999982080.0 Ohm", "Rmin= 899099983872.00 Ohm",
         "Rmax= 1098899980288.00 Ohm"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "variant " << c.variant << ", scancode " << c.scancode);
        RingScreenState &state = start(c.variant);
        // The setting is replaced directly, so a single stroke reaches the wrap.
        state.setting = c.start;
        stroke(state, c.scancode);
        EXPECT_TRUE(text_at(240, 150, font_normal, PAL_BLACK, c.nominal, 0));
        EXPECT_TRUE(text_at(140, 300, font, PAL_RED, c.minimum, 0));
        EXPECT_TRUE(text_at(400, 300, font, PAL_GREEN, c.maximum, 0));
    }
}

TEST_F(RingFrame, ItsTextNamesEachRingByRoleAndColour)
{
    // In the last case both green rings mean 5, yet their indices are 4 and 5, because the first
    // ring starts at digit 1. 559 x 0.01 = 5.59 prints as 5.6, and 0.5% either way gives 5.56 and
    // 5.62.
    const struct {
        int variant;
        RingSetting setting;
        const char *text;
    } cases[] = {
        {4,
         {3, 7, 0, 4, 1},
         "Rechner mit 4 Ringen. Ring 1, erste Ziffer: gelb. Ring 2, zweite Ziffer: violett. "
         "Ring 3, Multiplikator: rot. Ring 4, Toleranz: gold. Ziffern = 4 7. Multi= x 100 Ohm. "
         "Toleranz= 5%. R = 4700.0 Ohm. Rmin= 4465.00 Ohm. Rmax= 4935.00 Ohm."},
        {5,
         {3, 7, 0, 3, 1},
         "Rechner mit 5 Ringen. Ring 1, erste Ziffer: gelb. Ring 2, zweite Ziffer: violett. "
         "Ring 3, dritte Ziffer: schwarz. Ring 4, Multiplikator: braun. Ring 5, Toleranz: gold. "
         "Ziffern = 4 7 0. Multi= x 10 Ohm. Toleranz= 5%. R = 4700.0 Ohm. Rmin= 4465.00 Ohm. "
         "Rmax= 4935.00 Ohm."},
        {5,
         {4, 5, 9, 0, 4},
         "Rechner mit 5 Ringen. Ring 1, erste Ziffer: grün. Ring 2, zweite Ziffer: grün. "
         "Ring 3, dritte Ziffer: weiß. Ring 4, Multiplikator: silber. Ring 5, Toleranz: grün. "
         "Ziffern = 5 5 9. Multi= x 0.01 Ohm. Toleranz= 0.5%. R = 5.6 Ohm. Rmin= 5.56 Ohm. "
         "Rmax= 5.62 Ohm."},
    };
    for (const auto &c : cases) {
        RingScreenState &state = start(c.variant);
        state.setting = c.setting;
        // No frame is run here: the text depends only on the setting and the values computed from
        // it.
        EXPECT_EQ(ring_screen_text(state, evaluate_rings(c.setting, c.variant)), c.text);
    }
}

TEST_F(RingFrame, KeysThatFourRingsDoNotAskKeepTheirFlags)
{
    RingScreenState &five = start(RING_VARIANT_5);
    // The 5-ring frame sees T go down, which leaves its release still to be acted on.
    key[KEY_T] = 1;
    ring_frame(five);

    RingScreenState &four = start(RING_VARIANT_4);
    key[KEY_T] = 0;
    // Key 5 has no ring here, so neither its stroke nor the earlier release of T may change any of
    // the four rings.
    stroke(four, KEY_5);
    ring_frame(four);
    const int entry_colours[] = {PAL_BROWN, PAL_BLACK, PAL_SILVER, PAL_SILVER};
    for (int i = 0; i < 4; i++)
        EXPECT_EQ(ring_colour(4, i), entry_colours[i]) << "ring " << i;

    // The release of T, unseen by the 4-ring screen, acts in the next 5-ring frame.
    RingScreenState &next = start(RING_VARIANT_5);
    // This is a new state, so the pending release is remembered outside RingScreenState. It steps
    // the tolerance back from 10% and wraps to violet; the stroke of key 5 has left no trace.
    ring_frame(next);
    EXPECT_EQ(ring_colour(5, 4), PAL_VIOLET);
}

TEST_F(RingFrame, TwoKeysReleasedTogetherActInTwoFrames)
{
    RingScreenState &state = start(RING_VARIANT_5);
    key[KEY_1] = key[KEY_2] = 1;
    ring_frame(state);
    key[KEY_1] = key[KEY_2] = 0;
    // A frame acts on one release. Key 1 is taken first and the second ring stays black; the
    // release of key 2 waits for the following frame.
    ring_frame(state);
    EXPECT_EQ(ring_colour(5, 0), PAL_RED);
    EXPECT_EQ(ring_colour(5, 1), PAL_BLACK);
    ring_frame(state);
    EXPECT_EQ(ring_colour(5, 1), PAL_BROWN);
}

TEST_F(RingFrame, ShowsTheValuesOfASetting)
{
    // The same 4700 Ohm is set with four rings, 47 x 100, and with five, 470 x 10. The third case
    // is the largest value five rings can show, and the last is 12 x 1 kOhm with 0.25%, which is
    // 30 Ohm either way.
    const struct {
        int variant;
        RingSetting setting;
        std::vector<int> colours;
        const char *digits, *multiplier, *tolerance, *nominal, *minimum, *maximum;
    } cases[] = {
        {4,
         {3, 7, 0, 4, 1},
         {14, 5, 40, 43},
         "Ziffern = 4 7",
         "Multi= x 100 Ohm",
         "Toleranz= 5%",
         "R = 4700.0 Ohm",
         "Rmin= 4465.00 Ohm",
         "Rmax= 4935.00 Ohm"},
        {5,
         {3, 7, 0, 3, 1},
         {14, 5, 16, 114, 43},
         "Ziffern = 4 7 0",
         "Multi= x 10 Ohm",
         "Toleranz= 5%",
         "R = 4700.0 Ohm",
         "Rmin= 4465.00 Ohm",
         "Rmax= 4935.00 Ohm"},
        {5,
         {8, 9, 9, 11, 0},
         {15, 15, 15, 15, 7},
         "Ziffern = 9 9 9",
         "Multi= x 1 GOhm",
         "Toleranz= 10%",
         "R = 998999982080.0 Ohm",
         "Rmin= 899099983872.00 Ohm",
         "Rmax= 1098899980288.00 Ohm"},
        {4,
         {0, 2, 0, 5, 5},
         {114, 40, 42, 1},
         "Ziffern = 1 2",
         "Multi= x 1 kOhm",
         "Toleranz= 0.25%",
         "R = 12000.0 Ohm",
         "Rmin= 11970.00 Ohm",
         "Rmax= 12030.00 Ohm"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.nominal);
        RingScreenState &state = start(c.variant);
        state.setting = c.setting;
        ring_frame(state);
        for (size_t i = 0; i < c.colours.size(); i++)
            EXPECT_EQ(ring_colour(c.variant, i), c.colours[i]) << "ring " << i;
        EXPECT_TRUE(text_at(250, 10, font, PAL_BLACK, c.digits));
        EXPECT_TRUE(text_at(250, 30, font, PAL_BLACK, c.multiplier));
        EXPECT_TRUE(text_at(250, 50, font, PAL_BLACK, c.tolerance));
        EXPECT_TRUE(text_at(240, 150, font_normal, PAL_BLACK, c.nominal));
        // The nominal value is drawn in the larger menu font from column 240 and must end within
        // the screen, even for the longest number.
        EXPECT_LE(240 + text_length(font_normal, c.nominal), SCREEN_W);
        EXPECT_TRUE(text_at(140, 300, font, PAL_RED, c.minimum, 0));
        EXPECT_TRUE(text_at(400, 300, font, PAL_GREEN, c.maximum, 0));
        // The screen's text reads each printed line as printed.
        const std::string text = ring_screen_text(state, evaluate_rings(c.setting, c.variant));
        // The added space and full stop make sure that the whole printed line is found, not the
        // beginning of a longer one.
        for (const char *line :
             {c.digits, c.multiplier, c.tolerance, c.nominal, c.minimum, c.maximum})
            EXPECT_NE(text.find(std::string(" ") + line + "."), std::string::npos) << text;
    }
}

TEST_F(RingFrame, LeftButtonAndF1EachShowTheHelpMessage)
{
    const char *const texts[] = {"Aendern der Ringe mit den Tasten 1,2,3,4 bzw. Q,W,E,R",
                                 "Aendern der Ringe mit den Tasten 1,2,3,4,5 bzw. Q,W,E,R,T"};
    for (int variant : {RING_VARIANT_4, RING_VARIANT_5}) {
        // Picking the text by difference relies on the two variant constants being consecutive.
        const std::string text = texts[variant - RING_VARIANT_4];
        RingScreenState &state = start(variant);
        ring_frame(state);
        EXPECT_TRUE(take_messages().empty());

        // In Allegro's mouse_b bit 0 is the left button and bit 1 the right one, so 1 is left
        // alone and 2 is right alone.
        mouse_b = 1;
        ring_frame(state);
        EXPECT_EQ(take_messages(), std::vector<std::string>{text});
        ring_frame(state);
        // take_messages empties the list on each call, so the count covers this one frame.
        EXPECT_EQ(take_messages().size(), 1u) << "a held button shows it in every frame";

        mouse_b = 2;
        ring_frame(state);
        EXPECT_TRUE(take_messages().empty()) << "only the left button asks for help";

        mouse_b = 0;
        key[KEY_F1] = 1;
        ring_frame(state);
        EXPECT_EQ(take_messages(), std::vector<std::string>{text});

        // F1 is still down from the step before, so the frame gets both requests and shows the
        // message once for each.
        mouse_b = 1;
        ring_frame(state);
        EXPECT_EQ(take_messages(), (std::vector<std::string>{text, text}));
        // Without this the next variant would begin with F1 and the button held, and its first
        // frame would already show messages.
        release_all_input();
    }
}

TEST_F(RingFrame, EscapeHeldOnEntryReturnsBeforeAnyFrame)
{
    clear_to_color(buffer, PAL_RED);
    key[KEY_ESC] = 1;
    key[KEY_1] = 1;
    ring_screen(RING_VARIANT_4);
    ring_screen(RING_VARIANT_5);
    EXPECT_EQ(getpixel(buffer, 0, 0), PAL_RED);
    // Column 190 on row 240 lies inside the first ring of both variants, and (0, 0) is background.
    // Any drawn frame would have replaced at least one of the red markers.
    EXPECT_EQ(getpixel(buffer, 190, 240), PAL_RED);
}

// A ring key held as Escape ends the screen and let go in the menu acts in the next entry's
// first frame.
TEST_F(RingFrame, KeyReleasedAfterLeavingActsOnTheNextEntry)
{
    RingScreenState &state = start(RING_VARIANT_4);
    key[KEY_2] = 1;
    ring_frame(state);
    key[KEY_2] = 0;
    MenuState menu = {0};
    // The menu frame runs with the key already up and must leave the ring key's release untouched.
    menu_frame(menu);
    // The new entry starts from zeros, so brown on the second ring can only come from the stroke
    // begun in the previous screen.
    RingScreenState &next = start(RING_VARIANT_4);
    ring_frame(next);
    EXPECT_EQ(ring_colour(4, 1), PAL_BROWN);
}

// Stands in for the screen during one run of a screen loop and counts the frames presented.
BITMAP *real_screen = nullptr;
// A patched copy of the function table. Bitmaps of one kind share theirs in Allegro, so changing
// the original would count blits into other bitmaps as well.
GFX_VTABLE counting_vtable;
void (*plain_blit)(BITMAP *, BITMAP *, int, int, int, int, int, int) = nullptr;
int presented = 0;

void counting_blit(BITMAP *src, BITMAP *dest, int sx, int sy, int dx, int dy, int w, int h)
{
    // Counts the frame and then passes the call on, so the pixels are still copied.
    presented++;
    plain_blit(src, dest, sx, sy, dx, dy, w, h);
}

// Frames per second that `run` presents while it runs for `run_ms`, ended by Escape.
double presented_per_second(const std::function<void()> &run, int run_ms)
{
    BITMAP *counter = create_bitmap(SCREEN_W, SCREEN_H);
    counting_vtable = *counter->vtable;
    // The original function is saved before it is replaced, because counting_blit calls it.
    // Presenting into the counter bitmap reaches blit_to_self through the counter's table.
    plain_blit = counting_vtable.blit_to_self;
    counting_vtable.blit_to_self = counting_blit;
    GFX_VTABLE *own_vtable = counter->vtable;
    counter->vtable = &counting_vtable;
    real_screen = screen;
    // From here until it is put back, the code under test presents into the counter instead of the
    // visible screen.
    screen = counter;
    presented = 0;
    // run() blocks until Escape is down, so the key is pressed from a second thread once run_ms
    // have passed.
    std::thread escape([run_ms] {
        std::this_thread::sleep_for(std::chrono::milliseconds(run_ms));
        key[KEY_ESC] = 1;
    });
    const auto begin = std::chrono::steady_clock::now();
    run();
    // The rate uses the time really taken, as the loop may finish its current frame after Escape
    // goes down.
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - begin;
    escape.join();
    // The real screen and the bitmap's own table go back before the counter is destroyed, so
    // nothing points at freed memory.
    screen = real_screen;
    counter->vtable = own_vtable;
    destroy_bitmap(counter);
    // With Escape left down the next screen loop would return before its first frame and count
    // nothing.
    key[KEY_ESC] = 0;
    return presented / took.count();
}

// The calculator waits for the retrace (70 per second) before each frame; the help screen does
// not and shows how fast frames come without that wait.
TEST_F(RingFrame, PresentsOneFramePerRetrace)
{
    if (!retrace_wait_blocks())
        GTEST_SKIP() << "the retrace wait returns at once here (Wine's DirectDraw)";
    // This rate is only printed for comparison; no expectation depends on it.
    const double unpaced = presented_per_second(help_screen, 300);
    for (int variant : {RING_VARIANT_4, RING_VARIANT_5}) {
        const double paced = presented_per_second([variant] { ring_screen(variant); }, 500);
        std::printf("variant %d: %.0f frames per second; without the retrace wait %.0f\n", variant,
                    paced, unpaced);
        // At 70 retraces per second a run of 500 ms presents about 35 frames. The wide lower limit
        // allows for a slow machine, while the upper one catches a loop that no longer waits.
        EXPECT_GE(paced, 5.0) << "variant " << variant;
        EXPECT_LE(paced, 100.0) << "variant " << variant;
    }
}

} // namespace
