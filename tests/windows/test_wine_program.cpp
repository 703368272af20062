// test_wine_program.cpp: the installed Windows program under Wine, in the test's X server,
// driven by real key and mouse events and checked on screenshots against the Linux program.
#include "x_harness.h"

#include <gtest/gtest.h>
// After GoogleTest, whose names Xlib's macros would hit.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace {

const std::string LINUX_PROGRAM = TARVOLIN_EXE;
const std::string LINUX_DATA_DIR = TARVOLIN_DATA_DIR;
// Wine is slower than the Linux program at every step: the program's steps wait STEP_MS, a box
// of Wine's own BOX_MS, and a key is held long enough that a slow frame still sees it down.
enum { BOX_MS = 8000, HOLD_MS = 400 };

std::string env(const char *name)
{
    const char *value = std::getenv(name);
    return value ? value : "";
}

const char *const HELP_TEXT_4 = "Aendern der Ringe mit den Tasten 1,2,3,4 bzw. Q,W,E,R";
const char *const HELP_TEXT_5 = "Aendern der Ringe mit den Tasten 1,2,3,4,5 bzw. Q,W,E,R,T";
const char *const FONT_MESSAGE = "Die Schriftdatei fonts.dat fehlt oder ist unbrauchbar";

// How often each ring's up key is pressed for 4700 Ohm, 5 %: yellow, violet, then red and gold
// (4 rings) or black, brown and gold (5 rings).
const std::vector<int> STROKES_4 = {3, 7, 4, 1};
const std::vector<int> STROKES_5 = {3, 7, 0, 3, 1};
const unsigned long UP_KEYS[] = {XK_1, XK_2, XK_3, XK_4, XK_5};

// A left click held as long as a key stroke.
void click_held(const ProgramWindow &screen)
{
    XTestFakeButtonEvent(screen.display, 1, True, CurrentTime);
    XSync(screen.display, False);
    sleep_ms(HOLD_MS);
    XTestFakeButtonEvent(screen.display, 1, False, CurrentTime);
    XSync(screen.display, False);
    sleep_ms(50);
}

bool differs(const Shot &a, const Shot &b) { return a.pixels != b.pixels; }

// Wine's input under a loaded machine now and then drops a whole stroke before the program
// sees it: a step whose outcome does not come within RETRY_MS is sent again, at most
// ATTEMPTS times, and each repetition is counted and reported. A stroke that was taken twice
// shows as a wrong ring in the comparison with the Linux program.
enum { RETRY_MS = 3000, ATTEMPTS = 3 };
int repeated_steps = 0;

bool wait_for_change(const ProgramWindow &screen, const Shot &before, int timeout_ms)
{
    const long end = now_ms() + timeout_ms;
    do {
        if (differs(take_shot(screen), before))
            return true;
        sleep_ms(100);
    } while (now_ms() <= end);
    return false;
}

// Strokes a key and waits for the window to change.
bool stroke_and_wait(const ProgramWindow &screen, unsigned long keysym)
{
    const Shot before = take_shot(screen);
    for (int attempt = 0; attempt < ATTEMPTS; attempt++) {
        if (attempt)
            repeated_steps++;
        stroke(screen, keysym, HOLD_MS, 50);
        if (wait_for_change(screen, before, RETRY_MS))
            return true;
    }
    return false;
}

// A screenshot once the window has held still for a few frames.
Shot settled_shot(const ProgramWindow &screen)
{
    Shot last = take_shot(screen);
    for (int same = 0, tries = 0; same < 3 && tries < 100; tries++) {
        sleep_ms(60);
        Shot next = take_shot(screen);
        same = next.pixels == last.pixels ? same + 1 : 0;
        last = std::move(next);
    }
    return last;
}

struct Screens {
    Shot menu, ring_4, ring_5, help;
};

// Walks menu, both calculators set to 4700 Ohm, 5 %, and the help screen; `between` runs in
// each calculator once its rings are set.
template <typename Between> Screens walk(const ProgramWindow &screen, Between between)
{
    Screens shots;
    shots.menu = settled_shot(screen);
    const struct {
        const std::vector<int> *strokes;
        Shot *shot;
        int variant;
    } calculators[] = {{&STROKES_4, &shots.ring_4, 4}, {&STROKES_5, &shots.ring_5, 5}};
    for (const auto &c : calculators) {
        EXPECT_TRUE(stroke_and_wait(screen, XK_Return)) << "entering " << c.variant << " rings";
        for (size_t ring = 0; ring < c.strokes->size(); ring++)
            for (int i = 0; i < (*c.strokes)[ring]; i++)
                EXPECT_TRUE(stroke_and_wait(screen, UP_KEYS[ring]))
                    << c.variant << " rings: ring " << ring << ", stroke " << i;
        *c.shot = settled_shot(screen);
        between(c.variant);
        EXPECT_TRUE(stroke_and_wait(screen, XK_Escape)) << "leaving " << c.variant << " rings";
        EXPECT_TRUE(stroke_and_wait(screen, XK_Down));
    }
    EXPECT_TRUE(stroke_and_wait(screen, XK_Return)) << "entering help";
    shots.help = settled_shot(screen);
    EXPECT_TRUE(stroke_and_wait(screen, XK_Escape)) << "leaving help";
    return shots;
}

struct Box {
    int left = 0, top = 0, width = 0, height = 0;
    std::string text;
    bool found = false;
};

// Runs the probe under Wine; answers its output, or "" with `ok` false when it failed.
std::string probe(const std::string &what, int timeout_ms, bool &ok)
{
    const std::string command = "wine '" + env("TARVOLIN_WINE_PROBE") + "' " + what + " " +
                                std::to_string(timeout_ms) + " 2>/dev/null";
    std::string out;
    FILE *pipe = popen(command.c_str(), "r");
    if (!pipe) {
        ok = false;
        return out;
    }
    char block[512];
    for (size_t got; (got = fread(block, 1, sizeof block, pipe)) > 0;)
        out.append(block, got);
    ok = WEXITSTATUS(pclose(pipe)) == 0;
    return out;
}

Box find_box(int timeout_ms)
{
    Box box;
    const std::string out = probe("box", timeout_ms, box.found);
    box.found = box.found && std::sscanf(out.c_str(), "%d %d %d %d", &box.left, &box.top,
                                         &box.width, &box.height) == 4;
    const size_t line_end = out.find('\n');
    if (box.found && line_end != std::string::npos)
        box.text = out.substr(line_end + 1);
    return box;
}

// Whether Wine shows a window besides the program's: its own windows are 1 x 1, the box's X
// window lies within the box's place on the screen.
bool box_shown(_XDisplay *display, const Box &box)
{
    Window root, parent, *children = nullptr;
    unsigned count = 0;
    bool shown = false;
    XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count);
    for (unsigned i = 0; i < count && !shown; i++) {
        XWindowAttributes a;
        shown = XGetWindowAttributes(display, children[i], &a) && a.map_state == IsViewable &&
                a.width > 1 && a.x >= box.left && a.y >= box.top &&
                a.x + a.width <= box.left + box.width && a.y + a.height <= box.top + box.height;
    }
    if (children)
        XFree(children);
    return shown;
}

// With no window manager the keys go to the window under the pointer: Return reaches the box's
// default button with the pointer on it. Answers whether the box went away and, when the program
// goes on, whether its window came back to the foreground.
bool dismiss_box(const ProgramWindow &screen, const Box &box, bool program_goes_on = true)
{
    const ProgramWindow root = {screen.display, DefaultRootWindow(screen.display), 0, 0};
    move_pointer(root, box.left + box.width / 2, box.top + box.height / 2);
    sleep_ms(200);
    stroke(root, XK_Return, 150, 100);
    const long end = now_ms() + BOX_MS;
    while (box_shown(screen.display, box) && now_ms() <= end)
        sleep_ms(50);
    move_pointer(screen, 600, 460);
    if (box_shown(screen.display, box))
        return false;
    if (!program_goes_on)
        return true;
    // Input reaches the program again only once its window is back in the foreground.
    bool foreground = false;
    probe("foreground", BOX_MS, foreground);
    return foreground;
}

// Opens a box with `act` (repeated as a stroke is) and checks and dismisses it.
template <typename Act>
void expect_box(const ProgramWindow &screen, Act act, const char *text, const char *after)
{
    Box box;
    for (int attempt = 0; attempt < ATTEMPTS && !box.found; attempt++) {
        if (attempt)
            repeated_steps++;
        act();
        box = find_box(RETRY_MS);
    }
    ASSERT_TRUE(box.found) << "no message box after " << after;
    EXPECT_EQ(box.text, text) << "after " << after;
    EXPECT_TRUE(dismiss_box(screen, box)) << "the box after " << after << " stayed";
    sleep_ms(300);
    EXPECT_FALSE(find_box(0).found) << "the box came back after " << after;
}

std::string install_dir() { return env("TARVOLIN_WINE_INSTALL_DIR"); }

Program start_wine_program(const std::string &dir)
{
    return start_program({"/usr/bin/wine", dir + "/tarvolin.exe"}, dir);
}

class WineProgram : public ::testing::Test {
  protected:
    void SetUp() override
    {
        if (install_dir().empty())
            GTEST_SKIP() << "TARVOLIN_WINE_INSTALL_DIR names the installed program's folder";
        display = open_display();
        ASSERT_NE(display, nullptr);
    }
    void TearDown() override
    {
        end_program(program);
        if (display)
            close_display(display);
    }
    _XDisplay *display = nullptr;
    Program program = {-1, "", ""};
};

TEST_F(WineProgram, ShowsEveryScreenAsTheLinuxProgramDoesAndQuitsWithZero)
{
    Program linux_program = start_program({LINUX_PROGRAM}, LINUX_DATA_DIR);
    ProgramWindow linux_screen = find_program_window(display, STEP_MS);
    ASSERT_NE(linux_screen.window, 0u) << "the Linux program shows no window";
    const Screens expected = walk(linux_screen, [](int) {});
    end_program(linux_program);
    ASSERT_TRUE(wait_for_no_window(display, STEP_MS));

    program = start_wine_program(install_dir());
    const ProgramWindow screen = {display, wait_for_window(display, WINE_PROGRAM_WINDOW, STEP_MS),
                                  640, 480};
    ASSERT_NE(screen.window, 0u) << "no 640 x 480 window from Wine within " << STEP_MS << " ms";
    move_pointer(screen, 600, 460);
    ASSERT_TRUE(wait_for_shot(screen, STEP_MS, [&](const Shot &s) {
        return s.pixels == expected.menu.pixels;
    })) << "the menu differs from the Linux program's";
    const Screens shown = walk(screen, [&](int variant) {
        const char *text = variant == 4 ? HELP_TEXT_4 : HELP_TEXT_5;
        const Shot before = take_shot(screen);
        expect_box(
            screen, [&] { stroke(screen, XK_F1, HOLD_MS, 50); }, text, "F1");
        expect_box(
            screen, [&] { click_held(screen); }, text, "the left button");
        // The boxes changed nothing in the window; the strokes after them show it goes on.
        EXPECT_TRUE(wait_for_shot(screen, STEP_MS,
                                  [&](const Shot &s) { return s.pixels == before.pixels; }));
    });
    EXPECT_TRUE(shown.menu.pixels == expected.menu.pixels) << "menu";
    EXPECT_TRUE(shown.ring_4.pixels == expected.ring_4.pixels) << "4 rings at 4700 Ohm";
    EXPECT_TRUE(shown.ring_5.pixels == expected.ring_5.pixels) << "5 rings at 4700 Ohm";
    EXPECT_TRUE(shown.help.pixels == expected.help.pixels) << "help screen";

    // Back on "Hilfe": Down reaches "Beenden".
    EXPECT_TRUE(stroke_and_wait(screen, XK_Down));
    stroke(screen, XK_Return, HOLD_MS, 50);
    EXPECT_EQ(wait_for_exit(program, STEP_MS), 0);
    program.pid = -1;
    std::printf("steps sent again after no outcome within %d ms: %d\n", RETRY_MS, repeated_steps);
}

// Without fonts.dat, and with one that crashes the library's loader in the trial's child.
TEST_F(WineProgram, WithoutAUsableFontFileShowsItsMessageAndEndsWithOne)
{
    for (const char *variable : {"TARVOLIN_WINE_NO_FONTS_DIR", "TARVOLIN_WINE_HARMFUL_FONTS_DIR"}) {
        SCOPED_TRACE(variable);
        const std::string dir = env(variable);
        ASSERT_FALSE(dir.empty()) << variable << " names the program's folder";
        program = start_wine_program(dir);
        const Box box = find_box(STEP_MS);
        ASSERT_TRUE(box.found) << "no message box";
        EXPECT_EQ(box.text, FONT_MESSAGE);
        const ProgramWindow root = {display, DefaultRootWindow(display), 0, 0};
        EXPECT_TRUE(dismiss_box(root, box, false));
        EXPECT_EQ(wait_for_exit(program, STEP_MS), 1);
        program.pid = -1;
    }
}

} // namespace
