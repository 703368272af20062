// data_files.cpp: loading the font file and the help picture, refusing unusable ones.
#include "data_files.h"

#include "../app/app.h"

const char FONT_FILE[] = "fonts.dat";
const char HELP_PICTURE_FILE[] = "hilf.bmp";

// The object list ends with a DAT_END entry, so the loop stops at the first that is no font.
bool holds_fonts(const DATAFILE *data)
{
    for (int i = 0; i < FONT_OBJECTS_NEEDED; i++) {
        if (data[i].type != DAT_FONT || !data[i].dat)
            return false;
    }
    return true;
}

// The trial started by start_font_file_trial, null where the check refused the file.
static Trial *font_trial_ahead = nullptr;
static bool font_trial_started = false;

void start_font_file_trial()
{
    font_trial_ahead =
        datafile_is_safe(FONT_FILE, FONT_OBJECTS_NEEDED) ? start_trial(DATA_FILE_FONTS) : nullptr;
    font_trial_started = true;
}

static bool font_file_passes()
{
    if (font_trial_started) {
        font_trial_started = false;
        return trial_passed(font_trial_ahead);
    }
    return datafile_is_safe(FONT_FILE, FONT_OBJECTS_NEEDED) && file_survives_trial(DATA_FILE_FONTS);
}

DATAFILE *load_font_file()
{
    DATAFILE *data = font_file_passes() ? load_datafile(FONT_FILE) : nullptr;
    if (!data || !holds_fonts(data)) {
        if (data)
            unload_datafile(data);
        fatal_error("Die Schriftdatei fonts.dat fehlt oder ist unbrauchbar");
    }
    return data;
}

BITMAP *load_help_picture()
{
    return bitmap_file_is_safe(HELP_PICTURE_FILE) && file_survives_trial(DATA_FILE_HELP_PICTURE)
               ? load_bitmap(HELP_PICTURE_FILE, nullptr)
               : nullptr;
}
