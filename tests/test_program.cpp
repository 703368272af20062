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
#include <sys/stat.h>

namespace {

const std::string PROGRAM = TARVOLIN_EXE;
const std::string DATA_DIR = TARVOLIN_DATA_DIR;
enum { START_MS = 10000, FRAME_MS = 3000, EXIT_MS = 5000 };

// The numbers given to shown_colour are palette indices, and its results are compared with
// screenshot pixels exactly, without tolerance.
const Rgb BACKGROUND = shown_colour(11);
const Rgb MID_GREY = shown_colour(25);

// y is the top row of the band searched for the item's text. The first two items share one
// selected colour, so it takes the band and the colour together to tell which item is highlighted.
struct MenuItem {
    int y;
    Rgb selected;
};
// The index is the item number used throughout: 0 and 1 are the calculators for four and five
// rings, 2 is the help picture and 3 ends the program.
const MenuItem MENU[] = {{140, shown_colour(42)},
                         {190, shown_colour(42)},
                         {290, shown_colour(2)},
                         {340, shown_colour(40)}};
// Must stay below the smallest distance between items, 50 rows, or a band would take in its
// neighbour's text: item 0 covers rows 140 to 179 and item 1 starts at 190.
enum { ITEM_BAND = 40 };

// Columns inside the rings, from left to right; rings() reads one pixel in each at row 240.
const int RING_CENTRES_4[] = {192, 247, 307, 367};
const int RING_CENTRES_5[] = {190, 240, 290, 350, 410};

const char *const HELP_TEXT_4 = "Aendern der Ringe mit den Tasten 1,2,3,4 bzw. Q,W,E,R";
const char *const HELP_TEXT_5 = "Aendern der Ringe mit den Tasten 1,2,3,4,5 bzw. Q,W,E,R,T";

// One pixel of exactly this colour is enough. The row limit keeps a band near the bottom from
// reading past the shot.
bool band_has(const Shot &shot, int y, Rgb colour)
{
    for (int row = y; row < y + ITEM_BAND && row < shot.height; row++)
        for (int x = 0; x < shot.width; x++)
            if (shot.at(x, row) == colour)
                return true;
    return false;
}

// The one menu item drawn in its selected colour while the others are grey; -1 when the window
// does not show the menu so.
int highlighted_item(const Shot &shot)
{
    // The test for pixels comes first because an empty shot has nothing to read at 2,2.
    if (shot.pixels.empty() || shot.at(2, 2) != BACKGROUND)
        return -1;
    int highlighted = -1;
    for (int i = 0; i < 4; i++) {
        const bool selected = band_has(shot, MENU[i].y, MENU[i].selected);
        const bool grey = band_has(shot, MENU[i].y, MID_GREY);
        // An item must show exactly one of its two colours. Both or neither means another screen
        // or a frame that is not fully drawn, so no item is reported.
        if (selected == grey)
            return -1;
        if (selected) {
            // Two selected items are no valid menu either. With none selected the result stays at
            // its starting value, -1.
            if (highlighted >= 0)
                return -1;
            highlighted = i;
        }
    }
    return highlighted;
}

// An empty shot gives an empty list, which then differs from any expected rings instead of being
// read out of bounds.
std::vector<Rgb> rings(const Shot &shot, const int *centres, int count)
{
    std::vector<Rgb> colours;
    for (int i = 0; i < count && !shot.pixels.empty(); i++)
        colours.push_back(shot.at(centres[i], 240));
    return colours;
}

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

std::string failure_dir()
{
    const std::string dir = DATA_DIR + "/e2e-failures";
    // The result is not looked at, because the folder may be there from an earlier run. DATA_DIR
    // itself must exist, since mkdir makes one level only.
    mkdir(dir.c_str(), 0755);
    return dir;
}

// Each test gets a program process of its own, and SetUp leaves it in the menu with item 0
// highlighted. The helpers hand `last` to their waits, use it in their messages, and TearDown
// saves it on failure; a test that takes its own shot should store it there too.
class RealProgram : public ::testing::Test {
  protected:
    void SetUp() override
    {
        display = open_display();
        ASSERT_NE(display, nullptr) << "no X display for the test";
        // find_program_window is given no process id, so a window left by an earlier test could be
        // taken for the new one.
        ASSERT_TRUE(wait_for_no_window(display, EXIT_MS)) << "a window of an earlier test stays";
        program = start_program({PROGRAM}, DATA_DIR);
        screen = find_program_window(display, START_MS);
        ASSERT_NE(screen.window, 0u) << "no 640 x 480 window within " << START_MS
                                     << " ms; stderr: " << read_file(program.err_file);
        expect_menu(0);
    }

    void TearDown() override
    {
        // GoogleTest calls TearDown even after a fatal failure in SetUp, so the window and the
        // display may still be unset here.
        if (HasFailure() && screen.window) {
            const testing::TestInfo *info = testing::UnitTest::GetInstance()->current_test_info();
            save_shot(last,
                      failure_dir() + "/" + info->test_suite_name() + "." + info->name() + ".png");
        }
        kill_program(program);
        std::remove(program.out_file.c_str());
        std::remove(program.err_file.c_str());
        if (display)
            close_display(display);
    }

    void expect_menu(int item)
    {
        const bool shown = wait_for_shot(
            screen, FRAME_MS, [&](const Shot &s) { return highlighted_item(s) == item; }, &last);
        EXPECT_TRUE(shown) << "menu with item " << item << " highlighted; shown: item "
                           << highlighted_item(last);
    }

    void expect_rings(const int *centres, const std::vector<Rgb> &expected, const char *after)
    {
        // The expected list sets how many centres are read, so it must not be longer than the
        // array: four with RING_CENTRES_4, five with RING_CENTRES_5.
        const int count = static_cast<int>(expected.size());
        const bool shown = wait_for_shot(
            screen, FRAME_MS, [&](const Shot &s) { return rings(s, centres, count) == expected; },
            &last);
        EXPECT_TRUE(shown) << "after " << after << ": rings " << describe(expected) << "; shown "
                           << describe(rings(last, centres, count));
    }

    // A help box opens with exactly the variant's text and is dismissed with its OK button.
    void expect_help_box(const char *text, const char *after)
    {
        const MessageBox box = wait_for_message_box(program.pid, FRAME_MS);
        // A fatal failure leaves this helper only; the calling test goes on with its next step.
        ASSERT_NE(box.pid, 0) << "no message box after " << after;
        // The whole command line is compared, so a changed button or an extra character in the
        // text fails too. In xmessage's notation OK:101 is a button labelled OK that exits with
        // status 101.
        const std::vector<std::string> args = {"xmessage",
                                               "-buttons",
                                               "OK:101",
                                               "-default",
                                               "OK",
                                               "-center",
                                               std::string(text) + "\n"};
        EXPECT_EQ(box.args, args);
        EXPECT_TRUE(dismiss_message_box(screen, program.pid, box, FRAME_MS));
        // Gives a key or click that was handled twice the time to open a second box before the
        // list is checked.
        sleep_ms(300);
        EXPECT_TRUE(message_boxes(program.pid).empty()) << "the box came back after " << after;
    }

    // Needs the menu on item 0, as it presses Down item times. Each step holds a key and the
    // colours of all rings after it, so steps build on one another and a key that moves a wrong
    // ring shows. The last step has to bring the rings back to entry, because the check after the
    // help boxes compares with entry again.
    void walk_calculator(int item, const int *centres, std::initializer_list<int> entry,
                         const char *help_text,
                         const std::vector<std::pair<unsigned long, std::vector<Rgb>>> &steps)
    {
        for (int i = 0; i < item; i++)
            stroke(screen, XK_Down);
        expect_menu(item);
        stroke(screen, XK_Return);
        expect_rings(centres, shown(entry), "entry");
        for (const auto &step : steps) {
            stroke(screen, step.first);
            // The message gives the keysym as a decimal number: 49 is the key 1 and 113 is Q.
            expect_rings(centres, step.second, ("keysym " + std::to_string(step.first)).c_str());
        }
        stroke(screen, XK_F1);
        expect_help_box(help_text, "F1");
        click(screen, 1);
        expect_help_box(help_text, "the left button");
        expect_rings(centres, shown(entry), "the help boxes");
        // Escape has to lead back to the item the calculator was entered from, not to the first
        // one.
        stroke(screen, XK_Escape);
        expect_menu(item);
    }

    _XDisplay *display = nullptr;
    Program program = {-1, "", ""};
    // Window 0 stands for none found; SetUp and TearDown test for it.
    ProgramWindow screen = {nullptr, 0, 0, 0};
    Shot last;
};

TEST_F(RealProgram, StartsIntoTheMenuInALightCyanWindow)
{
    EXPECT_EQ(screen.width, 640);
    EXPECT_EQ(screen.height, 480);
    last = take_shot(screen);
    // The nine points lie on the window's edges and in row 100, above the first item's band at
    // 140, so no menu text is expected under them.
    for (int y : {0, 100, 479})
        for (int x : {0, 320, 639})
            EXPECT_EQ(last.at(x, y), BACKGROUND) << x << "," << y;
}

TEST_F(RealProgram, UpAndDownMoveTheHighlightOnReleaseWithWrapAround)
{
    key_down(screen, XK_Down);
    // Without the pause the check for item 0 could pass on a frame from before the key press was
    // handled. The key stays down all the while, which shows that pressing alone moves nothing.
    sleep_ms(300);
    expect_menu(0);
    key_up(screen, XK_Down);
    expect_menu(1);
    // Starts from item 1. The second Up wraps from 0 to 3 and the second Down from 3 to 0. Escape
    // must leave the menu as it is, and the last Down shows that the program still answers after
    // it.
    const struct {
        unsigned long keysym;
        int item;
    } strokes[] = {{XK_Up, 0},   {XK_Up, 3},     {XK_Up, 2},  {XK_Down, 3},
                   {XK_Down, 0}, {XK_Escape, 0}, {XK_Down, 1}};
    for (const auto &s : strokes) {
        stroke(screen, s.keysym);
        expect_menu(s.item);
    }
}

TEST_F(RealProgram, FourRingCalculatorFollowsEveryRingKey)
{
    // Digits step a ring one way and letters step it back. The second Q takes the first ring round
    // the end of its colours, from 114 to 15, and 1 brings it back to 114. The final 5 and T
    // belong to no ring here and must change nothing.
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
    // Here 5 and T move a fifth ring. The second W takes the second ring round its end, from 16 to
    // 15, and 2 brings it back to 16.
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
    stroke(screen, XK_Return);
    expect_rings(RING_CENTRES_4, shown({114, 16, 7, 7}), "entry");
    // Compares the whole window, where the walk through the calculator looks at one pixel per
    // ring. The pause before the second shot gives a wrong reaction time to be drawn.
    const Shot before = take_shot(screen);
    stroke(screen, XK_5);
    stroke(screen, XK_t);
    sleep_ms(200);
    last = take_shot(screen);
    // A plain comparison inside EXPECT_TRUE keeps GoogleTest from printing pixel data on a
    // failure, as EXPECT_EQ would.
    EXPECT_TRUE(last.pixels == before.pixels) << "5 and T changed the window";
}

TEST_F(RealProgram, EnterHeldOverEscapeEntersTheCalculatorAgain)
{
    stroke(screen, XK_Return);
    expect_rings(RING_CENTRES_4, shown({114, 16, 7, 7}), "entry");
    // Moves the first ring off its entry colour, so that a fresh entry (114) can be told from a
    // calculator that was never left (40).
    stroke(screen, XK_1);
    expect_rings(RING_CENTRES_4, shown({40, 16, 7, 7}), "1");
    key_down(screen, XK_Return);
    stroke(screen, XK_Escape);
    // Entered afresh: the first ring is brown again and the window still shows the resistor.
    expect_rings(RING_CENTRES_4, shown({114, 16, 7, 7}), "Escape with Enter held");
    key_up(screen, XK_Return);
    // Letting go of Enter must neither leave the calculator nor change it; the pause gives such a
    // reaction time to show.
    sleep_ms(200);
    expect_rings(RING_CENTRES_4, shown({114, 16, 7, 7}), "letting Enter go");
    stroke(screen, XK_Escape);
    expect_menu(0);
}

TEST_F(RealProgram, HelpShowsThePictureWithItsHint)
{
    // The test process loads the picture for itself to compare with the window, so it needs
    // Allegro set up on its own side.
    install_allegro(SYSTEM_NONE, &errno, atexit);
    PALETTE palette;
    BITMAP *picture = load_bitmap((DATA_DIR + "/hilf.bmp").c_str(), palette);
    ASSERT_NE(picture, nullptr);
    // Two steps up from item 0 wrap past 3 to 2.
    stroke(screen, XK_Up);
    stroke(screen, XK_Up);
    expect_menu(2);
    stroke(screen, XK_Return);
    const bool shown = wait_for_shot(
        screen, FRAME_MS,
        [&](const Shot &s) {
            // Looks at every third pixel in both directions, about one in nine. The picture's
            // pixel values are taken as palette indices, which relies on the picture using the
            // default palette, as test_data_files.cpp checks.
            for (int y = 0; y < picture->h; y += 3)
                for (int x = 0; x < picture->w; x += 3)
                    if (s.at(45 + x, 15 + y) != shown_colour(getpixel(picture, x, y)))
                        return false;
            // The pixels just left of and just above the corner must still be background, which
            // pins the picture to 45,15.
            return s.at(44, 15) == BACKGROUND && s.at(45, 14) == BACKGROUND;
        },
        &last);
    EXPECT_TRUE(shown) << "the help picture at 45,15";
    // Counts in the very shot that matched the picture, so both must be on screen together. More
    // than 30 of the strip's 88 x 8 = 704 pixels must be green, whatever the letters' exact shape.
    int hint = 0;
    for (int y = 470; y < 478; y++)
        for (int x = 300; x < 300 + 11 * 8; x++)
            hint += last.at(x, y) == shown_colour(2);
    EXPECT_GT(hint, 30) << "green pixels of the hint";
    destroy_bitmap(picture);
    stroke(screen, XK_Escape);
    expect_menu(2);
}

TEST_F(RealProgram, BeendenEndsTheProcessWithStatusZero)
{
    stroke(screen, XK_Up);
    expect_menu(3);
    stroke(screen, XK_Return);
    EXPECT_EQ(wait_for_exit(program, EXIT_MS), 0);
}

// Entering and leaving every screen, 200 times over, with strokes as short as the calculator's
// pace allows; the highlight is checked after each cycle.
TEST_F(RealProgram, TwoHundredCyclesThroughEveryScreenKeepTheSize)
{
    // Enters and leaves items 0, 1 and 2 in turn, then two Ups lead from 2 back to 0. Ending where
    // it began is what lets the cycles follow one another.
    const unsigned long cycle[] = {XK_Return, XK_Escape, XK_Down,   XK_Return, XK_Escape,
                                   XK_Down,   XK_Return, XK_Escape, XK_Up,     XK_Up};
    long after_first = 0;
    for (int n = 1; n <= 200; n++) {
        for (unsigned long keysym : cycle)
            stroke(screen, keysym, 40, 30);
        const bool back = wait_for_shot(
            screen, FRAME_MS, [](const Shot &s) { return highlighted_item(s) == 0; }, &last);
        // Stops at the first bad cycle, because the next one would start from the wrong item and
        // enter other screens.
        ASSERT_TRUE(back) << "cycle " << n << " did not end in the menu on its first item";
        // The baseline is taken once each of these screens has been shown, so memory that is taken
        // up once and kept does not count as growth.
        if (n == 1)
            after_first = status_kib(program.pid, "VmRSS");
    }
    const long after_last = status_kib(program.pid, "VmRSS");
    std::printf("resident size after the first cycle %ld KiB, after the last %ld KiB\n",
                after_first, after_last);
    // Two readings of 0 would pass the next line, so the first has to be a real value.
    EXPECT_GT(after_first, 0);
    // 1024 KiB over the 199 cycles after the baseline allows about 5 KiB of growth a cycle.
    EXPECT_LE(after_last - after_first, 1024);
}

// Not part of the suite: `make screenshots` runs it to make the README's pictures.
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
    // With four rings, brown (1) stepped up 3 times is yellow (4) and black (0) stepped 7 times is
    // violet (7). The third ring goes 7, 43, 16, 114, 40 in 4 steps and ends on red, times 100: 47
    // * 100 = 4700. With five rings the digits are 4, 7, 0 and the fourth ring stops at brown,
    // times 10: 470 * 10 = 4700.
    const unsigned long up_keys[] = {XK_1, XK_2, XK_3, XK_4, XK_5};
    for (const auto &c : calculators) {
        expect_menu(c.item);
        stroke(screen, XK_Return);
        for (size_t ring = 0; ring < c.strokes.size(); ring++)
            for (int i = 0; i < c.strokes[ring]; i++)
                stroke(screen, up_keys[ring]);
        expect_rings(c.centres, shown(c.colours), "setting 4700 Ohm");
        save_shot(last, folder + c.name);
        stroke(screen, XK_Escape);
        // Escape returns to the item just left and Down goes on to the next. The table must
        // therefore list items 0 and 1 in this order, and the help item follows after the loop.
        stroke(screen, XK_Down);
    }
    expect_menu(2);
    stroke(screen, XK_Return);
    sleep_ms(300);
    save_shot(take_shot(screen), folder + "/help.png");
}

// Run by the install test with the installed launcher, from a folder without the data files.
TEST(InstalledLauncher, StartsIntoTheMenuFromAnotherFolder)
{
    const char *launcher = std::getenv("TARVOLIN_INSTALLED");
    // Without the variable the test is skipped and not failed, so the ordinary suite can run with
    // nothing installed.
    if (!launcher)
        GTEST_SKIP() << "TARVOLIN_INSTALLED names the installed launcher";
    _XDisplay *display = open_display();
    ASSERT_NE(display, nullptr);
    Program program = start_program({launcher}, "/");
    const ProgramWindow screen = find_program_window(display, START_MS);
    ASSERT_NE(screen.window, 0u) << "stderr: " << read_file(program.err_file);
    Shot last;
    EXPECT_TRUE(wait_for_shot(
        screen, FRAME_MS, [](const Shot &s) { return highlighted_item(s) == 0; }, &last));
    // One step up from item 0 wraps to the last item, which ends the program.
    stroke(screen, XK_Up);
    stroke(screen, XK_Return);
    EXPECT_EQ(wait_for_exit(program, EXIT_MS), 0);
    kill_program(program);
    close_display(display);
}

// Allegro's NONE system driver has no graphics driver, so the mode is refused; the library
// itself prints the message to stdout then.
TEST(ProgramWithoutGraphicsMode, ReportsTheRefusedModeAndEndsWithStatusOne)
{
    // An array and not a pointer to a literal, because mkdtemp writes the name it chose over the
    // six X characters.
    char dir[] = "/tmp/tarvolin-cfg-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string config = std::string(dir) + "/allegro.cfg";
    std::ofstream(config) << "[system]\nsystem = NONE\n";
    // Allegro looks for allegro.cfg in the folder named by the ALLEGRO variable, so the setting
    // reaches this one process and no other.
    Program program = start_program({PROGRAM}, DATA_DIR, {std::string("ALLEGRO=") + dir});
    EXPECT_EQ(wait_for_exit(program, EXIT_MS), 1);
    EXPECT_NE(read_file(program.out_file).find("Grafikmodus konnte nicht gesetzt werden"),
              std::string::npos)
        << "stdout: " << read_file(program.out_file);
    // The file goes first, as rmdir removes only an empty folder.
    std::remove(config.c_str());
    rmdir(dir);
    std::remove(program.out_file.c_str());
    std::remove(program.err_file.c_str());
}

} // namespace
