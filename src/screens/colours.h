// colours.h: the colours that the screens paint their background and the resistor in, which
// the icon and the help picture are drawn in too.
#ifndef TARVOLIN_COLOURS_H
#define TARVOLIN_COLOURS_H

#include "colour_code.h"

enum {
    BACKGROUND_COLOUR = PAL_LIGHT_CYAN,
    BODY_COLOUR = PAL_BEIGE,
    LEAD_COLOUR = PAL_BLACK,
};

#endif
