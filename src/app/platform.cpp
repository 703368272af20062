// platform.cpp: what differs between the platforms that the library runs on: what the window
// system learns of the program before its window exists, the message when no display can be
// had, how a message reaches the user while the library is not running, and the start of a
// data file's trial where it is a process of its own.
#include "app.h"
#include "../data_files/data_files.h"

#include <cstdio>

#if defined ALLEGRO_UNIX && defined ALLEGRO_WITH_XWINDOWS
#include <xalleg.h>

#include "tarvolin_xpm.h"

// Read by the library's X11 driver when it makes the window; no installed header declares it.
extern "C" void *allegro_icon;
#endif

#ifdef ALLEGRO_WINDOWS
#include <winalleg.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

const char NO_DISPLAY_MESSAGE[] = "Tarvolin konnte die Grafik von Windows (DirectX) nicht starten";

// A program without a console has nowhere to print to.
void show_message_without_library(const char *message)
{
    MessageBoxA(nullptr, message, "Tarvolin", MB_OK | MB_ICONERROR);
}

// A trial child ends at its first fault, silently: no error dialog, no debugger, no runtime
// message.
static LONG WINAPI end_faulted_child(EXCEPTION_POINTERS *)
{
    TerminateProcess(GetCurrentProcess(), 3);
    return EXCEPTION_EXECUTE_HANDLER;
}

static void end_aborted_child(int) { TerminateProcess(GetCurrentProcess(), 3); }

void run_trial_if_asked(int argc, char **argv)
{
    DataFileKind kind;
    if (argc != 3 || std::strcmp(argv[1], "--trial") != 0 || !trial_kind_of(argv[2], kind))
        return;
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
    SetUnhandledExceptionFilter(end_faulted_child);
    std::signal(SIGABRT, end_aborted_child);
    if (install_allegro(SYSTEM_NONE, &errno, std::atexit) != 0)
        _exit(1);
    set_color_depth(8);
    _exit(load_and_draw_all(kind) ? 0 : 1);
}
#else
const char NO_DISPLAY_MESSAGE[] = "Tarvolin braucht eine grafische Oberflaeche (X-Display), "
                                  "es konnte keine geoeffnet werden";

void show_message_without_library(const char *message) { std::fprintf(stderr, "%s\n", message); }

// The trial's child is a fork of the program (trial_process.cpp).
void run_trial_if_asked(int, char **) {}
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
