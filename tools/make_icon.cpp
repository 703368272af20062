// make_icon: writes the program's icon (icon.h) at any size as a BMP on a background that the
// build makes transparent.
#include "icon.h"

#include <allegro.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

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
    const int size = argc == 3 ? std::atoi(argv[1]) : 0;
    if (size < ICON_MIN_SIZE || size > ICON_MAX_SIZE) {
        std::fprintf(stderr, "usage: make_icon SIZE OUT.bmp | make_icon --background OUT.txt\n");
        return 2;
    }
    const char *out = argv[2];
    install_allegro(SYSTEM_NONE, &errno, atexit);
    BITMAP *icon = create_bitmap_ex(8, size, size);
    const std::vector<unsigned char> pixels = draw_icon(size);
    for (int y = 0; y < size; y++)
        for (int x = 0; x < size; x++)
            putpixel(icon, x, y, pixels[static_cast<size_t>(y) * size + x]);
    const bool written = save_bmp(out, icon, default_palette) == 0;
    if (!written)
        std::fprintf(stderr, "make_icon: cannot write %s\n", out);
    destroy_bitmap(icon);
    return written ? 0 : 1;
}
