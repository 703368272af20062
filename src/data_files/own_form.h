// own_form.h: the program's own form of its two data files, a narrow subset of what Allegro
// reads: the parser that proves bytes in memory to be in it, and the writers that put what
// Allegro loaded from a file into it. Its limits are in data_files.h.
#ifndef TARVOLIN_OWN_FORM_H
#define TARVOLIN_OWN_FORM_H

#include <allegro.h>

#include <cstddef>
#include <vector>

// fonts.dat: an unpacked Allegro datafile of exactly two objects, 0 and 1, both fonts, no
//   properties, each font in one glyph format (one-colour, or 8-bit colour glyphs), its ranges
//   in ascending order, nothing after the second object.
// hilf.bmp: an uncompressed 8-bit Windows BMP (BITMAPINFOHEADER), bottom-up, 256-entry palette
//   (the program ignores it), rows padded to 4 bytes, nothing after the pixels.
// A file that the parser takes is one that load_datafile or load_bitmap loads whole, without a
// read past its end and within FORM_MAX_ALLOCATION_BYTES, into what its bytes say.
bool font_form_is_proven(const unsigned char *bytes, size_t size);
bool picture_form_is_proven(const unsigned char *bytes, size_t size);

// What the trial's child writes after Allegro has loaded the user's file: the form of objects
// 0 and 1 of `data` (false when they are no fonts or do not fit the form's limits), and of an
// 8-bit bitmap (the pixels as the program gets them in its 8-bit mode; default palette written).
// A colour font whose glyphs are not all 8-bit bitmaps is refused: in the program's 8-bit mode
// the library's loader has already made deeper glyphs 8-bit ones.
bool write_font_form(const DATAFILE *data, std::vector<unsigned char> &out);
bool write_picture_form(BITMAP *picture, std::vector<unsigned char> &out);

#endif
