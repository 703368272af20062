// bare_program: the start-up that Tarvolin needs and nothing more (library, 640 x 480 window,
// timer, keyboard and mouse, back buffer), then one cleared frame on the screen; it waits for
// Escape or its end. The web bench builds it for the browser too (bench/web/), as the baseline
// of the page's size and first frame.
#include "colour_code.h"

#include <allegro.h>

int main()
{
    if (allegro_init() != 0 || set_gfx_mode(GFX_AUTODETECT_WINDOWED, 640, 480, 0, 0) < 0)
        return 1;
    install_timer();
    install_keyboard();
    install_mouse();
    BITMAP *back = create_bitmap(SCREEN_W, SCREEN_H);
    clear_to_color(back, BACKGROUND_COLOUR);
    blit(back, screen, 0, 0, 0, 0, back->w, back->h);
    while (!key[KEY_ESC])
        rest(10);
    destroy_bitmap(back);
    return 0;
}
END_OF_MAIN()
