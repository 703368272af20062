// data_files.h: the two files that the program reads, fonts.dat and hilf.bmp: loading them, and
// the checks that refuse a file before the library's loaders could come to harm on it.
#ifndef TARVOLIN_DATA_FILES_H
#define TARVOLIN_DATA_FILES_H

#include <allegro.h>

#include <cstddef>

extern const char FONT_FILE[];
extern const char HELP_PICTURE_FILE[];

// Whether a file holds what the library's loaders take without harm: a datafile whose objects
// all read as the loader reads them, within the file and within bounds, and whose first `fonts`
// objects are fonts; or a BMP picture whose header and pixel data agree with the file's
// length. The byte form takes a BMP file whole.
bool datafile_is_sound(const char *name, int fonts);
bool bitmap_file_is_sound(const char *name);
bool bmp_bytes_are_sound(const unsigned char *data, size_t size);

// Loads the font file and answers it when objects 0 and 1 are fonts; otherwise ends the
// program through fatal_error. The caller unloads it.
DATAFILE *load_font_file();
// Loads the help picture; answers null when the file is missing or unusable.
BITMAP *load_help_picture();

#endif
