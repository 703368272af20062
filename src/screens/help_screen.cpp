// help_screen.cpp: the help picture with its way back.
#include "screens.h"

#include <initializer_list>

enum { PICTURE_X = 45, PICTURE_Y = 15, HINT_X = 300, HINT_Y = 470 };

static const char BACK_HINT[] = "Zurueck ESC";

// gelb, violett, rot, gold: 47 x 100 Ohm, 5 %.
const RingSetting HELP_EXAMPLE = {3, 7, 0, 4, 1};

void draw_help_frame(BITMAP *bmp, const HelpScreenState &state)
{
    if (state.picture)
        blit(state.picture, bmp, 0, 0, PICTURE_X, PICTURE_Y, state.picture->w, state.picture->h);
    textout(bmp, font, BACK_HINT, HINT_X, HINT_Y, PAL_GREEN);
}

void help_frame(const HelpScreenState &state)
{
    clear_to_color(buffer, BACKGROUND_COLOUR);
    draw_help_frame(buffer, state);
}

// A missing or unusable picture leaves the cleared screen with its hint.
HelpScreenState help_screen_enter() { return {load_help_picture()}; }

void help_screen_leave(HelpScreenState &state)
{
    if (state.picture)
        destroy_bitmap(state.picture);
    state.picture = nullptr;
}

static int find(const int *colours, int count, int colour)
{
    for (int i = 0; i < count; i++) {
        if (colours[i] == colour)
            return i;
    }
    return -1;
}

// The card of hilf.bmp in words, from the tables it is drawn from: each colour's digit,
// multiplier and tolerance, the example, the keys; then the way back.
std::string help_screen_text()
{
    std::string text = "Hilfe: Farbcode für Widerstände. Je Farbe Ziffer, Multiplikator, Toleranz:";
    for (const ColourName &entry : colour_names) {
        const int digit = find(digit_colours, DIGIT_COUNT, entry.colour);
        const int row = find(multiplier_colours, MULTIPLIER_COUNT, entry.colour);
        const int tolerance = find(tolerance_colours, TOLERANCE_COUNT, entry.colour);
        text += std::string(" ") + entry.name + ": " + (digit >= 0 ? digit_labels[digit] : "-") +
                ", " + (row >= 0 ? multiplier_labels[row] : "-") + ", " +
                (tolerance >= 0 ? tolerance_labels[tolerance] : "-") + ".";
    }
    const RingSetting &example = HELP_EXAMPLE;
    const ResistorValue value = evaluate_rings(example, RING_VARIANT_4);
    text += std::string(" Beispiel (4 Ringe): ") + colour_name(first_digit_colours[example.first]) +
            " " + colour_name(digit_colours[example.second]) + " " +
            colour_name(multiplier_colours[example.multiplier]) + " " +
            colour_name(tolerance_colours[example.tolerance]) + " = " +
            std::to_string(example.first + 1) + digit_labels[example.second] + " " +
            multiplier_labels[example.multiplier] + " = " +
            std::to_string(static_cast<long long>(value.nominal)) + " Ohm, " +
            tolerance_labels[example.tolerance] + ".";
    for (int variant : {RING_VARIANT_4, RING_VARIANT_5})
        text += " " + std::to_string(variant) + " Ringe: " + ring_help_text(variant) + ".";
    return text + " " + BACK_HINT + ".";
}

void help_screen()
{
    HelpScreenState state = help_screen_enter();
    tell_help(help_screen_text(), BACK_HINT);
    while (!key[KEY_ESC]) {
        help_frame(state);
        show_buffer();
    }
    help_screen_leave(state);
}
