// screens.h: the main menu, the ring calculator and the help screen.
#ifndef TARVOLIN_SCREENS_H
#define TARVOLIN_SCREENS_H

#include "app.h"
#include "colour_code.h"
#include "data_files.h"

#include <string>
#include <vector>

// Objects 0 and 1 of the font file, loaded when the menu starts and kept for the run
// (fonts.cpp).
extern FONT *font_normal;
extern FONT *font_highlight;
void load_menu_fonts();
void unload_menu_fonts();
// The font file for a screen that draws with it; where it is unusable the program ends with the
// message that says so. The caller unloads it.
DATAFILE *load_screen_fonts();

struct MenuState {
    int selection;
};

// Each screen is its state, what entering and leaving it loads and frees, one frame of work on
// that state (everything up to presenting), and a loop that runs frames and presents them.
[[noreturn]] void main_menu();
void menu_frame(MenuState &state);
// What each screen shows, in words (UTF-8), as the screens tell it (tell_screen_text).
std::string menu_text(const MenuState &state);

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
std::string ring_screen_text(const RingScreenState &state, const ResistorValue &value);

struct HelpScreenState {
    BITMAP *picture;
};

void help_screen();
HelpScreenState help_screen_enter();
void help_screen_leave(HelpScreenState &state);
void help_frame(const HelpScreenState &state);
void draw_help_frame(BITMAP *bmp, const HelpScreenState &state);
// The help card's example and its variant (make_help_picture draws it), which its text reads
// out too.
extern const RingSetting HELP_EXAMPLE;
enum { HELP_EXAMPLE_VARIANT = RING_VARIANT_4 };
std::string help_screen_text();

// The screens' texts in words to be spoken (spoken_text.cpp): decimal commas, the units and
// signs as words. Each screen tells its text, its controls and, once, what changed in a frame:
// the menu its items and the selection (moved from `before`), the calculator its rings ("Ring 3,
// Multiplikator: rot", each at its colour's row, one of them `changed` or -1) with the value, the
// help screen its card and its way back.
std::string spoken(const std::string &printed);
void tell_menu(const std::string &screen_text, const std::vector<std::string> &labels,
               int selection, int before);
void tell_rings(const std::string &screen_text, const std::vector<std::string> &rings,
                const std::vector<int> &rows, int changed, const ResistorValue &value,
                int tolerance);
void tell_help(const std::string &screen_text, const char *back);

#endif
