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

// A row of the help card: a colour of the code and what it stands for on a digit's, the
// multiplier's and the tolerance's ring, each its label or "-" where the colour has none.
struct ColourCodeRow {
    int colour;
    const char *name;
    const char *digit;
    const char *multiplier;
    const char *tolerance;
};
ColourCodeRow colour_code_row(const ColourName &entry);

// Above `max` becomes 0, then below 0 becomes `max`.
int wrap_index(int value, int max);

// What a ring stands for: the index of RingSetting that it edits, the colours of that index and
// its count of rows, and the digit that its first row stands for (NOT_A_DIGIT for the
// multiplier and the tolerance).
enum { NOT_A_DIGIT = -1 };
struct RingRole {
    int RingSetting::*field;
    const int *colours;
    int count;
    int first_row_digit;
    const char *name; // as the screens' texts name the ring
};

// The roles by name; NO_RING fills a variant's places past its rings.
enum RingRoleName {
    NO_RING,
    FIRST_DIGIT_RING,
    SECOND_DIGIT_RING,
    THIRD_DIGIT_RING,
    MULTIPLIER_RING,
    TOLERANCE_RING,
    RING_ROLE_COUNT
};

// clang-format off
// by RingRoleName: index edited        colours              rows               first row's digit
inline constexpr RingRole RING_ROLES[RING_ROLE_COUNT] = {
    {}, // NO_RING
    {&RingSetting::first,      first_digit_colours, FIRST_DIGIT_COUNT, 1,           "erste Ziffer"},
    {&RingSetting::second,     digit_colours,       DIGIT_COUNT,       0,           "zweite Ziffer"},
    {&RingSetting::third,      digit_colours,       DIGIT_COUNT,       0,           "dritte Ziffer"},
    {&RingSetting::multiplier, multiplier_colours,  MULTIPLIER_COUNT,  NOT_A_DIGIT, "Multiplikator"},
    {&RingSetting::tolerance,  tolerance_colours,   TOLERANCE_COUNT,   NOT_A_DIGIT, "Toleranz"},
};
// clang-format on

// The variants of the calculator, each named by its count of rings, with each ring's role, left
// to right: the digits first, most significant first, then the multiplier and the tolerance. A
// new variant is a row here, with its row of the screen's layout (RING_LAYOUTS) and its item of
// the menu; the checks below and the screen's refuse a row that does not fit.
enum { RING_VARIANT_4 = 4, RING_VARIANT_5 = 5 };
enum { MAX_RINGS = 5 };
struct RingVariant {
    int rings;
    RingRoleName roles[MAX_RINGS];
};

// clang-format off
// rings           roles, left to right
inline constexpr RingVariant RING_VARIANTS[] = {
    {RING_VARIANT_4, {FIRST_DIGIT_RING, SECOND_DIGIT_RING, MULTIPLIER_RING, TOLERANCE_RING}},
    {RING_VARIANT_5, {FIRST_DIGIT_RING, SECOND_DIGIT_RING, THIRD_DIGIT_RING, MULTIPLIER_RING,
                      TOLERANCE_RING}},
};
// clang-format on
enum { RING_VARIANT_COUNT = sizeof RING_VARIANTS / sizeof RING_VARIANTS[0] };

// The row of `variant`; the first row for a count of rings that no variant has.
constexpr const RingVariant &ring_variant(int variant)
{
    for (const RingVariant &row : RING_VARIANTS) {
        if (row.rings == variant)
            return row;
    }
    return RING_VARIANTS[0];
}

// The role of ring i (from 0, left to right) of `variant`.
constexpr const RingRole &ring_role(const RingVariant &variant, int i)
{
    return RING_ROLES[variant.roles[i]];
}

constexpr bool is_digit(RingRoleName role)
{
    return role != NO_RING && RING_ROLES[role].first_row_digit != NOT_A_DIGIT;
}

// The rings of `variant` that give digits.
constexpr int digit_rings(int variant)
{
    const RingVariant &row = ring_variant(variant);
    int digits = 0;
    for (int i = 0; i < row.rings; i++)
        digits += is_digit(row.roles[i]);
    return digits;
}

// A row fits where it names a role for each of its rings and no more, its digits (at least
// one) come first, the multiplier and the tolerance are among its rings, and no index is edited
// by two of them.
constexpr bool ring_variant_fits(const RingVariant &row)
{
    if (row.rings < 1 || row.rings > MAX_RINGS)
        return false;
    bool multiplier = false, tolerance = false;
    for (int i = 0; i < MAX_RINGS; i++) {
        const RingRoleName role = row.roles[i];
        if ((role != NO_RING) != (i < row.rings))
            return false;
        if (role == NO_RING)
            continue;
        if (is_digit(role) && i > 0 && !is_digit(row.roles[i - 1]))
            return false;
        for (int j = 0; j < i; j++) {
            if (RING_ROLES[row.roles[j]].field == RING_ROLES[role].field)
                return false;
        }
        multiplier = multiplier || role == MULTIPLIER_RING;
        tolerance = tolerance || role == TOLERANCE_RING;
    }
    return is_digit(row.roles[0]) && multiplier && tolerance;
}

constexpr bool ring_variants_fit()
{
    for (int i = 0; i < RING_VARIANT_COUNT; i++) {
        if (!ring_variant_fits(RING_VARIANTS[i]))
            return false;
        for (int j = 0; j < i; j++) {
            if (RING_VARIANTS[j].rings == RING_VARIANTS[i].rings)
                return false;
        }
    }
    return true;
}
static_assert(ring_variants_fit(), "a row of RING_VARIANTS does not fit its rings");

// The colour that the ring shows for `setting`.
inline int ring_colour(const RingRole &role, const RingSetting &setting)
{
    return role.colours[setting.*role.field];
}
// The digit that a digit's ring stands for in `setting`.
inline int ring_digit(const RingRole &role, const RingSetting &setting)
{
    return role.first_row_digit + setting.*role.field;
}

ResistorValue evaluate_rings(const RingSetting &setting, int variant);

#endif
