// data_files.h: the two files that the program reads, fonts.dat and hilf.bmp: loading them, the
// checks that refuse a file before the library's loaders could come to harm on it, and the
// trial that loads and draws it in a child process first, where harm costs nothing. This part
// lies below the program's start-up and its screens: it ends nothing and shows nothing, it
// answers null for a file that it refuses, and its callers act on that.
#ifndef TARVOLIN_DATA_FILES_H
#define TARVOLIN_DATA_FILES_H

#include <allegro.h>

#include <cstddef>
#include <vector>

// What the program and its screens use.

extern const char FONT_FILE[];
extern const char HELP_PICTURE_FILE[];

// Where a screen draws what it loads: on a screen of w x h pixels, glyphs at (x, y) or the
// picture with its top-left corner there. The callers take it from the screens; the trial draws
// at the same place into a memory bitmap of the screen's size.
struct DrawingPlace {
    int w, h, x, y;
};

// Where the font file's glyphs are tried: the middle of a screen of w x h, where every text of
// the screens could sit.
inline DrawingPlace font_drawing_place(int w, int h) { return {w, h, w / 2, h / 2}; }

// Takes the font file in and starts its trial, so that the child works while the caller goes
// on (the start-up calls it before the input drivers start). The next load_font_file takes that
// trial's outcome and its copy in place of its own; the loads after it make their own.
void start_font_file_trial(DrawingPlace place);
// Loads the font file; answers it when the trial passed and objects 0 and 1 are fonts, and null
// otherwise. The caller unloads it.
DATAFILE *load_font_file(DrawingPlace place);
// Loads the help picture; answers null when the file is missing or unusable.
BITMAP *load_help_picture(DrawingPlace place);

// Makes the program's end take the private folder with it: its exit, and on POSIX systems
// SIGTERM, SIGINT and SIGHUP, which end it at once, as they would without a handler, in place
// of the library's handlers, which would shut the library down over whatever frame the signal
// interrupted (an abort, or a wait for a lock that frame holds). The start-up calls it right
// after allegro_init; the first load calls it for any other program.
void remove_private_folder_at_the_end();

// Where the trial's child is a new process of the same executable (Windows), the executable
// started by start_trial does the trial and ends there; otherwise it returns. Every program
// that loads the data files calls it first in main.
void run_trial_if_asked(int argc, char **argv);

// The limits: a file that states more than one of them is refused, at once, on every machine.
// Each is far above what a sound file needs and far below what would cost the program or the
// trial's child harm or unbounded time (docs/data-files.md gives the measurements).

// The longest files taken: a font file's bytes bound the time that its check and its load take;
// the picture's bound holds the largest picture taken, in 32 bits, with its headers and palette.
const size_t FONT_FILE_MAX_BYTES = size_t{64} << 20;
// The largest help picture taken, and its longest side: a larger one could be shown on a fast
// machine and refused by the trial on a slow one. The help screen shows 595 x 465 of it.
enum { PICTURE_MAX_PIXELS = 1 << 20, PICTURE_MAX_SIDE = 1 << 15 };
const size_t PICTURE_FILE_MAX_BYTES = size_t{PICTURE_MAX_PIXELS} * 4 + (1 << 16);
// Entries of a datafile (objects, properties and font ranges at every depth), the depth of
// datafiles within it, the ranges of one font: the loader grows its property list one entry at
// a time, makes a packfile for every object, and appends every range of a font by walking the
// font's list from its head, which costs the square of their count.
enum { DATAFILE_MAX_ENTRIES = 1 << 14, DATAFILE_MAX_NESTING = 8, FONT_MAX_RANGES = 4096 };
// What the program may hold of font files at once: the menu keeps its load for the run while a
// calculator loads its own, so one load may allocate FONT_FILES_HELD of it in all.
const unsigned long long FONT_FILES_HELD_BYTES = 256ull << 20;
enum { FONT_FILES_HELD = 2 };
// Sides of glyphs, bitmaps and sprites: the library keeps a one-colour glyph's width and height
// in a short, and sides within one keep every count of pixels that its loaders form in an int.
enum { DATAFILE_MAX_OBJECT_SIDE = 0x7fff };
// The trial child's caps: it is ended beyond them. Its time is counted in processor seconds,
// which a busy machine does not stretch, with a far longer bound in seconds of the clock for a
// child that waits without working.
enum { TRIAL_MEMORY_MIB = 512, TRIAL_CPU_SECONDS = 3, TRIAL_WALL_SECONDS = 30 };

// The program's own form of its data files (own_form.h), each limit refused beyond. A glyph's
// sides (at least 1) take any glyph that a text on the 640 x 480 screen could use; characters
// run to Unicode's last; the library appends a font's ranges by walking its list from the head,
// which costs the square of their count. The picture's sides and pixels are the help picture's
// bounds. The one budget is what the library's loaders allocate for a file in the form, so
// that the program's load of a proven file is bounded: one load's share of what the program may
// hold of font files at once, since the menu holds one load while a calculator makes its own.
enum {
    FORM_GLYPH_MAX_SIDE = 1024,
    FORM_MAX_CHARACTER = 0x10ffff,
    FORM_FONT_MAX_RANGES = 4096,
    FORM_FONT_MAX_GLYPHS = 1 << 16,
    FORM_PICTURE_MAX_SIDE = 1 << 15,
    FORM_PICTURE_MAX_PIXELS = 1 << 20,
};
const size_t FORM_MAX_ALLOCATION_BYTES = size_t{128} << 20;

// What the rest of the data files and their tests use.

// Objects 0 and 1 of the font file are the fonts that the screens draw with.
enum { FONT_OBJECTS_NEEDED = 2 };
bool holds_fonts(const DATAFILE *data);

// Whether a file holds what the library's loaders take without harm: a datafile whose objects
// all read as the loader reads them, within the file and within the limits, and whose first
// `fonts` objects are fonts; or a BMP picture whose header and pixel data agree with the file's
// length. The byte form takes a BMP file whole.
bool datafile_is_safe(const char *name, int fonts);
bool bitmap_file_is_safe(const char *name);
bool bmp_bytes_are_safe(const unsigned char *data, size_t size);

// What the trial's child loads and draws of a file (trial.cpp): every glyph of both fonts, or the
// picture, at `place`, into `buffer`, an 8-bit memory bitmap as the screens draw into.
bool load_and_draw_fonts(BITMAP *buffer, DrawingPlace place);
bool load_and_draw_picture(BITMAP *buffer, DrawingPlace place);

enum DataFileKind { DATA_FILE_FONTS, DATA_FILE_HELP_PICTURE, DATA_FILE_KINDS };

// Every fact of a kind of data file, in one row of DATA_FILES by DataFileKind.
struct DataFileFacts {
    const char *name;
    size_t max_bytes;
    // Plainly a file of the kind, by its magic, or plainly none.
    bool (*starts_right)(const std::vector<unsigned char> &bytes);
    // The check before the library's loader sees it, on the file `name` of the working directory.
    bool (*is_safe)(const char *name);
    bool (*load_and_draw)(BITMAP *buffer, DrawingPlace place);
    // The kind's word on the command line of the trial's child, where that is a new process.
    const char *trial_word;
};
extern const DataFileFacts DATA_FILES[DATA_FILE_KINDS];

// Every load takes its file in first: it reads the kind's file from the working directory once,
// only as a regular file within the kind's bound, and refuses at once what is plainly no such
// file (its magic); the bytes that it read go into a folder of the run's own, which no other
// user can change, from which the trial's check, the trial's load and the program's load all
// read them (private_copy.h). The folder goes at the program's end.

// Whether the kind's file, taken in, passes its trial: a child process that checks it, loads
// it, draws all of it and unloads it (trial_work) and ends cleanly within the caps; a child that
// dies, runs out of memory or time, or refuses or cannot load the file counts as a refusal
// (trial_posix.cpp, trial_windows.cpp). In the browser, which has no child and carries only
// the page's own files, the trial is the check alone (trial_browser.cpp).
bool file_survives_trial(DataFileKind kind, DrawingPlace place);
// The trial of the file taken in last, in two steps, so that the child works while the program
// goes on: start_trial answers null where no child could be started; trial_passed waits for the
// child's end (or its time limit) and answers false for null.
struct Trial;
Trial *start_trial(DataFileKind kind, DrawingPlace place);
bool trial_passed(Trial *trial);
// What the trial's child does (trial.cpp), in the private folder: checks the kind's file, loads
// it, draws all of it as load_and_draw does, and unloads it; answers whether all of it went well.
bool trial_work(DataFileKind kind, DrawingPlace place);

// The tests' seam: from the call on, trials leave the check out, to see the trial hold on its
// own.
void leave_checks_out_of_trials();
bool trials_check_files();

#endif
