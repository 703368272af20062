// test_program.cpp: the built program in a real X server, driven by real key and mouse events
// and checked on screenshots of its window.
#include "x_harness.h"

#include <X11/keysym.h>
#include <allegro.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sys/stat.h>

namespace {

const std::string PROGRAM = TARVOLIN_EXE;
const std::string DATA_DIR = TARVOLIN_DATA_DIR;

// Palette index 11, which the expected menu is cleared to as well. A pixel of another colour
// counts as ink in ink_heights().
const Rgb BACKGROUND = shown_colour(11);

// Window columns at which rings() samples row 240, from left to right, so position i here belongs
// to ring i in the lists of expected colours.
const int RING_CENTRES_4[] = {192, 247, 307, 367};
const int RING_CENTRES_5[] = {190, 240, 290, 350, 410};

// Compared character for character with the text handed to the message box; expect_help_box() adds
// the final newline itself.
const char *const HELP_TEXT_4 = "Aendern der Ringe mit den Tasten 1,2,3,4 bzw. Q,W,E,R";
const char *const HELP_TEXT_5 = "Aendern der Ringe mit den Tasten 1,2,3,4,5 bzw. Q,W,E,R,T";

// Reads one pixel per ring. An empty shot yields an empty list, which cannot equal a non-empty
// expectation, so a window that has gone counts as a mismatch and no pixel outside the shot is
// read.
std::vector<Rgb> rings(const Shot &shot, const int *centres, int count)
{
    std::vector<Rgb> colours;
    for (int i = 0; i < count && !shot.pixels.empty(); i++)
        colours.push_back(shot.at(centres[i], 240));
    return colours;
}

// Lets the tests write expected rings as palette indices: shown({114, 16}) becomes the two colours
// that shown_colour() gives for 114 and 16, ready to compare with rings().
std::vector<Rgb> shown(std::initializer_list<int> indices)
{
    std::vector<Rgb> colours;
    for (int index : indices)
        colours.push_back(shown_colour(index));
    return colours;
}

std::string describe(const std::vector<Rgb> &colours)
{
    std::string text;
    for (const Rgb &c : colours)
        text += describe(c) + " ";
    return text;
}

// The library without a display, for reading the data files as the program does.
void use_allegro_for_files()
{
    // Static because several tests in one process need the library; the first call installs it and
    // later calls do nothing.
    static bool installed = false;
    if (!installed)
        install_allegro(SYSTEM_NONE, &errno, atexit);
    installed = true;
}

// Whether the shot shows the help picture at 45, 15, looked at in every `step`-th pixel.
bool shows_picture(const Shot &s, BITMAP *picture, int step)
{
    // The pixels just left of and just above the corner must still be background, so a picture
    // that starts too early is noticed even though the loop below looks no further out than 45,
    // 15.
    if (s.pixels.empty() || s.at(44, 15) != BACKGROUND || s.at(45, 14) != BACKGROUND)
        return false;
    // With a step of 3 about one pixel in nine is compared: picture pixel (3, 6) must appear in
    // the window at (48, 21). A larger step is cheaper but can miss small differences.
    for (int y = 0; y < picture->h; y += step)
        for (int x = 0; x < picture->w; x += step)
            if (s.at(45 + x, 15 + y) != shown_colour(getpixel(picture, x, y)))
                return false;
    return true;
}

// The rows from the first to the last that hold ink in each item's band of the menu.
std::string ink_heights(const Shot &s)
{
    // Feeds a failure message. A band with ink from row 103 to row 118 is reported as 16, one
    // without ink as 0; an empty shot gives an empty text.
    std::string text;
    for (int i = 0; i < 4 && !s.pixels.empty(); i++) {
        // -1 stands for no ink so far. The first inked row fixes top, while bottom moves on with
        // each later one, so gaps between inked rows count towards the height.
        int top = -1, bottom = -1;
        for (int y = MENU_PLACES[i].y; y < MENU_PLACES[i].y + 40 && y < s.height; y++)
            for (int x = 0; x < s.width; x++)
                if (s.at(x, y) != BACKGROUND) {
                    top = top < 0 ? y : top;
                    bottom = y;
                }
        text += std::to_string(top < 0 ? 0 : bottom - top + 1) + (i < 3 ? ", " : "");
    }
    return text;
}

std::string failure_dir()
{
    // The folder may be there from an earlier failure; mkdir then fails and changes nothing, which
    // is why its result is not looked at.
    const std::string dir = DATA_DIR + "/e2e-failures";
    mkdir(dir.c_str(), 0755);
    return dir;
}

// Gives every test a display connection and a program process of its own, already showing the menu
// on item 0. The helpers put the frame they judged into `last`, which their messages describe and
// TearDown() saves when the test has failed.
class RealProgram : public ::testing::Test {
  protected:
    void SetUp() override
    {
        // An ASSERT that fails in here skips the test body, but TearDown() still runs, so it has
        // to cope with a display or window that was not obtained.
        display = open_display();
        ASSERT_NE(display, nullptr) << "no X display for the test";
        // The search below is given the display and not the process, so a window left by an
        // earlier program could be mistaken for the new one.
        ASSERT_TRUE(wait_for_no_window(display, STEP_MS)) << "a window of an earlier test stays";
        program = start_program({PROGRAM}, DATA_DIR);
        screen = find_program_window(display, STEP_MS);
        ASSERT_NE(screen.window, 0u) << "no 640 x 480 window within " << STEP_MS
                                     << " ms; stderr: " << read_file(program.err_file);
        // Tests count their Up and Down strokes from item 0, so the menu has to be on show before
        // the first key is sent.
        expect_menu(0);
    }

    void TearDown() override
    {
        // Without a window there is no frame worth saving. The picture is named after suite and
        // test, as in RealProgram.HelpShowsThePictureWithItsHint.png.
        if (HasFailure() && screen.window) {
            const testing::TestInfo *info = testing::UnitTest::GetInstance()->current_test_info();
            save_shot(last,
                      failure_dir() + "/" + info->test_suite_name() + "." + info->name() + ".png");
        }
        end_program(program);
        if (display)
            close_display(display);
    }

    // Sends no key; it polls until the highlight is on `item` or STEP_MS has run out. `after`
    // serves the failure message alone.
    void expect_menu(int item, const std::string &after = "start")
    {
        const bool shown = wait_for_shot(
            screen, STEP_MS, [&](const Shot &s) { return highlighted_item(s) == item; }, &last);
        EXPECT_TRUE(shown) << "after " << after << ": menu with item " << item
                           << " highlighted; shown: item " << highlighted_item(last);
    }

    // A stroke whose outcome is the menu with `item` highlighted.
    void stroke_to_menu(unsigned long keysym, int item)
    {
        // The condition cannot tell a working key from an ignored one if `item` is highlighted
        // beforehand. For a key that should change nothing, use stroke() with a pause and then
        // expect_menu().
        const bool shown = menu_stroke_until(
            screen, keysym, STEP_MS, [&](const Shot &s) { return highlighted_item(s) == item; },
            &last);
        EXPECT_TRUE(shown) << "after " << key_name(keysym) << ": menu with item " << item
                           << " highlighted; shown: item " << highlighted_item(last);
    }

    // The length of `expected` decides how many rings are read, so `centres` must hold at least as
    // many columns.
    void expect_rings(const int *centres, const std::vector<Rgb> &expected,
                      const std::string &after)
    {
        const int count = static_cast<int>(expected.size());
        const bool shown = wait_for_shot(
            screen, STEP_MS, [&](const Shot &s) { return rings(s, centres, count) == expected; },
            &last);
        EXPECT_TRUE(shown) << "after " << after << ": rings " << describe(expected) << "; shown "
                           << describe(rings(last, centres, count));
    }

    // A help box opens with exactly the variant's text and is dismissed with its OK button. The
    // key or button that opens it is held until the box is there and let go by `release`: the
    // program opens it in the frame that finds it down and draws no frame while it is open.
    void expect_help_box(const char *text, const char *after, const std::function<void()> &release)
    {
        // The box has to be seen before the key is released, yet the release comes before the
        // ASSERT, so the key does not stay down when no box appears.
        const MessageBox box = wait_for_message_box(program.pid, STEP_MS);
        release();
        ASSERT_NE(box.pid, 0) << "no message box after " << after;
        const std::vector<std::string> args = {"xmessage",
                                               "-buttons",
                                               "OK:101",
                                               "-default",
                                               "OK",
                                               "-center",
                                               std::string(text) + "\n"};
        // The whole argument list is compared, so a changed button, a different order or a lost
        // newline fails as surely as a wrong text.
        EXPECT_EQ(box.args, args);
        EXPECT_TRUE(dismiss_message_box(screen, program.pid, box, STEP_MS));
        // Gives the program time to draw frames again; if it still took the key or button as down,
        // a second box would be open by now.
        sleep_ms(300);
        EXPECT_TRUE(message_boxes(program.pid).empty()) << "the box came back after " << after;
    }

    // Enter, held until the calculator shows its entry rings.
    void enter_calculator(const int *centres, const std::vector<Rgb> &entry)
    {
        const int count = static_cast<int>(entry.size());
        // The result is dropped because expect_rings() checks the same condition next, stores the
        // frame in `last` and words the failure.
        hold_until(screen, XK_Return, STEP_MS,
                   [&](const Shot &s) { return rings(s, centres, count) == entry; });
        expect_rings(centres, entry, "Return");
    }

    // Enter on "Beenden", held until the window is gone, and the exit status.
    int quit_from_menu()
    {
        // An empty shot is the sign that the window has gone. If that does not happen in time, the
        // exit status that follows has to show it.
        hold_until(screen, XK_Return, STEP_MS, [](const Shot &s) { return s.pixels.empty(); });
        return wait_for_exit(program, STEP_MS);
    }

    // Runs from the menu on item 0 into a calculator, through `steps`, both ways of opening the
    // help box, and back. Every step lists the complete ring state after its key, so a key that
    // also moves a neighbouring ring is caught. The last step must end on `entry`, because the
    // rings are compared with `entry` once more after the help boxes.
    void walk_calculator(int item, const int *centres, std::initializer_list<int> entry,
                         const char *help_text,
                         const std::vector<std::pair<unsigned long, std::vector<Rgb>>> &steps)
    {
        // The item number doubles as the number of Down strokes: none for item 0, one for item 1.
        for (int i = 1; i <= item; i++)
            stroke_to_menu(XK_Down, i);
        enter_calculator(centres, shown(entry));
        // Holds the state expected before the next key. Comparing with it picks out the steps that
        // should change nothing, where the rings would match at once even if a wrong change were
        // still on its way.
        std::vector<Rgb> before = shown(entry);
        for (const auto &step : steps) {
            stroke(screen, step.first, KEY_HOLD_MS, 0);
            // A key that changes nothing gets the frames to show that it does not.
            if (step.second == before)
                sleep_ms(NO_CHANGE_MS);
            expect_rings(centres, step.second, key_name(step.first));
            before = step.second;
        }
        key_down(screen, XK_F1);
        expect_help_box(help_text, "F1", [&] { key_up(screen, XK_F1); });
        button_down(screen, 1);
        expect_help_box(help_text, "the left button", [&] { button_up(screen, 1); });
        expect_rings(centres, shown(entry), "the help boxes");
        // Leaving the calculator must bring back the menu on the item it was entered from.
        stroke_to_menu(XK_Escape, item);
    }

    _XDisplay *display = nullptr;
    Program program = {-1, "", ""};
    // Window 0 means none found yet; TearDown() relies on this start value when SetUp() stops
    // early.
    ProgramWindow screen = {nullptr, 0, 0, 0};
    // A test that calls take_shot() itself has to store the result here if the failure picture is
    // to show what was judged.
    Shot last;
};

TEST_F(RealProgram, StartsIntoTheMenuInALightCyanWindow)
{
    EXPECT_EQ(screen.width, 640);
    EXPECT_EQ(screen.height, 480);
    last = take_shot(screen);
    // Samples the edges, with 479 and 639 as the last valid row and column, and the middle column
    // between them.
    for (int y : {0, 100, 479})
        for (int x : {0, 320, 639})
            EXPECT_EQ(last.at(x, y), BACKGROUND) << x << "," << y;
}

TEST_F(RealProgram, UpAndDownMoveTheHighlightOnReleaseWithWrapAround)
{
    // Down is held for 300 ms and the highlight must still be on item 0; the move is expected when
    // the key goes up.
    key_down(screen, XK_Down);
    sleep_ms(300);
    expect_menu(0);
    key_up(screen, XK_Down);
    expect_menu(1, "letting Down go");
    // Continues from item 1. Up goes from 0 round to 3 and Down from 3 round to 0; Escape on item
    // 0 must leave the menu as it is.
    const struct {
        unsigned long keysym;
        int item;
    } strokes[] = {{XK_Up, 0},   {XK_Up, 3},     {XK_Up, 2},  {XK_Down, 3},
                   {XK_Down, 0}, {XK_Escape, 0}, {XK_Down, 1}};
    int before = 1;
    for (const auto &s : strokes) {
        // The Escape row ends here: item 0 is highlighted already, so the menu gets time to react
        // wrongly before it is checked.
        if (s.item == before) {
            stroke(screen, s.keysym, KEY_HOLD_MS, NO_CHANGE_MS);
            expect_menu(s.item, key_name(s.keysym));
        } else {
            stroke_to_menu(s.keysym, s.item);
        }
        before = s.item;
    }
}

// The menu as drawn with the font file's own objects: object 1 for the selected item, object
// 0 for the others.
TEST_F(RealProgram, MenuDrawsTheSelectedItemWithFontObjectOneAndTheOthersWithObjectZero)
{
    use_allegro_for_files();
    DATAFILE *fonts = load_datafile((DATA_DIR + "/fonts.dat").c_str());
    ASSERT_NE(fonts, nullptr);
    // Indexed further down by `i == selected`, which is 0 for the other items and 1 for the
    // selected one.
    FONT *const objects[2] = {static_cast<FONT *>(fonts[0].dat), static_cast<FONT *>(fonts[1].dat)};
    // With equal heights, the row counts in the failure message could not tell which object the
    // program had drawn with.
    ASSERT_NE(text_height(objects[0]), text_height(objects[1]));
    const char *const labels[] = {"Tarvolin 4Ringe", "Tarvolin 5Ringe", "Hilfe", "Beenden"};
    // Colour of each item while it is selected; unselected ones use 25. With item 2 selected,
    // "Hilfe" is drawn in 2 and the other three in 25.
    const int selected_colours[] = {42, 42, 2, 40};
    // Eight bits per pixel whatever the current colour depth, so getpixel() returns the palette
    // index that shown_colour() takes.
    BITMAP *expected = create_bitmap_ex(8, 640, 480);
    for (int selected = 0; selected < 4; selected++) {
        // Item 0 is highlighted from the start, so three Down strokes cover the four states.
        if (selected > 0)
            stroke_to_menu(XK_Down, selected);
        clear_to_color(expected, 11);
        // The final -1 leaves the text background transparent, so the cleared colour stays between
        // the letters.
        for (int i = 0; i < 4; i++)
            textout_centre_ex(expected, objects[i == selected], labels[i], 320, MENU_PLACES[i].y,
                              i == selected ? selected_colours[i] : 25, -1);
        const auto same = [&](const Shot &s) {
            if (s.pixels.empty())
                return false;
            // Compares all 307200 pixels, so a single stray one anywhere in the window keeps the
            // condition false.
            for (int y = 0; y < 480; y++)
                for (int x = 0; x < 640; x++)
                    if (s.at(x, y) != shown_colour(getpixel(expected, x, y)))
                        return false;
            return true;
        };
        EXPECT_TRUE(wait_for_shot(screen, STEP_MS, same, &last))
            << "item " << selected << " selected: the window is not the menu drawn with object 1 "
            << "for the selected item and object 0 for the others; item heights shown "
            << ink_heights(last) << ", object 0 draws " << text_height(objects[0])
            << " rows high, object 1 " << text_height(objects[1]);
    }
    destroy_bitmap(expected);
    // The FONT pointers lead into this data file, so it is unloaded after their last use, which
    // includes the heights in the failure message.
    unload_datafile(fonts);
}

TEST_F(RealProgram, FourRingCalculatorFollowsEveryRingKey)
{
    // Digits step a ring up and the letters below them step it down. Q takes the first ring from
    // 114 to 15, passing over 16, the colour the second ring starts with. 5 and T belong to no
    // ring here, so their rows repeat the state before them.
    walk_calculator(0, RING_CENTRES_4, {114, 16, 7, 7}, HELP_TEXT_4,
                    {{XK_1, shown({40, 16, 7, 7})},
                     {XK_q, shown({114, 16, 7, 7})},
                     {XK_q, shown({15, 16, 7, 7})},
                     {XK_1, shown({114, 16, 7, 7})},
                     {XK_2, shown({114, 114, 7, 7})},
                     {XK_w, shown({114, 16, 7, 7})},
                     {XK_3, shown({114, 16, 43, 7})},
                     {XK_e, shown({114, 16, 7, 7})},
                     {XK_4, shown({114, 16, 7, 43})},
                     {XK_r, shown({114, 16, 7, 7})},
                     {XK_r, shown({114, 16, 7, 5})},
                     {XK_4, shown({114, 16, 7, 7})},
                     {XK_5, shown({114, 16, 7, 7})},
                     {XK_t, shown({114, 16, 7, 7})}});
}

TEST_F(RealProgram, FiveRingCalculatorFollowsEveryRingKey)
{
    // The third ring is a digit here: it starts at 16 and goes to 114, where the third of four
    // rings goes from 7 to 43. 5 and T now move the fifth ring.
    walk_calculator(1, RING_CENTRES_5, {114, 16, 16, 7, 7}, HELP_TEXT_5,
                    {{XK_1, shown({40, 16, 16, 7, 7})},
                     {XK_q, shown({114, 16, 16, 7, 7})},
                     {XK_2, shown({114, 114, 16, 7, 7})},
                     {XK_w, shown({114, 16, 16, 7, 7})},
                     {XK_w, shown({114, 15, 16, 7, 7})},
                     {XK_2, shown({114, 16, 16, 7, 7})},
                     {XK_3, shown({114, 16, 114, 7, 7})},
                     {XK_e, shown({114, 16, 16, 7, 7})},
                     {XK_4, shown({114, 16, 16, 43, 7})},
                     {XK_r, shown({114, 16, 16, 7, 7})},
                     {XK_5, shown({114, 16, 16, 7, 43})},
                     {XK_t, shown({114, 16, 16, 7, 7})}});
}

TEST_F(RealProgram, KeysThatFourRingsDoNotAskChangeNothing)
{
    enter_calculator(RING_CENTRES_4, shown({114, 16, 7, 7}));
    // Kept whole, because rings() looks at one pixel per ring and would miss a change elsewhere in
    // the window.
    const Shot before = take_shot(screen);
    for (unsigned long keysym : {XK_5, XK_t}) {
        stroke(screen, keysym, KEY_HOLD_MS, NO_CHANGE_MS);
        last = take_shot(screen);
        EXPECT_TRUE(last.pixels == before.pixels) << key_name(keysym) << " changed the window";
    }
    // The program has taken the keys before it in order when the next key shows its effect.
    stroke(screen, XK_1, KEY_HOLD_MS, 0);
    expect_rings(RING_CENTRES_4, shown({40, 16, 7, 7}), "1 after 5 and T");
}

TEST_F(RealProgram, EnterHeldOverEscapeEntersTheCalculatorAgain)
{
    enter_calculator(RING_CENTRES_4, shown({114, 16, 7, 7}));
    // Moves the first ring off its entry colour, so that a calculator entered afresh (114) can be
    // told from the one that was left (40).
    stroke(screen, XK_1, KEY_HOLD_MS, 0);
    expect_rings(RING_CENTRES_4, shown({40, 16, 7, 7}), "1");
    key_down(screen, XK_Return);
    // While Escape is down the calculator returns before its first frame and the menu shows.
    EXPECT_TRUE(hold_until(screen, XK_Escape, STEP_MS,
                           [](const Shot &s) { return highlighted_item(s) == 0; }));
    // Entered afresh: the first ring is brown again and the window still shows the resistor.
    expect_rings(RING_CENTRES_4, shown({114, 16, 7, 7}), "Escape with Enter held");
    key_up(screen, XK_Return);
    // Time for the release of Enter to do something it should not; the calculator must still show
    // its entry rings afterwards.
    sleep_ms(NO_CHANGE_MS);
    expect_rings(RING_CENTRES_4, shown({114, 16, 7, 7}), "letting Enter go");
    stroke_to_menu(XK_Escape, 0);
}

TEST_F(RealProgram, HelpShowsThePictureWithItsHint)
{
    use_allegro_for_files();
    PALETTE palette;
    BITMAP *picture = load_bitmap((DATA_DIR + "/hilf.bmp").c_str(), palette);
    ASSERT_NE(picture, nullptr);
    // Two strokes up from item 0: round to 3, then to 2, the help item.
    stroke_to_menu(XK_Up, 3);
    stroke_to_menu(XK_Up, 2);
    const bool shown = hold_until(
        screen, XK_Return, STEP_MS, [&](const Shot &s) { return shows_picture(s, picture, 3); },
        &last);
    EXPECT_TRUE(shown) << "the help picture at 45,15";
    // Counts pixels of colour 2 in a field 88 wide and 8 high. More than 30 of its 704 must match,
    // which shows that something is written there without fixing the wording.
    int hint = 0;
    for (int y = 470; y < 478; y++)
        for (int x = 300; x < 300 + 11 * 8; x++)
            hint += last.at(x, y) == shown_colour(2);
    EXPECT_GT(hint, 30) << "green pixels of the hint";
    destroy_bitmap(picture);
    stroke_to_menu(XK_Escape, 2);
}

TEST_F(RealProgram, BeendenEndsTheProcessWithStatusZero)
{
    stroke_to_menu(XK_Up, 3);
    EXPECT_EQ(quit_from_menu(), 0);
}

// The image that the window shares with the X server goes with a program that is killed, which
// has no chance to remove it: else every run ended so would hold on to the machine's memory and
// its segments until the next boot.
TEST_F(RealProgram, KilledLeavesNoSharedWindowImage)
{
    const pid_t pid = program.pid;
    ASSERT_GT(shared_segments_made_by(pid), 0) << "the window's image shared with the server";
    kill_program(program);
    EXPECT_TRUE(wait_for_no_shared_segments(pid, STEP_MS));
}

// Entering and leaving every screen, 200 times over; every stroke is followed by what it shows.
TEST_F(RealProgram, TwoHundredCyclesThroughEveryScreenKeepTheSize)
{
    use_allegro_for_files();
    PALETTE palette;
    BITMAP *picture = load_bitmap((DATA_DIR + "/hilf.bmp").c_str(), palette);
    ASSERT_NE(picture, nullptr);
    // The inner function outlives this call, so it keeps its own copy of `item`.
    const auto menu = [](int item) {
        return [item](const Shot &s) {
            return highlighted_item(s) == item;
        };
    };
    // Captures by value for the same reason: the colours are copied, and `centres` points to an
    // array that lives as long as the program.
    const auto calculator = [](const int *centres, std::vector<Rgb> entry) {
        return [=](const Shot &s) {
            return rings(s, centres, static_cast<int>(entry.size())) == entry;
        };
    };
    // Ten strokes that start and end on item 0, so the cycle can be repeated without a reset. The
    // highlight goes 0, 1, 2, 1, 0, with a screen entered and left on each of the three items on
    // the way down.
    const struct {
        unsigned long keysym;
        const char *shows;
        std::function<bool(const Shot &)> test;
    } cycle[] = {
        {XK_Return, "the 4-ring calculator", calculator(RING_CENTRES_4, shown({114, 16, 7, 7}))},
        {XK_Escape, "the menu on item 0", menu(0)},
        {XK_Down, "the menu on item 1", menu(1)},
        {XK_Return, "the 5-ring calculator",
         calculator(RING_CENTRES_5, shown({114, 16, 16, 7, 7}))},
        {XK_Escape, "the menu on item 1", menu(1)},
        {XK_Down, "the menu on item 2", menu(2)},
        {XK_Return, "the help picture",
         [&](const Shot &s) {
             return shows_picture(s, picture, 7);
         }},
        {XK_Escape, "the menu on item 2", menu(2)},
        {XK_Up, "the menu on item 1", menu(1)},
        {XK_Up, "the menu on item 0", menu(0)},
    };
    // Measured after one full cycle, so memory taken when a screen is first visited does not count
    // as growth.
    long after_first = 0;
    const long start = now_ms();
    for (int n = 1; n <= 200; n++) {
        for (const auto &step : cycle) {
            // Fatal on failure, since the following strokes would start from the wrong screen and
            // report misleading errors.
            const bool shown = menu_stroke_until(screen, step.keysym, STEP_MS, step.test, &last);
            ASSERT_TRUE(shown) << "cycle " << n << ", " << key_name(step.keysym)
                               << ": the window did not show " << step.shows << " within "
                               << STEP_MS << " ms";
        }
        if (n == 1)
            after_first = status_kib(program.pid, "VmRSS");
    }
    destroy_bitmap(picture);
    const long after_last = status_kib(program.pid, "VmRSS");
    std::printf("200 cycles in %ld ms; resident size after the first cycle %ld KiB, after the "
                "last %ld KiB\n",
                now_ms() - start, after_first, after_last);
    // A reading of 0 would make the comparison below say nothing about growth.
    EXPECT_GT(after_first, 0);
    // Allows 1024 KiB over the remaining 199 cycles, about 5 KiB a cycle: a steady loss of 6 KiB
    // each would add up to 1194 and fail. A process that shrinks passes.
    EXPECT_LE(after_last - after_first, 1024);
}

// The maker of the README's pictures, not a test, hence disabled: `make screenshots` runs it into
// docs/ (menu.png, calculator-4.png, calculator-5.png, help.png), and the browser tests'
// web_references into their build, as the pictures that each page screen must equal.
TEST_F(RealProgram, DISABLED_Screenshots)
{
    const char *dir = std::getenv("TARVOLIN_SHOTS_DIR");
    ASSERT_NE(dir, nullptr) << "TARVOLIN_SHOTS_DIR names the folder for the pictures";
    const std::string folder = dir;
    save_shot(take_shot(screen), folder + "/menu.png");

    // 4700 Ohm, 5 %: yellow, violet, then red and gold (4 rings) or black, brown and gold.
    const struct {
        int item;
        std::vector<int> strokes; // per ring, how often its up key is pressed
        const int *centres;
        std::initializer_list<int> colours;
        const char *name;
    } calculators[] = {
        {0, {3, 7, 4, 1}, RING_CENTRES_4, {14, 5, 40, 43}, "/calculator-4.png"},
        {1, {3, 7, 0, 3, 1}, RING_CENTRES_5, {14, 5, 16, 114, 43}, "/calculator-5.png"},
    };
    const unsigned long up_keys[] = {XK_1, XK_2, XK_3, XK_4, XK_5};
    for (const auto &c : calculators) {
        expect_menu(c.item);
        stroke(screen, XK_Return);
        for (size_t ring = 0; ring < c.strokes.size(); ring++)
            for (int i = 0; i < c.strokes[ring]; i++) {
                // Waiting for the ring to leave its present colour before the next press makes the
                // number of strokes equal the number of steps.
                const Rgb before = take_shot(screen).at(c.centres[ring], 240);
                stroke_until(screen, up_keys[ring], STEP_MS,
                             [&](const Shot &s) { return s.at(c.centres[ring], 240) != before; });
            }
        expect_rings(c.centres, shown(c.colours), "setting 4700 Ohm");
        save_shot(last, folder + c.name);
        stroke_to_menu(XK_Escape, c.item);
        // After the second calculator this lands on item 2, which the Return after the loop opens
        // as the help screen.
        stroke_to_menu(XK_Down, c.item + 1);
    }
    stroke(screen, XK_Return);
    sleep_ms(300);
    save_shot(take_shot(screen), folder + "/help.png");
}

// Run by the install test with the installed launcher, from a folder without the data files.
TEST(InstalledLauncher, StartsIntoTheMenuFromAnotherFolder)
{
    // Without the variable the test is skipped, so an ordinary run of the suite does not need an
    // installed program.
    const char *launcher = std::getenv("TARVOLIN_INSTALLED");
    if (!launcher)
        GTEST_SKIP() << "TARVOLIN_INSTALLED names the installed launcher";
    _XDisplay *display = open_display();
    ASSERT_NE(display, nullptr);
    // Started in the root folder, so the launcher has to find the data files without help from the
    // working directory.
    Program program = start_program({launcher}, "/");
    const ProgramWindow screen = find_program_window(display, STEP_MS);
    ASSERT_NE(screen.window, 0u) << "stderr: " << read_file(program.err_file);
    Shot last;
    EXPECT_TRUE(wait_for_shot(
        screen, STEP_MS, [](const Shot &s) { return highlighted_item(s) == 0; }, &last));
    // Up from item 0 wraps round to item 3, "Beenden", which the Return below uses to end the
    // program.
    EXPECT_TRUE(menu_stroke_until(screen, XK_Up, STEP_MS,
                                  [](const Shot &s) { return highlighted_item(s) == 3; }));
    hold_until(screen, XK_Return, STEP_MS, [](const Shot &s) { return s.pixels.empty(); });
    EXPECT_EQ(wait_for_exit(program, STEP_MS), 0);
    end_program(program);
    close_display(display);
}

// Allegro's NONE system driver has no graphics driver, so the mode is refused; the library
// itself prints the message to stdout then.
TEST(ProgramWithoutGraphicsMode, ReportsTheRefusedModeAndEndsWithStatusOne)
{
    // A writable array, because mkdtemp() replaces the six X in place with the name it has chosen.
    char dir[] = "/tmp/tarvolin-cfg-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string config = std::string(dir) + "/allegro.cfg";
    // The unnamed stream is closed at the end of the statement, so the settings are on disk before
    // the program starts.
    std::ofstream(config) << "[system]\nsystem = NONE\n";
    // The ALLEGRO variable names a folder in which the library looks for allegro.cfg, so the
    // setting reaches this one process and no user configuration is touched.
    Program program = start_program({PROGRAM}, DATA_DIR, {std::string("ALLEGRO=") + dir});
    EXPECT_EQ(wait_for_exit(program, STEP_MS), 1);
    EXPECT_NE(read_file(program.out_file).find("Grafikmodus konnte nicht gesetzt werden"),
              std::string::npos)
        << "stdout: " << read_file(program.out_file);
    // The file goes first, as rmdir() removes only an empty folder.
    std::remove(config.c_str());
    rmdir(dir);
    end_program(program);
}

} // namespace
