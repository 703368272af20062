// platform.cpp: what the window system learns of the program before its window exists.
#include "app.h"

#if defined ALLEGRO_UNIX && defined ALLEGRO_WITH_XWINDOWS
#include <xalleg.h>

#include "tarvolin_xpm.h"

// Read by the library's X11 driver when it makes the window; no installed header declares it.
extern "C" void *allegro_icon;
#endif

void set_window_identity()
{
#if defined ALLEGRO_UNIX && defined ALLEGRO_WITH_XWINDOWS
    // The driver hands the data to libXpm, which only reads it.
    allegro_icon = const_cast<char **>(tarvolin_xpm);
    xwin_set_window_name("tarvolin", "Tarvolin");
#endif
}
