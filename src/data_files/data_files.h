// data_files.h: the two files that the program reads, fonts.dat and hilf.bmp: loading them, the
// checks that refuse a file before the library's loaders could come to harm on it, and the
// trial that loads and draws it in a child process first, where harm costs nothing.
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

// A trial child's caps: far above what the largest accepted file needs, far below the machine.
// Its time is counted in processor seconds, which a busy machine does not stretch, with a far
// longer bound in seconds of the clock for a child that waits without working.
enum { TRIAL_MEMORY_MIB = 512, TRIAL_CPU_SECONDS = 3, TRIAL_WALL_SECONDS = 30 };

// Whether a child process that loads the kind's file from the working directory, draws all of
// it and unloads it (load_and_draw_all) ends cleanly within the caps; a child that dies, runs
// out of memory or time, or cannot load the file counts as a refusal (trial_process.cpp).
bool file_survives_trial(DataFileKind kind);
// The same in two steps, so that the child works while the program goes on: start_trial
// answers null where no child could be started; trial_passed waits for the child's end (or
// its time limit) and answers false for null.
struct Trial;
Trial *start_trial(DataFileKind kind);
bool trial_passed(Trial *trial);
// What the trial's child does (trial.cpp): loads the kind's file, draws every glyph of both
// fonts or the picture into an 8-bit memory bitmap as the screens do, and unloads it; answers
// whether it loaded.
bool load_and_draw_all(DataFileKind kind);
// The argument that names a kind to a child that is a new process of the program, and back.
const char *trial_argument(DataFileKind kind);
bool trial_kind_of(const char *argument, DataFileKind &kind);

// Checks the font file and starts its trial ahead of the first load_font_file, which then
// takes that trial's outcome: the start-up calls it before the input drivers, so that the
// child works while they start.
void start_font_file_trial();
// Loads the font file and answers it when objects 0 and 1 are fonts; otherwise ends the
// program through fatal_error. The caller unloads it.
DATAFILE *load_font_file();
// Loads the help picture; answers null when the file is missing or unusable.
BITMAP *load_help_picture();

#endif
