// test_menu_frames.cpp: single frames of the start menu.
#include "frame_fixture.h"

#include <atomic>
#include <chrono>
#include <thread>
#include <unistd.h>

namespace {

// These three tables run in parallel, indexed by item from 0 to 3, the same numbering as
// MenuState::selection.
const char *const LABELS[] = {"Tarvolin 4Ringe", "Tarvolin 5Ringe", "Hilfe", "Beenden"};
const int ITEM_Y[] = {140, 190, 290, 340};
const int SELECTED_COLOURS[] = {PAL_ORANGE, PAL_ORANGE, PAL_GREEN, PAL_RED};

class MenuFrame : public FrameTest {
  protected:
    void stroke(int scancode)
    {
        key[scancode] = 1;
        menu_frame(state);
        key[scancode] = 0;
        menu_frame(state);
    }

    // The test framework builds a new fixture object for each test, so a test starts on item 0
    // whatever an earlier one selected.
    MenuState state = {0};
};

TEST_F(MenuFrame, DrawsTheFourItemsWithTheSelectedOneHighlighted)
{
    for (int selected = 0; selected < 4; selected++) {
        // Setting the selection directly keeps this test independent of the keys. The frames share
        // one buffer, so a highlight left over from the previous selection would show up as wrong
        // pixels.
        state.selection = selected;
        menu_frame(state);
        for (int i = 0; i < 4; i++) {
            SCOPED_TRACE(testing::Message() << "selected " << selected << ", item " << i);
            if (i == selected)
                EXPECT_TRUE(centred_text_at(320, ITEM_Y[i], font_highlight, SELECTED_COLOURS[i],
                                            LABELS[i]));
            else
                EXPECT_TRUE(centred_text_at(320, ITEM_Y[i], font_normal, PAL_MID_GREY, LABELS[i]));
        }
        EXPECT_EQ(getpixel(buffer, 0, 0), BACKGROUND_COLOUR);
        // Row 240 lies in the gap between the items at 190 and 290.
        EXPECT_EQ(getpixel(buffer, 320, 240), BACKGROUND_COLOUR);
    }
}

TEST_F(MenuFrame, UpAndDownMoveOnReleaseAndWrapAround)
{
    // Each row starts from the selection the previous one left, beginning at 0: Up wraps to 3, and
    // the second Down wraps from 3 to 0. Escape is in the list to show that it moves nothing.
    const struct {
        int scancode;
        int selection;
    } strokes[] = {{KEY_UP, 3},   {KEY_UP, 2},  {KEY_DOWN, 3}, {KEY_DOWN, 0},
                   {KEY_DOWN, 1}, {KEY_ESC, 1}, {KEY_UP, 0}};
    for (const auto &s : strokes) {
        key[s.scancode] = 1;
        const int before = state.selection;
        // Several frames with the key down prove that holding it neither moves the selection nor
        // repeats.
        for (int frame = 0; frame < 3; frame++) {
            menu_frame(state);
            ASSERT_EQ(state.selection, before) << "moved while held";
        }
        key[s.scancode] = 0;
        menu_frame(state);
        EXPECT_EQ(state.selection, s.selection);
    }
}

TEST_F(MenuFrame, ItsTextNamesTheSelectedItemAndAllItems)
{
    const char *const ITEMS = "Tarvolin 4Ringe, Tarvolin 5Ringe, Hilfe, Beenden). Pfeil hoch "
                              "und runter wählt, Enter startet.";
    // The selection counts from 0 and the text from 1, so selection 3 reads "4 von 4".
    const struct {
        int selection;
        const char *start;
    } cases[] = {
        {0, "Menü: Tarvolin 4Ringe ausgewählt (1 von 4: "},
        {3, "Menü: Beenden ausgewählt (4 von 4: "},
    };
    for (const auto &c : cases)
        EXPECT_EQ(menu_text(MenuState{c.selection}), std::string(c.start) + ITEMS);
}

TEST_F(MenuFrame, UpAndDownReleasedTogetherActInTwoFrames)
{
    key[KEY_UP] = key[KEY_DOWN] = 1;
    menu_frame(state);
    key[KEY_UP] = key[KEY_DOWN] = 0;
    // One frame takes one release. Up comes first, 0 to 3; the release of Down stays pending until
    // the next frame takes it, 3 to 0.
    menu_frame(state);
    EXPECT_EQ(state.selection, 3);
    menu_frame(state);
    EXPECT_EQ(state.selection, 0);
}

// With Escape held a started screen returns before its first frame, so the menu frame goes on.
TEST_F(MenuFrame, EnterStartsTheSelectedScreenWithinTheFrame)
{
    key[KEY_ESC] = key[KEY_ENTER] = 1;
    // Item 3 is left out because it ends the process; it has a test of its own.
    for (int selected = 0; selected < 3; selected++) {
        state.selection = selected;
        menu_frame(state);
        EXPECT_TRUE(centred_text_at(320, ITEM_Y[3], font_normal, PAL_MID_GREY, LABELS[3]));
        EXPECT_EQ(state.selection, selected);
    }
}

// The help screen leaves its last frame in the buffer when Escape ends it; the menu frame that
// started it goes on with "Beenden", drawn over that frame.
TEST_F(MenuFrame, ItemsAfterAStartedScreenAreDrawnOverWhatItLeft)
{
    // A second copy of the help picture, loaded only as the reference for the comparison below.
    HelpScreenState help = help_screen_enter();
    ASSERT_NE(help.picture, nullptr);
    // The thread below waits for white at (46, 16), so that pixel must not be white from an
    // earlier test.
    clear_to_color(buffer, BACKGROUND_COLOUR);
    // Escape comes once the help screen has drawn its picture, which has paper at 1, 1.
    std::atomic<bool> menu_done(false);
    // menu_frame does not return while the help screen runs, so a second thread has to press
    // Escape.
    std::thread escape([&] {
        const auto end =
            std::chrono::steady_clock::now() + std::chrono::seconds(2 * TRIAL_WALL_SECONDS);
        // Screen pixel (46, 16) is picture pixel (1, 1). The time limit makes sure Escape is
        // pressed even if the picture never appears, and menu_done ends the wait if menu_frame has
        // already returned.
        while (!menu_done && getpixel(buffer, 46, 16) != PAL_WHITE &&
               std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        key[KEY_ESC] = 1;
    });
    state.selection = 2;
    key[KEY_ENTER] = 1;
    menu_frame(state);
    menu_done = true;
    // The thread uses menu_done and the buffer by reference, so it must have ended before the test
    // goes on.
    escape.join();

    BITMAP *expected = create_bitmap(SCREEN_W, SCREEN_H);
    // Layers go on in the order of the real frame: background, picture, hint, then the one menu
    // item drawn after the help screen returned. The items drawn before it are gone, as the help
    // frame clears the buffer.
    clear_to_color(expected, BACKGROUND_COLOUR);
    blit(help.picture, expected, 0, 0, 45, 15, help.picture->w, help.picture->h);
    textout_ex(expected, font, "Zurueck ESC", 300, 470, PAL_GREEN, -1);
    textout_centre_ex(expected, font_normal, LABELS[3], 320, ITEM_Y[3], PAL_MID_GREY, -1);
    int wrong = 0, first_x = -1, first_y = -1;
    for (int y = 0; y < SCREEN_H; y++)
        for (int x = 0; x < SCREEN_W; x++)
            if (getpixel(buffer, x, y) != getpixel(expected, x, y) && !wrong++) {
                first_x = x;
                first_y = y;
            }
    EXPECT_EQ(wrong, 0) << "pixels unlike the help frame with \"Beenden\" over it, the first at "
                        << first_x << "," << first_y;
    destroy_bitmap(expected);
    help_screen_leave(help);
}

TEST_F(MenuFrame, EnterOnBeendenEndsTheProcessWithStatusZero)
{
    state.selection = 3;
    key[KEY_ENTER] = 1;
    // The statement runs in a child process, so the exit does not end the test run. The empty
    // pattern accepts whatever the child writes to stderr.
    EXPECT_EXIT(menu_frame(state), testing::ExitedWithCode(0), "");
}

} // namespace

namespace {

// A calculator loads its own copy of the font file when it is entered; where there is none,
// the program ends with status 1.
TEST_F(MenuFrame, EnterOnACalculatorEntersItWithItsOwnFontFile)
{
    for (int selected : {0, 1}) {
        state.selection = selected;
        // Escape is held so that a calculator that did find its fonts would return at once. The
        // child would then fail the expectation instead of running on.
        key[KEY_ENTER] = key[KEY_ESC] = 1;
        // The directory changes only in the child, so later tests still find their files. If chdir
        // fails, the statement simply finishes, which counts as a failure.
        EXPECT_EXIT(
            {
                if (chdir("/") == 0)
                    menu_frame(state);
            },
            testing::ExitedWithCode(1), "")
            << "item " << selected;
    }
}

} // namespace
