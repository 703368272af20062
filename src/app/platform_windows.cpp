// platform_windows.cpp: what the Windows program's bringing up differs in: the message when no
// display can be had, and how a message reaches the user while the library is not running. The
// icon is the resource named allegro_icon, and the class is the library's.
#include "app.h"

#include <winalleg.h>

const char NO_DISPLAY_MESSAGE[] = "Tarvolin konnte die Grafik von Windows (DirectX) nicht starten";

// A program without a console has nowhere to print to.
void show_message_without_library(const char *message)
{
    MessageBoxA(nullptr, message, "Tarvolin", MB_OK | MB_ICONERROR);
}

void tell_screen_text(const char *) {}
void tell_controls(int, const char *, const int *, int) {}
void tell_change(const char *) {}

void set_window_identity() {}

// The window's image is the process's own memory, which goes with it.
void remove_window_image_at_the_end() {}

// No signal ends a window program of Windows, nor the page.
void hold_ending_signals() {}
void take_signals_back_from_library() {}
void release_ending_signals() {}
