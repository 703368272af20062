// system.cpp: bringing the library up, the two ways out of the process.
#include "app.h"

#include "data_files.h"

#include <cstdlib>

BITMAP *buffer = nullptr;

// Set only while a system driver runs; without one allegro_message would print to
// stdout without a newline.
static bool system_running = false;

[[noreturn]] void fatal_error(const char *message)
{
    if (system_running) {
        allegro_message("%s", message);
    } else {
        show_message_without_library(message);
    }
    std::exit(1);
}

int open_graphics_mode(int card, int width, int height)
{
    return set_gfx_mode(card, width, height, 0, 0) >= 0 ? ~0 : 0;
}

void init_system(int card, int width, int height)
{
    set_window_identity();
    // A signal while the mode is set would end the run before the window's image is marked to
    // go with it; one during allegro_init would meet the library's handler.
    hold_ending_signals();
    const int started = allegro_init();
    take_signals_back_from_library();
    if (started != 0)
        fatal_error(NO_DISPLAY_MESSAGE);
    system_running = true;
    if (!open_graphics_mode(card, width, height))
        fatal_error("Grafikmodus konnte nicht gesetzt werden");
    remove_window_image_at_the_end();
    release_ending_signals();
    // Once the mode is set the library loads as it will for the screens; the child works while
    // the input drivers start, and the menu's load takes its outcome.
    start_font_file_trial();
    if (install_timer() != 0)
        fatal_error("Zeitgeber konnte nicht gestartet werden");
    if (install_keyboard() != 0)
        fatal_error("Tastatur konnte nicht eingerichtet werden");
    // Without a mouse only the left-button help message is lost.
    install_mouse();
    buffer = create_bitmap(SCREEN_W, SCREEN_H);
    if (!buffer)
        fatal_error("Unable to create double buffer");
    text_mode(-1);
    set_uformat(U_ASCII);
}

void close_system()
{
    destroy_bitmap(buffer);
    buffer = nullptr;
}
