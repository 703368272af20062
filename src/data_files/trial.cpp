// trial.cpp: what a trial of a data file does in its child process, in the private folder: the
// check, the load that the program would make, every glyph or pixel that a screen could draw of
// it, at the screen's place, and the unload.
#include "data_files.h"

// The font's own glyph calls.
#include <allegro/internal/aintern.h>

enum { TRIAL_COLOUR = 15 };

// Every character of every range, drawn in one colour as the screens draw text and, for a
// colour font, in its own colours too, through the font's own renderer: text calls would first
// encode the character in the program's ASCII text format, which holds only the first 256.
static void draw_every_glyph(BITMAP *bmp, FONT *f, DrawingPlace place)
{
    const bool own_colours = !is_mono_font(f);
    const int ranges = get_font_ranges(f);
    for (int r = 0; r < ranges; r++) {
        const int end = get_font_range_end(f, r);
        for (int c = get_font_range_begin(f, r); c >= 0 && c <= end; c++) {
            f->vtable->char_length(f, c);
            f->vtable->render_char(f, c, TRIAL_COLOUR, -1, bmp, place.x, place.y);
            if (own_colours)
                f->vtable->render_char(f, c, -1, -1, bmp, 0, 0);
        }
    }
    text_height(f);
}

bool load_and_draw_fonts(BITMAP *buffer, DrawingPlace place)
{
    DATAFILE *data = load_datafile(FONT_FILE);
    if (!data)
        return false;
    const bool fonts = holds_fonts(data);
    if (fonts) {
        for (int i = 0; i < FONT_OBJECTS_NEEDED; i++)
            draw_every_glyph(buffer, static_cast<FONT *>(data[i].dat), place);
    }
    unload_datafile(data);
    return fonts;
}

bool load_and_draw_picture(BITMAP *buffer, DrawingPlace place)
{
    BITMAP *picture = load_bitmap(HELP_PICTURE_FILE, nullptr);
    if (!picture)
        return false;
    blit(picture, buffer, 0, 0, place.x, place.y, picture->w, picture->h);
    destroy_bitmap(picture);
    return true;
}

bool trial_work(DataFileKind kind, DrawingPlace place)
{
    const DataFileFacts &file = DATA_FILES[kind];
    if (trials_check_files() && !file.is_safe(file.name))
        return false;
    BITMAP *buffer = create_bitmap_ex(8, place.w, place.h);
    // Left uncleared: what it shows does not matter, and untouched pages cost nothing.
    if (!buffer)
        return false;
    const bool loaded = file.load_and_draw(buffer, place);
    destroy_bitmap(buffer);
    return loaded;
}
