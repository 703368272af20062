// data_files.cpp: taking the font file and the help picture in, and loading them once their
// trial has passed; unusable ones come back as null.
#include "data_files.h"

#include "byte_reader.h"
#include "private_copy.h"

#include <cstdint>
#include <vector>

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

// A datafile starts with the packfile's magic, packed or not; an unpacked one with the
// datafile's own after it.
static bool starts_as_font_file(const std::vector<unsigned char> &bytes)
{
    Reader r = {bytes.data(), bytes.size(), 0, true};
    const uint32_t magic = read_be(r, 4);
    const uint32_t after = read_be(r, 4);
    return r.ok && (magic == F_PACK_MAGIC || (magic == F_NOPACK_MAGIC && after == DAT_MAGIC));
}

static bool starts_as_picture(const std::vector<unsigned char> &bytes)
{
    return bytes.size() >= 2 && bytes[0] == 'B' && bytes[1] == 'M';
}

static bool font_file_is_safe(const char *name)
{
    return datafile_is_safe(name, FONT_OBJECTS_NEEDED);
}

// By DataFileKind: file, bound, magic, check, the trial's load, the trial's word.
const DataFileFacts DATA_FILES[DATA_FILE_KINDS] = {
    {FONT_FILE, FONT_FILE_MAX_BYTES, starts_as_font_file, font_file_is_safe, load_and_draw_fonts,
     "fonts"},
    {HELP_PICTURE_FILE, PICTURE_FILE_MAX_BYTES, starts_as_picture, bitmap_file_is_safe,
     load_and_draw_picture, "picture"},
};
static_assert(DATA_FILE_FONTS == 0 && DATA_FILE_HELP_PICTURE == 1, "DATA_FILES's order");

static bool checks_files = true;

void leave_checks_out_of_trials() { checks_files = false; }

bool trials_check_files() { return checks_files; }

// Reads the kind's file once and puts its bytes in the private folder; the bytes leave memory
// once they are written. A program that ends during a load removes the folder as it goes.
static bool take_in(DataFileKind kind)
{
    remove_private_folder_at_the_end();
    const DataFileFacts &file = DATA_FILES[kind];
    remove_private_copy(file.name);
    std::vector<unsigned char> bytes;
    return read_regular_file(file.name, file.max_bytes, bytes) && file.starts_right(bytes) &&
           write_private_copy(file.name, bytes);
}

bool file_survives_trial(DataFileKind kind, DrawingPlace place)
{
    const bool survived = take_in(kind) && trial_passed(start_trial(kind, place));
    remove_private_copy(DATA_FILES[kind].name);
    return survived;
}

// The font file's trial started by start_font_file_trial and not yet taken by a load, with the
// copy that it tries; its trial is null where the file was not taken in.
static struct {
    bool started;
    Trial *trial;
} font_trial_ahead;

void start_font_file_trial(DrawingPlace place)
{
    font_trial_ahead.trial =
        take_in(DATA_FILE_FONTS) ? start_trial(DATA_FILE_FONTS, place) : nullptr;
    font_trial_ahead.started = true;
}

static bool font_file_passes(DrawingPlace place)
{
    if (font_trial_ahead.started) {
        font_trial_ahead.started = false;
        return trial_passed(font_trial_ahead.trial);
    }
    return take_in(DATA_FILE_FONTS) && trial_passed(start_trial(DATA_FILE_FONTS, place));
}

// The load of the copy that passed its trial, by its name, in the private folder.
DATAFILE *load_font_file(DrawingPlace place)
{
    DATAFILE *data = nullptr;
    if (font_file_passes(place) && enter_private_folder()) {
        data = load_datafile(FONT_FILE);
        leave_private_folder();
    }
    remove_private_copy(FONT_FILE);
    if (data && !holds_fonts(data)) {
        unload_datafile(data);
        data = nullptr;
    }
    return data;
}

BITMAP *load_help_picture(DrawingPlace place)
{
    BITMAP *picture = nullptr;
    if (take_in(DATA_FILE_HELP_PICTURE) &&
        trial_passed(start_trial(DATA_FILE_HELP_PICTURE, place)) && enter_private_folder()) {
        picture = load_bitmap(HELP_PICTURE_FILE, nullptr);
        leave_private_folder();
    }
    remove_private_copy(HELP_PICTURE_FILE);
    return picture;
}
