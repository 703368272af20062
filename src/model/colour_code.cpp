// colour_code.cpp: colour code tables and the evaluation of a ring setting.
#include "colour_code.h"

// Indexed by the digit, 0..9.
const int digit_colours[DIGIT_COUNT] = {PAL_BLACK, PAL_BROWN, PAL_RED,    PAL_ORANGE, PAL_YELLOW,
                                        PAL_GREEN, PAL_BLUE,  PAL_VIOLET, PAL_GREY,   PAL_WHITE};
const char *const digit_labels[DIGIT_COUNT] = {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"};

// A first ring cannot be black: digits 1..9 only.
const int first_digit_colours[FIRST_DIGIT_COUNT] = {PAL_BROWN,  PAL_RED,   PAL_ORANGE,
                                                    PAL_YELLOW, PAL_GREEN, PAL_BLUE,
                                                    PAL_VIOLET, PAL_GREY,  PAL_WHITE};

// Indexed by the multiplier row: x 0.01 Ohm (silver) up to x 1 GOhm (white).
const float multiplier_factors[MULTIPLIER_COUNT] = {
    0.01f,    0.1f,      1.0f,       10.0f,       100.0f,       1000.0f,
    10000.0f, 100000.0f, 1000000.0f, 10000000.0f, 100000000.0f, 1000000000.0f};
const int multiplier_colours[MULTIPLIER_COUNT] = {PAL_SILVER, PAL_GOLD,   PAL_BLACK,  PAL_BROWN,
                                                  PAL_RED,    PAL_ORANGE, PAL_YELLOW, PAL_GREEN,
                                                  PAL_BLUE,   PAL_VIOLET, PAL_GREY,   PAL_WHITE};
const char *const multiplier_labels[MULTIPLIER_COUNT] = {
    "x 0.01 Ohm", "x 0.1 Ohm",  "x 1 Ohm",  "x 10 Ohm",  "x 100 Ohm",  "x 1 kOhm",
    "x 10 kOhm",  "x 100 kOhm", "x 1 MOhm", "x 10 MOhm", "x 100 MOhm", "x 1 GOhm"};

// Silver and gold first, then by the colour's digit (brown 1 %, red 2 %, ...).
const float tolerance_fractions[TOLERANCE_COUNT] = {0.1f,   0.05f,   0.01f, 0.02f,
                                                    0.005f, 0.0025f, 0.001f};
const int tolerance_colours[TOLERANCE_COUNT] = {PAL_SILVER, PAL_GOLD, PAL_BROWN, PAL_RED,
                                                PAL_GREEN,  PAL_BLUE, PAL_VIOLET};
const char *const tolerance_labels[TOLERANCE_COUNT] = {"10%",  "5%",    "1%",  "2%",
                                                       "0.5%", "0.25%", "0.1%"};

const ColourName colour_names[COLOUR_COUNT] = {
    {PAL_BLACK, "schwarz"}, {PAL_BROWN, "braun"}, {PAL_RED, "rot"},   {PAL_ORANGE, "orange"},
    {PAL_YELLOW, "gelb"},   {PAL_GREEN, "grün"},  {PAL_BLUE, "blau"}, {PAL_VIOLET, "violett"},
    {PAL_GREY, "grau"},     {PAL_WHITE, "weiß"},  {PAL_GOLD, "gold"}, {PAL_SILVER, "silber"},
};

const char *colour_name(int palette_index)
{
    for (const ColourName &entry : colour_names) {
        if (entry.colour == palette_index)
            return entry.name;
    }
    return "?";
}

static const char *label_of(const int *colours, const char *const *labels, int count, int colour)
{
    for (int i = 0; i < count; i++) {
        if (colours[i] == colour)
            return labels[i];
    }
    return "-";
}

ColourCodeRow colour_code_row(const ColourName &entry)
{
    return {entry.colour, entry.name,
            label_of(digit_colours, digit_labels, DIGIT_COUNT, entry.colour),
            label_of(multiplier_colours, multiplier_labels, MULTIPLIER_COUNT, entry.colour),
            label_of(tolerance_colours, tolerance_labels, TOLERANCE_COUNT, entry.colour)};
}

int wrap_index(int value, int max)
{
    if (value > max)
        value = 0;
    if (value < 0)
        value = max;
    return value;
}

// The digits' rings, most significant first.
static int significand(const RingSetting &setting, int variant)
{
    const RingVariant &row = ring_variant(variant);
    int digits = 0;
    for (int i = 0; i < digit_rings(variant); i++)
        digits = digits * 10 + ring_digit(ring_role(row, i), setting);
    return digits;
}

// The values are computed in double precision and kept in single precision, so a
// printed result is the float nearest to the exact product (999e9 shows as 998999982080).
ResistorValue evaluate_rings(const RingSetting &setting, int variant)
{
    ResistorValue value;
    value.nominal = static_cast<float>(significand(setting, variant) *
                                       static_cast<double>(multiplier_factors[setting.multiplier]));
    const double nominal = value.nominal;
    const double spread = nominal * static_cast<double>(tolerance_fractions[setting.tolerance]);
    value.minimum = static_cast<float>(nominal - spread);
    value.maximum = static_cast<float>(nominal + spread);
    return value;
}
