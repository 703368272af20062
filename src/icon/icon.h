// icon.h: the program's icon, a resistor with its rings in the calculator's colours, drawn at any
// size as indices of the library's default palette. The window's icon (drawn at start-up) and the
// icon files (tools/make_icon) are the same drawing.
#ifndef TARVOLIN_ICON_H
#define TARVOLIN_ICON_H

#include "colour_code.h"

#include <vector>

// The background, which the icons leave transparent.
enum { ICON_BACKGROUND = BACKGROUND_COLOUR, ICON_MIN_SIZE = 8, ICON_MAX_SIZE = 1024 };

// The icon at `size` x `size` pixels, row by row; `size` between ICON_MIN_SIZE and ICON_MAX_SIZE.
std::vector<unsigned char> draw_icon(int size);

#endif
