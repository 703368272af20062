// screens.h: the main menu, the ring calculator and the help screen.
#ifndef TARVOLIN_SCREENS_H
#define TARVOLIN_SCREENS_H

#include "../app/app.h"
#include "../data_files/data_files.h"

// Objects 0 and 1 of the font file, loaded when the menu starts and kept for the run.
extern FONT *font_normal;
extern FONT *font_highlight;

struct MenuState {
    int selection;
};

// Each screen is its state, what entering and leaving it loads and frees, one frame of work on
// that state (everything up to presenting), and a loop that runs frames and presents them.
[[noreturn]] void main_menu();
void menu_frame(MenuState &state);

struct RingLayout;

struct RingScreenState {
    const RingLayout *layout;
    RingSetting setting;
    DATAFILE *fonts; // the screen's own copy of the font file
    FONT *value_font;
    int body_top;
    int body_bottom;
};

void ring_screen(int variant);
RingScreenState ring_screen_enter(int variant);
void ring_screen_leave(RingScreenState &state);
void ring_frame(RingScreenState &state);
void draw_ring_frame(BITMAP *bmp, const RingScreenState &state, const ResistorValue &value);
const char *ring_help_text(int variant);

struct HelpScreenState {
    BITMAP *picture;
};

void help_screen();
HelpScreenState help_screen_enter();
void help_screen_leave(HelpScreenState &state);
void help_frame(const HelpScreenState &state);

#endif
