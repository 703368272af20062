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
