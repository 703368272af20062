// app.h: start-up and shutdown, the back buffer, frame presentation and key edges.
#ifndef TARVOLIN_APP_H
#define TARVOLIN_APP_H

#include <allegro.h>

enum { KEY_EDGE_NONE = 0, KEY_EDGE_DOWN = 1, KEY_EDGE_RELEASED = 2 };

extern BITMAP *buffer;

// What each platform's file provides (platform_x11.cpp, platform_windows.cpp,
// platform_browser.cpp); docs/architecture.md says who calls each, and when.
// The message when no display can be had.
extern const char NO_DISPLAY_MESSAGE[];
// How a message reaches the user while the library is not running.
void show_message_without_library(const char *message);
// The window's class and icon, which the library applies when it makes the window in
// allegro_init.
void set_window_identity();
// Makes what the window's image holds of the system's memory go with the process however the
// run ends.
void remove_window_image_at_the_end();
// What the screen shows, in words (UTF-8), for a platform that can read it out: the browser's
// page keeps it where a screen reader announces it, and hands on only a text that changed. The
// desktop platforms, whose window has no such place, do nothing with it.
void tell_screen_text(const char *text);
// The signals that end a process: held from before allegro_init until the window's image is
// marked to go, so that none ends a run that would leave it; take_signals_back_from_library,
// right after allegro_init, gives the signals that the library's driver took their actions from
// before it, so that each ends the program as it ends any process.
void hold_ending_signals();
void take_signals_back_from_library();
void release_ending_signals();
// The screen's controls for a screen reader, in spoken words, one line of `texts` each (UTF-8,
// lines parted by '\n'): the menu's items with the selected one, the calculator's rings with each
// ring's row in `values` (one a line), or the help screen's way back. The browser's page makes
// them focusable controls beside its canvas, whose keys become the program's; the desktop
// platforms do nothing with them.
enum { CONTROLS_CHOICES = 1, CONTROLS_STEPPERS = 2, CONTROLS_BACK = 3 };
void tell_controls(int kind, const char *texts, const int *values, int selected);
// What just changed, in spoken words, to be said once (the browser's page says it unless the
// focused control says it already); the desktop platforms do nothing with it.
void tell_change(const char *text);

void init_system(int card, int width, int height);
// Answers true as all bits set, not 1, where the mode is set, and 0 where it is not: a caller
// may test any bit of it.
int open_graphics_mode(int card, int width, int height);
[[noreturn]] void fatal_error(const char *message);
void close_system();

void show_buffer();

// Answers KEY_EDGE_RELEASED once for each stroke of `scancode`, at the first query after
// its release; the flags of keys that are not asked stay as they are.
int key_edge(int scancode);

#endif
