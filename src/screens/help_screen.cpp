// help_screen.cpp: the help picture with its way back.
#include "screens.h"

enum { PICTURE_X = 45, PICTURE_Y = 15, HINT_X = 300, HINT_Y = 470 };

void draw_help_frame(BITMAP *bmp, const HelpScreenState &state)
{
    if (state.picture)
        blit(state.picture, bmp, 0, 0, PICTURE_X, PICTURE_Y, state.picture->w, state.picture->h);
    textprintf(bmp, font, HINT_X, HINT_Y, PAL_GREEN, "Zurueck ESC");
}

void help_frame(const HelpScreenState &state)
{
    clear_to_color(buffer, BACKGROUND_COLOUR);
    draw_help_frame(buffer, state);
}

// A missing or unusable picture leaves the cleared screen with its hint.
HelpScreenState help_screen_enter()
{
    return {load_help_picture({SCREEN_W, SCREEN_H, PICTURE_X, PICTURE_Y})};
}

void help_screen_leave(HelpScreenState &state)
{
    if (state.picture)
        destroy_bitmap(state.picture);
    state.picture = nullptr;
}

void help_screen()
{
    HelpScreenState state = help_screen_enter();
    while (!key[KEY_ESC]) {
        help_frame(state);
        show_buffer();
    }
    help_screen_leave(state);
}
