// data_files.cpp: loading the font file and the help picture, refusing unusable ones.
#include "data_files.h"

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

// The font file's trial started by start_font_file_trial and not yet taken by a load; its trial
// is null where the check refused the file.
static struct {
    bool started;
    Trial *trial;
} font_trial_ahead;

void start_font_file_trial(DrawingPlace place)
{
    font_trial_ahead.trial = datafile_is_safe(FONT_FILE, FONT_OBJECTS_NEEDED)
                                 ? start_trial(DATA_FILE_FONTS, place)
                                 : nullptr;
    font_trial_ahead.started = true;
}

static bool font_file_passes(DrawingPlace place)
{
    if (font_trial_ahead.started) {
        font_trial_ahead.started = false;
        return trial_passed(font_trial_ahead.trial);
    }
    return datafile_is_safe(FONT_FILE, FONT_OBJECTS_NEEDED) &&
           file_survives_trial(DATA_FILE_FONTS, place);
}

DATAFILE *load_font_file(DrawingPlace place)
{
    DATAFILE *data = font_file_passes(place) ? load_datafile(FONT_FILE) : nullptr;
    if (data && !holds_fonts(data)) {
        unload_datafile(data);
        data = nullptr;
    }
    return data;
}

BITMAP *load_help_picture(DrawingPlace place)
{
    return bitmap_file_is_safe(HELP_PICTURE_FILE) &&
                   file_survives_trial(DATA_FILE_HELP_PICTURE, place)
               ? load_bitmap(HELP_PICTURE_FILE, nullptr)
               : nullptr;
}

bool file_survives_trial(DataFileKind kind, DrawingPlace place)
{
    return trial_passed(start_trial(kind, place));
}
