// colour_code.h: the resistor colour code: ring colours, labels, factors and evaluation.
#ifndef TARVOLIN_COLOUR_CODE_H
#define TARVOLIN_COLOUR_CODE_H

// Indices of the library's default 256-colour palette that the program draws with.
enum PaletteIndex {
    PAL_BLUE = 1,
    PAL_GREEN = 2,
    PAL_VIOLET = 5,
    PAL_SILVER = 7,
    PAL_GREY = 8,
    PAL_LIGHT_CYAN = 11,
    PAL_YELLOW = 14,
    PAL_WHITE = 15,
    PAL_BLACK = 16,
    PAL_MID_GREY = 25,
    PAL_RED = 40,
    PAL_ORANGE = 42,
    PAL_GOLD = 43,
    PAL_BEIGE = 66,
    PAL_BROWN = 114,
};

// The colours that the screens paint their background and the resistor in, which the icon and
// the help picture are drawn in too.
enum {
    BACKGROUND_COLOUR = PAL_LIGHT_CYAN,
    BODY_COLOUR = PAL_BEIGE,
    LEAD_COLOUR = PAL_BLACK,
};

// A variant is named by its count of rings: its digits, then the multiplier and the tolerance.
enum { RING_VARIANT_4 = 4, RING_VARIANT_5 = 5 };
enum { RINGS_AFTER_DIGITS = 2 };
// The rings that give digits: two of 4 rings, three of 5.
inline int digit_rings(int variant) { return variant - RINGS_AFTER_DIGITS; }
inline bool has_third_digit(int variant) { return digit_rings(variant) > 2; }

// Ring indices as the calculator edits them; `first` is the first digit minus one.
struct RingSetting {
    int first;
    int second;
    int third;
    int multiplier;
    int tolerance;
};

struct ResistorValue {
    float nominal;
    float minimum;
    float maximum;
};

enum {
    DIGIT_COUNT = 10,
    FIRST_DIGIT_COUNT = 9,
    MULTIPLIER_COUNT = 12,
    TOLERANCE_COUNT = 7,
    COLOUR_COUNT = 12,
};

extern const int digit_colours[DIGIT_COUNT];
extern const char *const digit_labels[DIGIT_COUNT];
extern const int first_digit_colours[FIRST_DIGIT_COUNT];

extern const float multiplier_factors[MULTIPLIER_COUNT];
extern const int multiplier_colours[MULTIPLIER_COUNT];
extern const char *const multiplier_labels[MULTIPLIER_COUNT];

extern const float tolerance_fractions[TOLERANCE_COUNT];
extern const int tolerance_colours[TOLERANCE_COUNT];
extern const char *const tolerance_labels[TOLERANCE_COUNT];

// The German name of each colour of the code, in UTF-8 ("grün", "weiß"), for the texts read
// out beside the picture, in the order of the help card's rows; colour_name answers "?" for an
// index that is not one of the code's colours.
struct ColourName {
    int colour;
    const char *name;
};
extern const ColourName colour_names[COLOUR_COUNT];
const char *colour_name(int palette_index);

// Above `max` becomes 0, then below 0 becomes `max`.
int wrap_index(int value, int max);

ResistorValue evaluate_rings(const RingSetting &setting, int variant);

#endif
