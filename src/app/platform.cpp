// platform.cpp: what differs between the platforms that the library runs on in bringing the
// program up: what the window system learns of the program before its window exists, the
// message when no display can be had, and how a message reaches the user while the library is
// not running.
#include "app.h"

#include <cstdio>

#if defined ALLEGRO_UNIX && defined ALLEGRO_WITH_XWINDOWS
#include <xalleg.h>

#include "tarvolin_xpm.h"

// Read by the library's X11 driver when it makes the window; no installed header declares it.
extern "C" void *allegro_icon;
#endif

#ifdef ALLEGRO_WINDOWS
#include <winalleg.h>

const char NO_DISPLAY_MESSAGE[] = "Tarvolin konnte die Grafik von Windows (DirectX) nicht starten";

// A program without a console has nowhere to print to.
void show_message_without_library(const char *message)
{
    MessageBoxA(nullptr, message, "Tarvolin", MB_OK | MB_ICONERROR);
}
#else
const char NO_DISPLAY_MESSAGE[] = "Tarvolin braucht eine grafische Oberflaeche (X-Display), "
                                  "es konnte keine geoeffnet werden";

void show_message_without_library(const char *message) { std::fprintf(stderr, "%s\n", message); }
#endif

// On Windows the icon is the resource named allegro_icon, and the class is the library's.
void set_window_identity()
{
#if defined ALLEGRO_UNIX && defined ALLEGRO_WITH_XWINDOWS
    // The driver hands the data to libXpm, which only reads it.
    allegro_icon = const_cast<char **>(tarvolin_xpm);
    xwin_set_window_name("tarvolin", "Tarvolin");
#endif
}
