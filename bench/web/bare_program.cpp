// bare_program (browser): the least an Allegro program of this toolchain does before its first
// frame (library, 640 x 480 window, timer, keyboard and mouse, back buffer, one cleared frame on
// the screen), the baseline of the page's size and first frame. It then rests until Escape.
#include <allegro.h>

int main()
{
    if (allegro_init() != 0 || set_gfx_mode(GFX_AUTODETECT_WINDOWED, 640, 480, 0, 0) < 0)
        return 1;
    install_timer();
    install_keyboard();
    install_mouse();
    BITMAP *back = create_bitmap(SCREEN_W, SCREEN_H);
    clear_to_color(back, 11);
    blit(back, screen, 0, 0, 0, 0, back->w, back->h);
    while (!key[KEY_ESC])
        rest(10);
    destroy_bitmap(back);
    return 0;
}
END_OF_MAIN()
