// make_icon: draws the desktop icon, a small resistor with its rings in the calculator's colours,
// at a given size, on a background that the build makes transparent.
#include "../src/app/app.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>

enum { ICON_SIZE = 48, ICON_BACKGROUND = BACKGROUND_COLOUR };

// brown, black, red, gold: 1 kOhm, 5 %.
static const RingSetting ICON_RINGS = {0, 0, 0, 4, 1};

int main(int argc, char **argv)
{
    const int size = argc == 3 ? std::atoi(argv[1]) : 0;
    if (size < 16 || size > 256) {
        std::fprintf(stderr, "usage: make_icon SIZE OUT.bmp (SIZE from 16 to 256)\n");
        return 2;
    }
    install_allegro(SYSTEM_NONE, &errno, atexit);
    BITMAP *icon = create_bitmap_ex(8, ICON_SIZE, ICON_SIZE);
    clear_to_color(icon, ICON_BACKGROUND);

    const int top = 15, bottom = 32, left = 8, right = 39, middle = (top + bottom) / 2;
    rectfill(icon, 0, middle - 1, ICON_SIZE - 1, middle, LEAD_COLOUR);
    rectfill(icon, left, top, right, bottom, BODY_COLOUR);
    rect(icon, left, top, right, bottom, PAL_BROWN);
    const int rings[] = {first_digit_colours[ICON_RINGS.first], digit_colours[ICON_RINGS.second],
                         multiplier_colours[ICON_RINGS.multiplier],
                         tolerance_colours[ICON_RINGS.tolerance]};
    const int ring_x[] = {12, 18, 24, 33};
    for (int i = 0; i < 4; i++)
        rectfill(icon, ring_x[i], top + 1, ring_x[i] + 3, bottom - 1, rings[i]);

    // The drawing is laid out at 48 pixels and scaled to the size asked for.
    BITMAP *sized = create_bitmap_ex(8, size, size);
    stretch_blit(icon, sized, 0, 0, ICON_SIZE, ICON_SIZE, 0, 0, size, size);
    const int status = save_bmp(argv[2], sized, default_palette) != 0;
    if (status)
        std::fprintf(stderr, "make_icon: cannot write %s\n", argv[2]);
    destroy_bitmap(sized);
    destroy_bitmap(icon);
    return status;
}
