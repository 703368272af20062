// data_files.h: the two files that the program reads, fonts.dat and hilf.bmp. A file from
// outside reaches the program only in a form of its own: a child process decodes it with the
// library's loaders and writes that form, the program proves the form with a parser of its own
// and only then loads it. This part lies below the program's start-up and its screens: it ends
// nothing and shows nothing, it answers null for a file that it refuses, and its callers act on
// that.
#ifndef TARVOLIN_DATA_FILES_H
#define TARVOLIN_DATA_FILES_H

#include <allegro.h>

#include <cstddef>
#include <vector>

// What the program and its screens use.

extern const char FONT_FILE[];
extern const char HELP_PICTURE_FILE[];

// Takes the font file in and, where it is not yet in the program's form, starts its trial, so
// that the child works while the caller goes on (the start-up calls it before the input drivers
// start). The next load_font_file takes that trial's outcome in place of its own.
void start_font_file_trial();
// Loads the font file; answers it when its form is proven and objects 0 and 1 are fonts, and
// null otherwise. The caller unloads it.
DATAFILE *load_font_file();
// Loads the help picture; answers null when the file is missing or unusable.
BITMAP *load_help_picture();

// Where the program was started as a trial's child (`--trial fonts|picture`), does the trial and
// ends there; otherwise it notes what starts a child and returns. Every program that loads the
// data files calls it first in main.
void run_trial_if_asked(int argc, char **argv);

// The limits: a file that states more than one of them is refused, at once, on every machine
// ("refused beyond"). Each is far above what a usable file needs, and low enough that the trial's
// child does all the work that a file within them asks for, on the slowest machine that the
// program supports, within a third of its processor time (docs/data-files.md gives the
// measurements).

// The longest files taken: bytes of fonts.dat, and of hilf.bmp, the largest picture in 32 bits
// with its headers and palette.
const size_t FONT_FILE_MAX_BYTES = size_t{64} << 20;
// The largest help picture taken, and its longest side, as its header states them. The help
// screen shows 595 x 465 of it.
enum { PICTURE_MAX_PIXELS = 1 << 20, PICTURE_MAX_SIDE = 1 << 15 };
const size_t PICTURE_FILE_MAX_BYTES = size_t{PICTURE_MAX_PIXELS} * 4 + (1 << 16);
// What the trial's child reads of a font file, up to the end of its object 1, all that the
// program uses: the bytes that each of objects 0 and 1 states, the properties before them and
// their bytes. It also refuses at once a font that states more ranges than the form takes
// (FORM_FONT_MAX_RANGES).
enum {
    DATAFILE_MAX_OBJECT_BYTES = 1 << 19,
    DATAFILE_MAX_PROPERTIES = 256,
    DATAFILE_MAX_PROPERTY_BYTES = 1 << 16
};
// The trial child's caps: it is ended beyond them. Its work is counted in processor seconds,
// which a busy machine does not stretch, by the child's own limit; its whole trial in seconds of
// the program's own running (a stop of the program, as by Ctrl+Z of its job, does not count), by
// the program, which ends a child that has not finished by then, in whatever state it is.
enum { TRIAL_MEMORY_MIB = 512, TRIAL_CPU_SECONDS = 3, TRIAL_WALL_SECONDS = 30 };

// The program's own form of its data files (own_form.h), each limit refused beyond. A glyph's
// sides (at least 1) take any glyph that a text on the 640 x 480 screen could use; characters
// run to Unicode's last; the library appends a font's ranges by walking its list from the head,
// which costs the square of their count. A picture in the form keeps PICTURE_MAX_SIDE and
// PICTURE_MAX_PIXELS. The one budget is what the library's loaders allocate for a file in the
// form, so that the program's load of a proven file is bounded: at most two font loads are held
// at once (the menu keeps one while a calculator makes its own), 256 MiB in all, within the
// 1 GiB of a small Raspberry Pi and a 32-bit address space.
enum {
    FORM_GLYPH_MAX_SIDE = 1024,
    FORM_MAX_CHARACTER = 0x10ffff,
    FORM_FONT_MAX_RANGES = 4096,
    FORM_FONT_MAX_GLYPHS = 1 << 16,
};
const size_t FORM_MAX_ALLOCATION_BYTES = size_t{128} << 20;

// What the rest of the data files and their tests use.

// Objects 0 and 1 of the font file are the fonts that the screens draw with.
enum { FONT_OBJECTS_NEEDED = 2 };
bool holds_fonts(const DATAFILE *data);

enum DataFileKind { DATA_FILE_FONTS, DATA_FILE_HELP_PICTURE, DATA_FILE_KINDS };

// Every fact of a kind of data file, in one row of DATA_FILES by DataFileKind.
struct DataFileFacts {
    const char *name;
    size_t max_bytes;
    // Plainly a file of the kind, by its magic, or plainly none.
    bool (*starts_right)(const std::vector<unsigned char> &bytes);
    // The program's parser of its own form (own_form.h).
    bool (*form_is_proven)(const unsigned char *bytes, size_t size);
    // What the trial's child does: loads the file's bytes, which it reads from the descriptor
    // `input` (trial_input), with the library's loader, within the limits, and ends the trial
    // with them in the program's form (end_trial); it returns where it refuses the file.
    void (*decode)(int input);
    // The kind's word on the command line of the trial's child.
    const char *trial_word;
};
extern const DataFileFacts DATA_FILES[DATA_FILE_KINDS];

// The command line of the trial's child: TRIAL_FLAG and the kind's trial_word. Whether argv is
// one, and the kind that it names.
extern const char TRIAL_FLAG[];
bool read_trial_command(int argc, char **argv, DataFileKind &kind);

void decode_fonts(int input);
void decode_picture(int input);

// Every load takes its file in first: it reads the kind's file from the working directory once,
// only as a regular file within the kind's bound, and refuses at once what is plainly no such
// file (its magic). Bytes already in the program's form are proven as they are; others go to the
// trial's child, which decodes them. What the parser proves the library's loaders load from the
// program's memory. Nothing is written to a disk but, on Windows, the copy that a trial's child
// reads, which goes with its last handle.

// Reads the file `name` of the working directory whole, once, where it is a regular file of at
// most `max_bytes`, which the reads deliver in exactly the length that the file system states.
// Anything else (missing, a FIFO, a device, a directory, longer, shorter or longer than stated)
// answers false, without a read or an open that could wait (read_file_posix.cpp,
// read_file_windows.cpp).
bool read_regular_file(const char *name, size_t max_bytes, std::vector<unsigned char> &bytes);

// The kind's file taken in and proven: `form` holds the proven bytes; false where the file is
// missing, plainly no such file, refused by its trial or by the parser. A file proven once in a
// run is not tried again while its bytes are the same.
bool prove_file(DataFileKind kind, std::vector<unsigned char> &form);

// The trial of a file's bytes, in two steps, so that the child works while the program goes on:
// start_trial gives the child the bytes and answers null where no child could be started;
// trial_output waits for the child's end, within the trial's bound, and answers what it wrote,
// within the kind's bound, where it ended cleanly, and false for null (trial_posix.cpp,
// trial_windows.cpp). In the browser, which has no child and carries only the page's own files
// in the form, every trial is refused (trial_browser.cpp).
struct Trial;
Trial *start_trial(DataFileKind kind, const std::vector<unsigned char> &bytes);
bool trial_output(Trial *trial, std::vector<unsigned char> &form);
// What the trial's child does once the library is up: it loads as the program does (8-bit
// colour, the default palette), decodes the bytes that it reads from `input` and ends.
[[noreturn]] void trial_work(DataFileKind kind, int input);
// Ends the trial's child: a child that decoded its file writes `form` to the program (which
// reads no more than the kind's bound) and ends cleanly; any other ends as a refusal.
[[noreturn]] void end_trial(bool decoded, const std::vector<unsigned char> &form);

#endif
