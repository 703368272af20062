// main_menu.cpp: the start menu, where the program lives.
#include "screens.h"

#include <cstdlib>

static int calculator_colour() { return makecol(255, 128, 0); }
static int help_colour() { return PAL_GREEN; }
static int quit_colour() { return PAL_RED; }

static void start_ring_4() { ring_screen(RING_VARIANT_4); }
static void start_ring_5() { ring_screen(RING_VARIANT_5); }

static void quit()
{
    close_system();
    unload_menu_fonts();
    std::exit(0);
}

struct MenuItem {
    const char *label;
    int offset; // from the screen's centre line
    int (*selected_colour)();
    void (*action)();
};

// label               offset  selected colour     action on Enter
static const MenuItem MENU_ITEMS[] = {
    {"Tarvolin 4Ringe", -100, calculator_colour, start_ring_4},
    {"Tarvolin 5Ringe", -50, calculator_colour, start_ring_5},
    {"Hilfe", 50, help_colour, help_screen},
    {"Beenden", 100, quit_colour, quit},
};
enum { MENU_ITEM_COUNT = sizeof MENU_ITEMS / sizeof MENU_ITEMS[0] };

// Enter is a level read while the selected item is drawn: its action runs in mid-frame,
// and the items after it are then drawn over whatever that screen left in the buffer.
void menu_frame(MenuState &state)
{
    clear_to_color(buffer, BACKGROUND_COLOUR);
    if (key_edge(KEY_UP) == KEY_EDGE_RELEASED)
        state.selection--;
    else if (key_edge(KEY_DOWN) == KEY_EDGE_RELEASED)
        state.selection++;
    state.selection = wrap_index(state.selection, MENU_ITEM_COUNT - 1);

    const int x = SCREEN_W / 2;
    for (int i = 0; i < MENU_ITEM_COUNT; i++) {
        const MenuItem &item = MENU_ITEMS[i];
        const int y = SCREEN_H / 2 + item.offset;
        if (i == state.selection) {
            textout_centre(buffer, font_highlight, item.label, x, y, item.selected_colour());
            if (key[KEY_ENTER])
                item.action();
        } else {
            textout_centre(buffer, font_normal, item.label, x, y, makecol(128, 128, 128));
        }
    }
}

std::string menu_text(const MenuState &state)
{
    std::string text = "Menü: ";
    text += MENU_ITEMS[state.selection].label;
    text += " ausgewählt (" + std::to_string(state.selection + 1) + " von " +
            std::to_string(MENU_ITEM_COUNT) + ":";
    for (int i = 0; i < MENU_ITEM_COUNT; i++) {
        text += i ? ", " : " ";
        text += MENU_ITEMS[i].label;
    }
    return text + "). Pfeil hoch und runter wählt, Enter startet.";
}

void main_menu()
{
    load_menu_fonts();
    MenuState state = {0};
    std::vector<std::string> labels;
    for (const MenuItem &item : MENU_ITEMS)
        labels.push_back(item.label);
    for (int before = -1;; before = state.selection) {
        menu_frame(state);
        tell_menu(menu_text(state), labels, state.selection, before);
        show_buffer();
    }
}
