// make_icon: draws the program's icon, a resistor with its rings in the calculator's colours, at
// any size, as a BMP on a background that the build makes transparent, or as X11 pixmap data.
#include "colour_code.h"

#include <allegro.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

enum { ICON_BACKGROUND = BACKGROUND_COLOUR, MIN_SIZE = 8, MAX_SIZE = 1024 };

// The drawing is laid out on a 48-unit grid; every length is scaled to the size asked for, and
// none becomes thinner than one pixel, so the small sizes keep every ring.
enum { GRID = 48 };
enum { BODY_LEFT = 8, BODY_RIGHT = 40, BODY_TOP = 15, BODY_BOTTOM = 33, LEAD_THICKNESS = 2 };
enum { RING_WIDTH = 4, RING_COUNT = 4 };
// Sizes from which the body's ends are rounded; below it a corner would be a lone pixel.
enum { ROUNDED_FROM = 32 };

// brown, black, red, gold: 1 kOhm, 5 %.
static const RingSetting ICON_RINGS = {0, 0, 0, 4, 1};
// Left edge of each ring on the grid: three digit rings close together, the tolerance apart.
static const int RING_LEFT[RING_COUNT] = {12, 18, 24, 33};

static int scaled(int units, int size) { return (units * size + GRID / 2) / GRID; }
static int thickness(int units, int size)
{
    const int pixels = scaled(units, size);
    return pixels < 1 ? 1 : pixels;
}

static void rounded_box(BITMAP *icon, int x1, int y1, int x2, int y2, int radius, int colour)
{
    rectfill(icon, x1 + radius, y1, x2 - radius, y2, colour);
    rectfill(icon, x1, y1 + radius, x2, y2 - radius, colour);
    if (radius == 0)
        return;
    circlefill(icon, x1 + radius, y1 + radius, radius, colour);
    circlefill(icon, x2 - radius, y1 + radius, radius, colour);
    circlefill(icon, x1 + radius, y2 - radius, radius, colour);
    circlefill(icon, x2 - radius, y2 - radius, radius, colour);
}

static void draw_icon(BITMAP *icon, int size)
{
    clear_to_color(icon, ICON_BACKGROUND);
    const int lead = thickness(LEAD_THICKNESS, size);
    const int middle = size / 2;
    rectfill(icon, 0, middle - lead / 2, size - 1, middle - lead / 2 + lead - 1, LEAD_COLOUR);

    const int left = scaled(BODY_LEFT, size), right = scaled(BODY_RIGHT, size) - 1;
    const int top = scaled(BODY_TOP, size), bottom = scaled(BODY_BOTTOM, size) - 1;
    const int outline = thickness(1, size);
    const int radius = size >= ROUNDED_FROM ? (bottom - top) / 4 : 0;
    rounded_box(icon, left, top, right, bottom, radius, PAL_BROWN);
    rounded_box(icon, left + outline, top + outline, right - outline, bottom - outline,
                radius > outline ? radius - outline : 0, BODY_COLOUR);

    const int colours[RING_COUNT] = {
        first_digit_colours[ICON_RINGS.first], digit_colours[ICON_RINGS.second],
        multiplier_colours[ICON_RINGS.multiplier], tolerance_colours[ICON_RINGS.tolerance]};
    const int width = thickness(RING_WIDTH, size);
    for (int i = 0; i < RING_COUNT; i++) {
        const int x = scaled(RING_LEFT[i], size);
        rectfill(icon, x, top + outline, x + width - 1, bottom - outline, colours[i]);
    }
}

// X11 pixmap data as C source, one character per colour; the background is transparent.
static bool write_xpm(BITMAP *icon, const char *name)
{
    std::FILE *file = std::fopen(name, "w");
    if (!file)
        return false;
    static const char CODES[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    char code[PAL_SIZE] = {};
    int colours = 0;
    for (int y = 0; y < icon->h; y++) {
        for (int x = 0; x < icon->w; x++) {
            const int c = getpixel(icon, x, y);
            if (!code[c])
                code[c] = c == ICON_BACKGROUND ? ' ' : CODES[colours++];
        }
    }
    const int used = colours + (code[ICON_BACKGROUND] ? 1 : 0);
    std::fprintf(file, "/* XPM */\nstatic const char *tarvolin_xpm[] = {\n\"%d %d %d 1\",\n",
                 icon->w, icon->h, used);
    for (int c = 0; c < PAL_SIZE; c++) {
        if (!code[c])
            continue;
        if (c == ICON_BACKGROUND) {
            std::fprintf(file, "\"  c None\",\n");
            continue;
        }
        // The same 8-bit components that save_bmp writes for the palette.
        const RGB &rgb = default_palette[c];
        std::fprintf(file, "\"%c c #%02X%02X%02X\",\n", code[c], _rgb_scale_6[rgb.r],
                     _rgb_scale_6[rgb.g], _rgb_scale_6[rgb.b]);
    }
    for (int y = 0; y < icon->h; y++) {
        std::fputc('"', file);
        for (int x = 0; x < icon->w; x++)
            std::fputc(code[getpixel(icon, x, y)], file);
        std::fprintf(file, "\"%s\n", y + 1 < icon->h ? "," : "");
    }
    std::fprintf(file, "};\n");
    return std::fclose(file) == 0;
}

// The background, which the icons leave transparent, as the 8-bit colour that the screens show:
// "#rrggbb", for the build's other parts (the icon files, the page) to take it from here.
static bool write_background(const char *name)
{
    std::FILE *file = std::fopen(name, "w");
    if (!file)
        return false;
    const RGB &rgb = default_palette[ICON_BACKGROUND];
    std::fprintf(file, "#%02x%02x%02x\n", _rgb_scale_6[rgb.r], _rgb_scale_6[rgb.g],
                 _rgb_scale_6[rgb.b]);
    return std::fclose(file) == 0;
}

int main(int argc, char **argv)
{
    if (argc == 3 && std::strcmp(argv[1], "--background") == 0) {
        if (write_background(argv[2]))
            return 0;
        std::fprintf(stderr, "make_icon: cannot write %s\n", argv[2]);
        return 1;
    }
    const bool xpm = argc == 4 && std::strcmp(argv[1], "--xpm") == 0;
    const int size = argc >= 3 ? std::atoi(argv[argc - 2]) : 0;
    if ((argc != 3 && !xpm) || size < MIN_SIZE || size > MAX_SIZE) {
        std::fprintf(stderr, "usage: make_icon SIZE OUT.bmp | make_icon --xpm SIZE OUT.xpm | "
                             "make_icon --background OUT.txt\n");
        return 2;
    }
    const char *out = argv[argc - 1];
    install_allegro(SYSTEM_NONE, &errno, atexit);
    BITMAP *icon = create_bitmap_ex(8, size, size);
    draw_icon(icon, size);
    const bool written = xpm ? write_xpm(icon, out) : save_bmp(out, icon, default_palette) == 0;
    if (!written)
        std::fprintf(stderr, "make_icon: cannot write %s\n", out);
    destroy_bitmap(icon);
    return written ? 0 : 1;
}
