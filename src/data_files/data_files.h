// data_files.h: the two files that the program reads, fonts.dat and hilf.bmp: loading them, the
// checks that refuse a file before the library's loaders could come to harm on it, and the
// trial that loads and draws it in a child process first, where harm costs nothing. This part
// lies below the program's start-up and its screens: it ends nothing and shows nothing, it
// answers null for a file that it refuses, and its callers act on that.
#ifndef TARVOLIN_DATA_FILES_H
#define TARVOLIN_DATA_FILES_H

#include <allegro.h>

#include <cstddef>

extern const char FONT_FILE[];
extern const char HELP_PICTURE_FILE[];

// Objects 0 and 1 of the font file are the fonts that the screens draw with.
enum { FONT_OBJECTS_NEEDED = 2 };
bool holds_fonts(const DATAFILE *data);

// Whether a file holds what the library's loaders take without harm: a datafile whose objects
// all read as the loader reads them, within the file and within bounds, and whose first `fonts`
// objects are fonts; or a BMP picture whose header and pixel data agree with the file's
// length. The byte form takes a BMP file whole.
bool datafile_is_safe(const char *name, int fonts);
bool bitmap_file_is_safe(const char *name);
bool bmp_bytes_are_safe(const unsigned char *data, size_t size);

enum DataFileKind { DATA_FILE_FONTS, DATA_FILE_HELP_PICTURE };

// Where a screen draws what it loads: on a screen of w x h pixels, glyphs at (x, y) or the
// picture with its top-left corner there. The callers take it from the screens; the trial draws
// at the same place into a memory bitmap of the screen's size.
struct DrawingPlace {
    int w, h, x, y;
};

// A trial child's caps: far above what the largest accepted file needs, far below the machine.
// Its time is counted in processor seconds, which a busy machine does not stretch, with a far
// longer bound in seconds of the clock for a child that waits without working.
enum { TRIAL_MEMORY_MIB = 512, TRIAL_CPU_SECONDS = 3, TRIAL_WALL_SECONDS = 30 };

// Whether a child process that loads the kind's file from the working directory, draws all of
// it and unloads it (load_and_draw_all) ends cleanly within the caps; a child that dies, runs
// out of memory or time, or cannot load the file counts as a refusal (trial_posix.cpp,
// trial_windows.cpp).
bool file_survives_trial(DataFileKind kind, DrawingPlace place);
// The same in two steps, so that the child works while the program goes on: start_trial
// answers null where no child could be started; trial_passed waits for the child's end (or
// its time limit) and answers false for null.
struct Trial;
Trial *start_trial(DataFileKind kind, DrawingPlace place);
bool trial_passed(Trial *trial);
// What the trial's child does (trial.cpp): loads the kind's file, draws every glyph of both
// fonts or the picture at `place`, into an 8-bit memory bitmap as the screens do, and unloads
// it; answers whether it loaded.
bool load_and_draw_all(DataFileKind kind, DrawingPlace place);
// Where the trial's child is a new process of the same executable (Windows), the executable
// started by start_trial does the trial and ends there; otherwise it returns. Every program
// that loads the data files calls it first in main.
void run_trial_if_asked(int argc, char **argv);

// Checks the font file and starts its trial, so that the child works while the caller goes on
// (the start-up calls it before the input drivers start). The next load_font_file takes that
// trial's outcome in place of a check and a trial of its own; the loads after it make their own.
void start_font_file_trial(DrawingPlace place);
// Loads the font file; answers it when the check and the trial passed and objects 0 and 1 are
// fonts, and null otherwise. The caller unloads it.
DATAFILE *load_font_file(DrawingPlace place);
// Loads the help picture; answers null when the file is missing or unusable.
BITMAP *load_help_picture(DrawingPlace place);

#endif
