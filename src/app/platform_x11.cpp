// platform_x11.cpp: what the Linux program's bringing up takes from X11: what the window system
// learns of the program before its window exists (its class and icon), the message when no
// display can be had, how a message reaches the user while the library is not running, that
// the window's image shared with the server goes with the process, and that the signals end it
// as they end any process.
#include "app.h"

#include "icon.h"

#include <xalleg.h>

#include <pthread.h>
#include <sys/shm.h>

#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

// Read by the library's X11 driver when it makes the window; no installed header declares it.
extern "C" void *allegro_icon;

const char NO_DISPLAY_MESSAGE[] = "Tarvolin braucht eine grafische Oberflaeche (X-Display), "
                                  "es konnte keine geoeffnet werden";

void show_message_without_library(const char *message) { std::fprintf(stderr, "%s\n", message); }

void tell_screen_text(const char *) {}
void tell_controls(int, const char *, const int *, int) {}
void tell_change(const char *) {}

// The size that the window manager gets the icon at.
enum { WINDOW_ICON_SIZE = 48 };

// The icon as X11 pixmap data: its header, one line per colour with a character of its own, one
// line per row of pixels; the background is transparent.
static std::vector<std::string> icon_xpm_lines()
{
    static const char CODES[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    const std::vector<unsigned char> pixels = draw_icon(WINDOW_ICON_SIZE);
    char code[PAL_SIZE] = {};
    int colours = 0;
    for (const unsigned char c : pixels) {
        if (!code[c])
            code[c] = c == ICON_BACKGROUND ? ' ' : CODES[colours++];
    }
    const int used = colours + (code[ICON_BACKGROUND] ? 1 : 0);
    std::vector<std::string> lines = {std::to_string(WINDOW_ICON_SIZE) + " " +
                                      std::to_string(WINDOW_ICON_SIZE) + " " +
                                      std::to_string(used) + " 1"};
    for (int c = 0; c < PAL_SIZE; c++) {
        if (!code[c])
            continue;
        if (c == ICON_BACKGROUND) {
            lines.push_back("  c None");
            continue;
        }
        // The same 8-bit components that save_bmp writes for the palette of the icon files.
        const RGB &rgb = default_palette[c];
        char line[16];
        std::snprintf(line, sizeof line, "%c c #%02X%02X%02X", code[c], _rgb_scale_6[rgb.r],
                      _rgb_scale_6[rgb.g], _rgb_scale_6[rgb.b]);
        lines.push_back(line);
    }
    for (int y = 0; y < WINDOW_ICON_SIZE; y++) {
        std::string row;
        for (int x = 0; x < WINDOW_ICON_SIZE; x++)
            row += code[pixels[static_cast<size_t>(y) * WINDOW_ICON_SIZE + x]];
        lines.push_back(row);
    }
    return lines;
}

void set_window_identity()
{
    // Kept for the process: the driver hands them to libXpm, which only reads them, whenever it
    // makes the window.
    static const std::vector<std::string> lines = icon_xpm_lines();
    static std::vector<const char *> xpm;
    if (xpm.empty()) {
        for (const std::string &line : lines)
            xpm.push_back(line.c_str());
    }
    allegro_icon = const_cast<char **>(xpm.data());
    xwin_set_window_name("tarvolin", "Tarvolin");
}

// The library's driver shares the window's image with the X server in a System V segment that it
// removes only when the mode is closed: a run ended by a signal or a crash would leave it on the
// machine until the next boot, and once the machine's segments run out every program falls back
// to sending each frame whole through the socket. Marked for removal while the program and the
// server both hold it, the segment goes as soon as the last of them lets it go.
void remove_window_image_at_the_end()
{
    if (_xwin.use_shm)
        shmctl(_xwin.shminfo.shmid, IPC_RMID, nullptr);
}

// The signals whose default action ends the process, each of which the program leaves to end it
// so: with nothing of the run's on a disk and the window's image marked to go, there is nothing
// to undo, and a handler of its own would only add a frame for the signal to interrupt. The real-
// time signals end it as well; the C library keeps the first of them for itself.
static const int ENDING_SIGNALS[] = {SIGHUP,  SIGINT,  SIGQUIT,   SIGTERM,   SIGPIPE, SIGALRM,
                                     SIGUSR1, SIGUSR2, SIGVTALRM, SIGPROF,   SIGXCPU, SIGXFSZ,
                                     SIGPOLL, SIGSYS,  SIGTRAP,   SIGSTKFLT, SIGPWR};
// The signals that the library's X11 driver takes in allegro_init, for a handler that shuts the
// library down from whatever frame the signal interrupted: an abort where that frame holds the
// library's lock, a crash where it holds the X connection, a wait for the lock for good. Each
// gets back what it had before; faults (SIGSEGV and the like) stay crashes, with no shut-down
// to hang in.
static const int LIBRARY_SIGNALS[] = {SIGABRT, SIGFPE, SIGILL, SIGSEGV, SIGTERM, SIGINT, SIGQUIT};

static struct sigaction actions_before_library[sizeof LIBRARY_SIGNALS / sizeof *LIBRARY_SIGNALS];
static sigset_t mask_before_hold;

void hold_ending_signals()
{
    sigset_t ending;
    sigemptyset(&ending);
    for (int signal : ENDING_SIGNALS)
        sigaddset(&ending, signal);
    for (int signal = SIGRTMIN; signal <= SIGRTMAX; signal++)
        sigaddset(&ending, signal);
    pthread_sigmask(SIG_BLOCK, &ending, &mask_before_hold);
    for (size_t i = 0; i < sizeof LIBRARY_SIGNALS / sizeof *LIBRARY_SIGNALS; i++)
        sigaction(LIBRARY_SIGNALS[i], nullptr, &actions_before_library[i]);
}

void take_signals_back_from_library()
{
    for (size_t i = 0; i < sizeof LIBRARY_SIGNALS / sizeof *LIBRARY_SIGNALS; i++)
        sigaction(LIBRARY_SIGNALS[i], &actions_before_library[i], nullptr);
}

void release_ending_signals() { pthread_sigmask(SIG_SETMASK, &mask_before_hold, nullptr); }
