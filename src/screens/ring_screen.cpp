// ring_screen.cpp: the resistor calculator, one screen for every variant of RING_VARIANTS.
#include "screens.h"

#include <initializer_list>

// The ring at position i steps up on its release of RING_UP_KEYS[i], down on RING_DOWN_KEYS[i].
static const int RING_UP_KEYS[] = {KEY_1, KEY_2, KEY_3, KEY_4, KEY_5};
static const int RING_DOWN_KEYS[] = {KEY_Q, KEY_W, KEY_E, KEY_R, KEY_T};
static_assert(sizeof RING_UP_KEYS / sizeof RING_UP_KEYS[0] == MAX_RINGS &&
                  sizeof RING_DOWN_KEYS / sizeof RING_DOWN_KEYS[0] == MAX_RINGS,
              "a ring without its keys");

struct RingLayout {
    int variant;
    int ring_width;
    int gaps[MAX_RINGS]; // before each ring: from the body's left end, then from the last ring
    const char *help_text;
};

// A row for each of RING_VARIANTS, in its order.
// clang-format off
// variant         width  gaps before each ring  help message
static constexpr RingLayout RING_LAYOUTS[] = {
    {RING_VARIANT_4, 25,    {30, 30, 35, 35},
     "Aendern der Ringe mit den Tasten 1,2,3,4 bzw. Q,W,E,R"},
    {RING_VARIANT_5, 20,    {30, 30, 30, 40, 40},
     "Aendern der Ringe mit den Tasten 1,2,3,4,5 bzw. Q,W,E,R,T"},
};
// clang-format on

enum {
    LEAD_LEFT = 100,
    BODY_LEFT = 150,
    BODY_RIGHT = 450,
    LEAD_RIGHT = 500,
    BODY_HALF_HEIGHT = 40,
};

// Text positions: top-left corners.
enum {
    HINT_X = 20,
    HELP_HINT_Y = 10,
    QUIT_HINT_Y = 20,
    DETAIL_X = 250,
    DIGITS_Y = 10,
    THIRD_DIGIT_X = 354,
    MULTIPLIER_Y = 30,
    TOLERANCE_Y = 50,
    VALUE_X = 240,
    VALUE_Y = 150,
    MINIMUM_X = 140,
    MAXIMUM_X = 400,
    LIMITS_Y = 300,
};

// Each variant has its row, whose gaps and width lay every ring on the body and no more; the
// digits' line shows at least two digits.
static constexpr bool layouts_fit()
{
    if (sizeof RING_LAYOUTS / sizeof RING_LAYOUTS[0] != RING_VARIANT_COUNT)
        return false;
    for (int v = 0; v < RING_VARIANT_COUNT; v++) {
        const RingLayout &layout = RING_LAYOUTS[v];
        if (layout.variant != RING_VARIANTS[v].rings || layout.ring_width <= 0 ||
            !layout.help_text || digit_rings(layout.variant) < 2)
            return false;
        int right = BODY_LEFT;
        for (int i = 0; i < MAX_RINGS; i++) {
            if ((layout.gaps[i] > 0) != (i < layout.variant))
                return false;
            right += layout.gaps[i] + (i < layout.variant ? layout.ring_width : 0);
        }
        if (right >= BODY_RIGHT)
            return false;
    }
    return true;
}
static_assert(layouts_fit(), "a row of RING_LAYOUTS does not fit its variant");

static const RingLayout &layout_of(int variant)
{
    for (const RingLayout &layout : RING_LAYOUTS) {
        if (layout.variant == variant)
            return layout;
    }
    return RING_LAYOUTS[0];
}

const char *ring_help_text(int variant) { return layout_of(variant).help_text; }

RingScreenState ring_screen_enter(int variant)
{
    RingScreenState state;
    state.layout = &layout_of(variant);
    state.setting = RingSetting{};
    state.fonts = load_screen_fonts();
    state.value_font = static_cast<FONT *>(state.fonts[0].dat);
    state.body_top = SCREEN_H / 2 - BODY_HALF_HEIGHT;
    state.body_bottom = SCREEN_H / 2 + BODY_HALF_HEIGHT;
    return state;
}

void ring_screen_leave(RingScreenState &state)
{
    unload_datafile(state.fonts);
    state.fonts = nullptr;
    state.value_font = nullptr;
}

// key_edge moves a key's flag only when it is asked, so the chain stops at the first release
// and the keys after it are asked again in the next frame.
static void apply_ring_key(const RingLayout &layout, RingSetting &setting)
{
    const RingVariant &variant = ring_variant(layout.variant);
    for (int i = 0; i < variant.rings; i++) {
        int &index = setting.*ring_role(variant, i).field;
        if (key_edge(RING_UP_KEYS[i]) == KEY_EDGE_RELEASED) {
            index++;
            return;
        }
        if (key_edge(RING_DOWN_KEYS[i]) == KEY_EDGE_RELEASED) {
            index--;
            return;
        }
    }
}

static void wrap_setting(const RingLayout &layout, RingSetting &setting)
{
    const RingVariant &variant = ring_variant(layout.variant);
    for (int i = 0; i < variant.rings; i++) {
        const RingRole &role = ring_role(variant, i);
        setting.*role.field = wrap_index(setting.*role.field, role.count - 1);
    }
}

// The screen's printed lines, formatted by the library as textprintf formats them, for the
// picture and for the screen's text alike.
struct RingLines {
    char digits[32];
    char third_digit[16]; // the digits after the second, empty where the variant has none
    char multiplier[32];
    char tolerance[32];
    char nominal[64];
    char minimum[64];
    char maximum[64];
};

static RingLines format_lines(const RingScreenState &state, const ResistorValue &value)
{
    const RingVariant &variant = ring_variant(state.layout->variant);
    const RingSetting &setting = state.setting;
    RingLines lines;
    uszprintf(lines.digits, sizeof lines.digits, "Ziffern = %s %s ",
              digit_labels[ring_digit(ring_role(variant, 0), setting)],
              digit_labels[ring_digit(ring_role(variant, 1), setting)]);
    lines.third_digit[0] = '\0';
    for (int i = 2; i < digit_rings(variant.rings); i++) {
        const int end = ustrsize(lines.third_digit);
        uszprintf(lines.third_digit + end, sizeof lines.third_digit - end, " %s",
                  digit_labels[ring_digit(ring_role(variant, i), setting)]);
    }
    uszprintf(lines.multiplier, sizeof lines.multiplier, "Multi= %s",
              multiplier_labels[setting.multiplier]);
    uszprintf(lines.tolerance, sizeof lines.tolerance, "Toleranz= %s",
              tolerance_labels[setting.tolerance]);
    uszprintf(lines.nominal, sizeof lines.nominal, "R = %.1f Ohm",
              static_cast<double>(value.nominal));
    uszprintf(lines.minimum, sizeof lines.minimum, "Rmin= %.2f Ohm",
              static_cast<double>(value.minimum));
    uszprintf(lines.maximum, sizeof lines.maximum, "Rmax= %.2f Ohm",
              static_cast<double>(value.maximum));
    return lines;
}

void draw_ring_frame(BITMAP *bmp, const RingScreenState &state, const ResistorValue &value)
{
    const RingLayout &layout = *state.layout;
    const RingSetting &setting = state.setting;

    line(bmp, LEAD_LEFT, SCREEN_H / 2, BODY_LEFT, SCREEN_H / 2, LEAD_COLOUR);
    line(bmp, BODY_RIGHT, SCREEN_H / 2, LEAD_RIGHT, SCREEN_H / 2, LEAD_COLOUR);
    rectfill(bmp, BODY_LEFT, state.body_top, BODY_RIGHT, state.body_bottom, BODY_COLOUR);

    const RingVariant &variant = ring_variant(layout.variant);
    int right = BODY_LEFT;
    for (int i = 0; i < variant.rings; i++) {
        const int left = right + layout.gaps[i];
        right = left + layout.ring_width;
        rectfill(bmp, left, state.body_top, right, state.body_bottom,
                 ring_colour(ring_role(variant, i), setting));
    }

    const RingLines lines = format_lines(state, value);
    textout(bmp, font, "Hilfe F1", HINT_X, HELP_HINT_Y, PAL_BLUE);
    textout(bmp, font, "Beenden ESC", HINT_X, QUIT_HINT_Y, PAL_BLUE);
    textout(bmp, font, lines.digits, DETAIL_X, DIGITS_Y, PAL_BLACK);
    if (lines.third_digit[0])
        textout(bmp, font, lines.third_digit, THIRD_DIGIT_X, DIGITS_Y, PAL_BLACK);
    textout(bmp, font, lines.multiplier, DETAIL_X, MULTIPLIER_Y, PAL_BLACK);
    textout(bmp, font, lines.tolerance, DETAIL_X, TOLERANCE_Y, PAL_BLACK);
    textout(bmp, state.value_font, lines.nominal, VALUE_X, VALUE_Y, PAL_BLACK);
    textout(bmp, font, lines.minimum, MINIMUM_X, LIMITS_Y, PAL_RED);
    textout(bmp, font, lines.maximum, MAXIMUM_X, LIMITS_Y, PAL_GREEN);
}

// Ring i by its place, its role and its colour: "Ring 3, Multiplikator: rot".
static std::string ring_name(const RingScreenState &state, int i)
{
    const RingRole &role = ring_role(ring_variant(state.layout->variant), i);
    return "Ring " + std::to_string(i + 1) + ", " + role.name + ": " +
           colour_name(ring_colour(role, state.setting));
}

// The variant, each ring by its role and colour, then the lines as the screen prints them (the
// digits' two parts read as one).
std::string ring_screen_text(const RingScreenState &state, const ResistorValue &value)
{
    const RingVariant &variant = ring_variant(state.layout->variant);
    std::string text = "Rechner mit " + std::to_string(variant.rings) + " Ringen.";
    for (int i = 0; i < variant.rings; i++)
        text += " " + ring_name(state, i) + ".";
    const RingLines lines = format_lines(state, value);
    std::string digits = lines.digits;
    digits.erase(digits.find_last_not_of(' ') + 1);
    digits += lines.third_digit;
    for (const char *line : {digits.c_str(), +lines.multiplier, +lines.tolerance, +lines.nominal,
                             +lines.minimum, +lines.maximum})
        text += std::string(" ") + line + ".";
    return text;
}

// The help message is modal and a level test: it comes back in every frame in which the
// left button or F1 is found down, and twice when both are.
void ring_frame(RingScreenState &state)
{
    const RingLayout &layout = *state.layout;
    clear_to_color(buffer, BACKGROUND_COLOUR);
    apply_ring_key(layout, state.setting);
    if (mouse_b & 1)
        allegro_message("%s", layout.help_text);
    if (key[KEY_F1])
        allegro_message("%s", layout.help_text);
    wrap_setting(layout, state.setting);
    const ResistorValue value = evaluate_rings(state.setting, layout.variant);
    acquire_bitmap(buffer);
    draw_ring_frame(buffer, state, value);
    release_bitmap(buffer);
}

// The screen's text and its rings for a screen reader, with the ring that the frame changed.
static void tell_ring_screen(const RingScreenState &state, const RingSetting &before)
{
    const RingVariant &variant = ring_variant(state.layout->variant);
    const ResistorValue value = evaluate_rings(state.setting, variant.rings);
    std::vector<std::string> rings;
    std::vector<int> rows;
    int changed = -1;
    for (int i = 0; i < variant.rings; i++) {
        rings.push_back(ring_name(state, i));
        const int RingSetting::*field = ring_role(variant, i).field;
        rows.push_back(state.setting.*field);
        if (before.*field != state.setting.*field)
            changed = i;
    }
    tell_rings(ring_screen_text(state, value), rings, rows, changed, value,
               state.setting.tolerance);
}

void ring_screen(int variant)
{
    RingScreenState state = ring_screen_enter(variant);
    while (!key[KEY_ESC]) {
        const RingSetting before = state.setting;
        ring_frame(state);
        tell_ring_screen(state, before);
        vsync();
        show_buffer();
    }
    ring_screen_leave(state);
}
