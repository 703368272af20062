// test_window_manager.cpp: the installed program under a window manager (openbox, started by
// with_openbox.sh): its window's class and icon, focus by a click, real keys, and quitting.
#include "colour_code.h"
#include "x_harness.h"

// Google Test before Xlib, whose macros (None, Bool, Status) would break its templates.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Runs the installed program under a window manager and checks it from outside, as an X client.
// The test finds the managed window, reads its class, and compares the icon in its hints with the
// installed PNG, which ImageMagick decodes to raw bytes. It then clicks to gain focus and sends
// keys, judging the menu by pictures of the window. The order matters: the keys need the focus
// that the click gives, and the last one ends the program. Paths come from the environment, where
// an unset variable counts as empty.
std::string from_env(const char *name)
{
    const char *value = std::getenv(name);
    return value ? value : "";
}

// Pixels of a picture file as 8-bit RGBA, through ImageMagick.
std::vector<unsigned char> rgba_of(const std::string &path, int width, int height)
{
    std::vector<unsigned char> pixels(static_cast<size_t>(width) * height * 4);
    const std::string command = "convert '" + path + "' -depth 8 rgba:-";
    std::FILE *pipe = popen(command.c_str(), "r");
    if (!pipe)
        return {};
    // A 48 x 48 icon needs 9216 bytes. A missing file or a smaller picture yields fewer, and the
    // result is then empty rather than partly filled.
    const size_t got = std::fread(pixels.data(), 1, pixels.size(), pipe);
    pclose(pipe);
    return got == pixels.size() ? pixels : std::vector<unsigned char>();
}

// Both vectors run row by row from the top left and share an index. A width of 0 means that no
// icon was read.
struct Icon {
    int width = 0, height = 0;
    std::vector<Rgb> pixels;
    std::vector<bool> opaque;
};

// The icon that the window hands the window manager in its WM_HINTS: a pixmap and its mask.
Icon hinted_icon(Display *display, Window window)
{
    Icon icon;
    XWMHints *hints = XGetWMHints(display, window);
    if (!hints)
        return icon;
    // The flags say which fields of the hints are set. Without both pixmap and mask the icon
    // counts as absent.
    const bool has_icon = (hints->flags & IconPixmapHint) && (hints->flags & IconMaskHint);
    const Pixmap pixmap = hints->icon_pixmap, mask = hints->icon_mask;
    // Frees only the client's copy of the hints; the pixmap and mask ids copied above still name
    // pixmaps on the server.
    XFree(hints);
    Window root;
    int x, y;
    unsigned w, h, border, depth;
    // The hints carry no size, so it is asked of the pixmap itself.
    if (!has_icon || !XGetGeometry(display, pixmap, &root, &x, &y, &w, &h, &border, &depth))
        return icon;
    XImage *colours = XGetImage(display, pixmap, 0, 0, w, h, AllPlanes, ZPixmap);
    XImage *bits = XGetImage(display, mask, 0, 0, w, h, 1, XYPixmap);
    // The size is set only when both images arrived, so a failed read leaves the width at 0 for
    // the caller to notice.
    if (colours && bits) {
        icon.width = static_cast<int>(w);
        icon.height = static_cast<int>(h);
        for (int row = 0; row < icon.height; row++) {
            for (int col = 0; col < icon.width; col++) {
                // Takes the pixel as 8 bits each of red, green and blue from the top: 0x12AB34
                // becomes 18, 171, 52.
                const unsigned long p = XGetPixel(colours, col, row);
                icon.pixels.push_back({static_cast<int>((p >> 16) & 255),
                                       static_cast<int>((p >> 8) & 255),
                                       static_cast<int>(p & 255)});
                icon.opaque.push_back(XGetPixel(bits, col, row) != 0);
            }
        }
    }
    if (colours)
        XDestroyImage(colours);
    if (bits)
        XDestroyImage(bits);
    return icon;
}

// Climbs from the focused window through its parents, since the focus may lie on a child of the
// window asked about.
bool focus_is_in(Display *display, Window window)
{
    Window focus;
    int revert;
    XGetInputFocus(display, &focus, &revert);
    while (focus != None && focus != PointerRoot) {
        if (focus == window)
            return true;
        Window root, parent, *children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(display, focus, &root, &parent, &children, &count))
            return false;
        // Xlib allocates the child list at each step of the climb, though only the parent is
        // wanted.
        if (children)
            XFree(children);
        // A parent that is the root ends the climb, as no further ancestor can match.
        focus = parent == root ? None : parent;
    }
    return false;
}

TEST(UnderOpenbox, TheWindowIsTarvolinsAndAnswersAClickAndKeys)
{
    const std::string launcher = from_env("TARVOLIN_INSTALLED");
    const std::string icons = from_env("TARVOLIN_ICONS");
    if (launcher.empty() || icons.empty())
        GTEST_SKIP() << "TARVOLIN_INSTALLED and TARVOLIN_ICONS name the installed launcher and "
                        "its hicolor icon folder";
    Display *display = open_display();
    ASSERT_NE(display, nullptr);
    Program program = start_program({launcher}, "/");
    const Window window = wait_for_window(display, MANAGED_PROGRAM_WINDOW, STEP_MS);
    ASSERT_NE(window, 0u) << "no managed 640 x 480 window; stderr: " << read_file(program.err_file);
    const ProgramWindow screen = {display, window, 640, 480, watch_program(display, window)};

    XClassHint hint;
    ASSERT_TRUE(XGetClassHint(display, screen.window, &hint));
    EXPECT_STREQ(hint.res_name, "tarvolin");
    EXPECT_STREQ(hint.res_class, "Tarvolin");
    // XGetClassHint allocates the two strings separately, and the caller frees each; the struct
    // itself is on the stack.
    XFree(hint.res_name);
    XFree(hint.res_class);

    const Icon icon = hinted_icon(display, screen.window);
    ASSERT_GT(icon.width, 0) << "the window offers no icon pixmap with a mask";
    const std::string size = std::to_string(icon.width) + "x" + std::to_string(icon.height);
    // The window's own icon size picks the PNG to compare with, so a 48 x 48 pixmap is checked
    // against the file under 48x48/apps.
    const std::vector<unsigned char> png =
        rgba_of(icons + "/" + size + "/apps/tarvolin.png", icon.width, icon.height);
    ASSERT_FALSE(png.empty()) << "no installed " << size << " icon";
    int differing = 0;
    for (size_t i = 0; i < icon.pixels.size(); i++) {
        const unsigned char *p = &png[i * 4];
        // The mask has one bit a pixel, so any alpha above 0 counts as opaque. Colours are
        // compared only where the PNG is opaque, as those under transparent pixels are never seen.
        const bool opaque = p[3] != 0;
        differing +=
            opaque != icon.opaque[i] || (opaque && icon.pixels[i] != Rgb{p[0], p[1], p[2]});
    }
    EXPECT_EQ(differing, 0) << "pixels of the window's icon that differ from the " << size
                            << " PNG";

    // The window manager's settings give a new window no focus: only the click may give it.
    EXPECT_FALSE(focus_is_in(display, screen.window)) << "focused before the click";
    move_pointer(screen, 320, 420);
    click(screen, 1);
    // The focus changes some time after the click, so it is polled every 20 ms up to the deadline;
    // the assertion below then decides.
    const long end = now_ms() + STEP_MS;
    while (!focus_is_in(display, screen.window) && now_ms() <= end)
        sleep_ms(20);
    ASSERT_TRUE(focus_is_in(display, screen.window)) << "a click did not focus the window";

    // The menu's picture: Down changes it, Up brings it back, Up again selects Beenden.
    const Rgb background = shown_colour(BACKGROUND_COLOUR);
    Shot menu;
    // Keeps the accepted shot in menu as the reference for the key checks below.
    ASSERT_TRUE(wait_for_shot(
        screen, STEP_MS,
        [&](const Shot &s) { return !s.pixels.empty() && s.at(2, 2) == background; }, &menu))
        << "no menu on the light cyan background";
    if (const char *path = std::getenv("TARVOLIN_WM_SHOT")) {
        const ProgramWindow desktop = {display, DefaultRootWindow(display),
                                       DisplayWidth(display, 0), DisplayHeight(display, 0)};
        save_shot(take_shot(desktop), path);
    }
    // A shot without pixels would also differ from the menu, so it must not pass as a change.
    const auto differs = [&](const Shot &s) {
        return !s.pixels.empty() && s.pixels != menu.pixels;
    };
    // Each stroke is followed by a wait for its effect, so the next one acts on a known selection.
    stroke(screen, XK_Down);
    EXPECT_TRUE(wait_for_shot(screen, STEP_MS, differs)) << "Down left the menu as it was";
    stroke(screen, XK_Up);
    EXPECT_TRUE(wait_for_shot(screen, STEP_MS, [&](const Shot &s) {
        return s.pixels == menu.pixels;
    })) << "Up did not bring the first item back";
    stroke(screen, XK_Up);
    EXPECT_TRUE(wait_for_shot(screen, STEP_MS, differs)) << "Up left the menu as it was";
    // The picture check shows only that the highlight moved; exit status 0 after Enter shows that
    // it was on Beenden.
    stroke(screen, XK_Return);
    EXPECT_EQ(wait_for_exit(program, STEP_MS), 0) << "Beenden";
    end_program(program);
    close_display(display);
}

} // namespace
