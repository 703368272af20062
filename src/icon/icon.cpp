// icon.cpp: the icon's drawing, in plain pixels so that it needs no graphics library: the window
// takes its icon before the library starts, and a cross-build draws no icon file.
#include "icon.h"

#include <algorithm>

// The drawing is laid out on a 48-unit grid; every length is scaled to the size asked for, and
// none becomes thinner than one pixel, so the small sizes keep every ring.
enum { GRID = 48 };
enum { BODY_LEFT = 8, BODY_RIGHT = 40, BODY_TOP = 15, BODY_BOTTOM = 33, LEAD_THICKNESS = 2 };
enum { RING_WIDTH = 4, ICON_VARIANT = RING_VARIANT_4 };
// Sizes from which the body's ends are rounded; below it a corner would be a lone pixel.
enum { ROUNDED_FROM = 32 };

// brown, black, red, gold: 1 kOhm, 5 %.
static const RingSetting ICON_RINGS = {0, 0, 0, 4, 1};
// Left edge of each ring on the grid: three digit rings close together, the tolerance apart.
static const int RING_LEFT[] = {12, 18, 24, 33};
enum { RING_COUNT = sizeof RING_LEFT / sizeof RING_LEFT[0] };
static_assert(RING_COUNT == ring_variant(ICON_VARIANT).rings,
              "a ring of the icon without its place");

static int scaled(int units, int size) { return (units * size + GRID / 2) / GRID; }
static int thickness(int units, int size)
{
    const int pixels = scaled(units, size);
    return pixels < 1 ? 1 : pixels;
}

struct Canvas {
    std::vector<unsigned char> &pixels;
    int size;
};

// Fills the rectangle between two corners, given in either order, inclusive, as far as it lies
// on the canvas.
static void fill_rect(Canvas canvas, int x1, int y1, int x2, int y2, int colour)
{
    const int left = std::max(std::min(x1, x2), 0),
              right = std::min(std::max(x1, x2), canvas.size - 1);
    const int top = std::max(std::min(y1, y2), 0),
              bottom = std::min(std::max(y1, y2), canvas.size - 1);
    for (int y = top; y <= bottom; y++)
        for (int x = left; x <= right; x++)
            canvas.pixels[static_cast<size_t>(y) * canvas.size + x] =
                static_cast<unsigned char>(colour);
}

// A filled disc: the midpoint circle's points of one octant, each mirrored into the lines that
// span the disc, so that its edge is the one that Allegro's circlefill draws.
static void fill_circle(Canvas canvas, int cx, int cy, int radius, int colour)
{
    int x = 0, y = radius;
    int decision = 1 - radius, east = 3, south_east = 5 - 2 * radius;
    while (x <= y) {
        fill_rect(canvas, cx - y, cy - x, cx + y, cy + x, colour);
        fill_rect(canvas, cx - x, cy - y, cx + x, cy + y, colour);
        if (decision < 0) {
            decision += east;
            south_east += 2;
        } else {
            decision += south_east;
            south_east += 4;
            y--;
        }
        east += 2;
        x++;
    }
}

static void rounded_box(Canvas canvas, int x1, int y1, int x2, int y2, int radius, int colour)
{
    fill_rect(canvas, x1 + radius, y1, x2 - radius, y2, colour);
    fill_rect(canvas, x1, y1 + radius, x2, y2 - radius, colour);
    if (radius == 0)
        return;
    fill_circle(canvas, x1 + radius, y1 + radius, radius, colour);
    fill_circle(canvas, x2 - radius, y1 + radius, radius, colour);
    fill_circle(canvas, x1 + radius, y2 - radius, radius, colour);
    fill_circle(canvas, x2 - radius, y2 - radius, radius, colour);
}

std::vector<unsigned char> draw_icon(int size)
{
    std::vector<unsigned char> pixels(static_cast<size_t>(size) * size, ICON_BACKGROUND);
    const Canvas icon = {pixels, size};
    const int lead = thickness(LEAD_THICKNESS, size);
    const int middle = size / 2;
    fill_rect(icon, 0, middle - lead / 2, size - 1, middle - lead / 2 + lead - 1, LEAD_COLOUR);

    const int left = scaled(BODY_LEFT, size), right = scaled(BODY_RIGHT, size) - 1;
    const int top = scaled(BODY_TOP, size), bottom = scaled(BODY_BOTTOM, size) - 1;
    const int outline = thickness(1, size);
    const int radius = size >= ROUNDED_FROM ? (bottom - top) / 4 : 0;
    rounded_box(icon, left, top, right, bottom, radius, PAL_BROWN);
    rounded_box(icon, left + outline, top + outline, right - outline, bottom - outline,
                radius > outline ? radius - outline : 0, BODY_COLOUR);

    const RingVariant &variant = ring_variant(ICON_VARIANT);
    const int width = thickness(RING_WIDTH, size);
    for (int i = 0; i < RING_COUNT; i++) {
        const int x = scaled(RING_LEFT[i], size);
        fill_rect(icon, x, top + outline, x + width - 1, bottom - outline,
                  ring_colour(ring_role(variant, i), ICON_RINGS));
    }
    return pixels;
}
