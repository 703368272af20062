// fonts.cpp: the screens' fonts: the font file loaded for a screen, and the menu's two fonts.
#include "screens.h"

FONT *font_normal = nullptr;
FONT *font_highlight = nullptr;
// The font file that the two menu fonts belong to, kept until the process ends.
static DATAFILE *menu_fonts = nullptr;

DATAFILE *load_screen_fonts()
{
    DATAFILE *fonts = load_font_file();
    if (!fonts)
        fatal_error("Die Schriftdatei fonts.dat fehlt oder ist unbrauchbar");
    return fonts;
}

void load_menu_fonts()
{
    menu_fonts = load_screen_fonts();
    font_normal = static_cast<FONT *>(menu_fonts[0].dat);
    font_highlight = static_cast<FONT *>(menu_fonts[1].dat);
}

void unload_menu_fonts()
{
    unload_datafile(menu_fonts);
    menu_fonts = nullptr;
    font_normal = nullptr;
    font_highlight = nullptr;
}
