// platform.cpp: what differs between the platforms that the library runs on: the message when
// no display can be had and how a message reaches the user while the library is not running.
#include "app.h"

#include <cstdio>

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
