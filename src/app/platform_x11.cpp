// platform_x11.cpp: what the Linux program's bringing up takes from X11: what the window system
// learns of the program before its window exists (its class and icon), the message when no
// display can be had, and how a message reaches the user while the library is not running.
#include "app.h"

#include <xalleg.h>

#include <cstdio>

#include "tarvolin_xpm.h"

// Read by the library's X11 driver when it makes the window; no installed header declares it.
extern "C" void *allegro_icon;

const char NO_DISPLAY_MESSAGE[] = "Tarvolin braucht eine grafische Oberflaeche (X-Display), "
                                  "es konnte keine geoeffnet werden";

void show_message_without_library(const char *message) { std::fprintf(stderr, "%s\n", message); }

void tell_screen_text(const char *) {}

void set_window_identity()
{
    // The driver hands the data to libXpm, which only reads it.
    allegro_icon = const_cast<char **>(tarvolin_xpm);
    xwin_set_window_name("tarvolin", "Tarvolin");
}
